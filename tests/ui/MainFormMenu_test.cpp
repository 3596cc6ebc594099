// The result list's context menu and what it reaches: open, the containing folder, copy as files
// and as paths, trash, select all, the names that matched nothing and the export; and names
// taken from text files dropped on the names box.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FormHarness.h"
#include "shell/ResultsExport.h"
#include "ui/MissingNamesForm.h"

namespace {

using TNames = std::vector<std::string>;

const std::string MissingNamesMenu = WideToNarrow(u"Names not found\u2026");
const std::string ExportMenu = WideToNarrow(u"Export results\u2026");

std::string ReadBytes(const std::string& Path) {
  std::ifstream In(std::filesystem::path(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(std::filesystem::path(Path), std::ios::binary) << Bytes;
}

class MenuTest : public MainFormTest {
 protected:
  // Rows, sorted by name: a.txt, b.txt, c.txt, d.txt (sizes 1..4).
  void SearchSample(const std::string& Names = "a.txt, b.txt, c.txt, d.txt") {
    int Size = 1;
    for (const char* Name : {"a.txt", "b.txt", "c.txt", "d.txt"})
      Tree.File(std::string("data/") + Name, Size++);
    if (F().ListBox1->Count() == 0) AddFolder(Tree.Narrow("data"));
    Search(Names);
    Finish();
  }
  // A key pressed in the result list.
  bool KeyInList(uint16_t Key, TShiftState Shift = 0) {
    F().ListView1->SetFocus();
    return Headless::PressKey(F(), Key, Shift);
  }
  WideString PathOf(const std::string& Name) { return NarrowToWide(Tree.Narrow("data/" + Name)); }
  THeadlessPeer& List() { return PeerOf(*F().ListView1); }
  const THeadlessPeer::TShownMenu& LastMenu() {
    static const THeadlessPeer::TShownMenu None;
    return List().MenusShown.empty() ? None : List().MenusShown.back();
  }
  // A right click on Row choosing the command Caption; true when it was chosen.
  bool Choose(int Row, const std::string& Caption) {
    return Headless::RightClickRow(*F().ListView1, Row, Caption);
  }
};

TEST_F(MenuTest, OffersTheCommandsEnabledWhenTheyApply) {
  const TNames Commands = {"Open",
                           "Open containing folder",
                           "",
                           "Copy",
                           "Copy paths",
                           "",
                           "Move to Trash",
                           "",
                           "Select all",
                           "",
                           MissingNamesMenu,
                           ExportMenu};
  auto Enabled = [&](const std::string& Caption) { return LastMenu().IsEnabled(Caption); };

  // Before any search the list is empty: the keyboard's menu offers nothing to act on.
  EXPECT_TRUE(KeyInList(vkApps));
  ASSERT_EQ(List().MenusShown.size(), 1u);
  EXPECT_EQ(LastMenu().Captions, Commands);
  for (const std::string& Caption : Commands)
    EXPECT_FALSE(Enabled(Caption)) << Caption;

  SearchSample();
  ASSERT_EQ(Names(), (TNames{"a.txt", "b.txt", "c.txt", "d.txt"}));
  Select({});
  EXPECT_TRUE(KeyInList(vkF10, ssShift));
  ASSERT_EQ(List().MenusShown.size(), 2u);
  EXPECT_EQ(LastMenu().X, -1);  // from the keyboard: the peer places it
  for (const char* Caption :
       {"Open", "Open containing folder", "Copy", "Copy paths", "Move to Trash"})
    EXPECT_FALSE(Enabled(Caption)) << Caption;
  EXPECT_TRUE(Enabled("Select all"));
  EXPECT_TRUE(Enabled(MissingNamesMenu));
  EXPECT_TRUE(Enabled(ExportMenu));

  // A right click on a row selects it, and the commands on selected rows apply.
  EXPECT_FALSE(Choose(1, ""));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
  for (const char* Caption :
       {"Open", "Open containing folder", "Copy", "Copy paths", "Move to Trash", "Select all"})
    EXPECT_TRUE(Enabled(Caption)) << Caption;
  Select({0, 1, 2, 3});
  EXPECT_FALSE(Choose(2, ""));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 3}));  // a selected row keeps the rest
  EXPECT_FALSE(Enabled("Select all"));                        // all are selected

  // While a search runs its missing names are not known yet.
  SearchGated("a.txt, zz");
  KeyInList(vkApps);
  EXPECT_FALSE(Enabled(MissingNamesMenu));
  F().MissingNamesItemClick(*F().PopupMenu1);  // not even when asked directly
  EXPECT_EQ(F().MissingNamesForm(), nullptr);
  Step(10);
  Finish();
  KeyInList(vkApps);
  EXPECT_TRUE(Enabled(MissingNamesMenu));
}

TEST_F(MenuTest, OnlyTheMenuKeysOpenTheMenu) {
  SearchSample();
  const struct {
    uint16_t Key;
    TShiftState Shift;
    bool Opens;
  } Cases[] = {
      {vkApps, 0, true},       {vkF10, ssShift, true}, {vkF10, 0, false},
      {vkApps, ssCtrl, false}, {vkF10, ssCtrl, false}, {vkF10, ssShift | ssCtrl, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << Case.Key << " with " << Case.Shift);
    const std::size_t Before = List().MenusShown.size();
    EXPECT_EQ(KeyInList(Case.Key, Case.Shift), Case.Opens);
    EXPECT_EQ(List().MenusShown.size(), Before + (Case.Opens ? 1 : 0));
  }
}

TEST_F(MenuTest, CommandsActOnTheSelectedRowsInListOrder) {
  SearchSample();
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcName));  // descending: d c b a
  Select({2, 0});                                              // b.txt, d.txt
  const std::vector<WideString> Selected = {PathOf("d.txt"), PathOf("b.txt")};

  ASSERT_TRUE(Choose(0, "Open"));
  ASSERT_EQ(Stand.Opens.size(), 1u);
  EXPECT_EQ(Stand.Opens[0].Path, PathOf("d.txt"));  // the first selected, as a double click

  ASSERT_TRUE(Choose(0, "Open containing folder"));
  EXPECT_EQ(Stand.Shows, (std::vector<std::vector<WideString>>{Selected}));
  EXPECT_TRUE(Stand.Messages.empty());
  Stand.ShowResult = false;  // no file manager answered: the user hears of it
  ASSERT_TRUE(Choose(0, "Open containing folder"));
  EXPECT_EQ(Stand.Messages.size(), 1u);

  ASSERT_TRUE(Choose(0, "Copy"));
  EXPECT_EQ(Stand.FileCopies, (std::vector<std::vector<WideString>>{Selected}));
  EXPECT_EQ(Stand.Copies, (std::vector<WideString>{Selected[0] + u"\r\n" + Selected[1]}));
  ASSERT_TRUE(Choose(0, "Copy paths"));
  EXPECT_EQ(Stand.FileCopies.size(), 1u);  // text only
  EXPECT_EQ(Stand.Copies.size(), 2u);
  EXPECT_EQ(Stand.Copies.back(), Selected[0] + u"\r\n" + Selected[1]);
  // Ctrl+C copies files and text together, as Copy does.
  EXPECT_TRUE(KeyInList('C', ssCtrl));
  EXPECT_EQ(Stand.FileCopies.size(), 2u);
  EXPECT_EQ(Stand.FileCopies.back(), Selected);

  Stand.MoveAway = [&](const WideString& Path) { return Path == PathOf("b.txt"); };
  ASSERT_TRUE(Choose(0, "Move to Trash"));
  EXPECT_EQ(Stand.Deletes, (std::vector<std::vector<WideString>>{Selected}));
  EXPECT_EQ(Names(), (TNames{"d.txt", "c.txt", "a.txt"}));  // the trashed row left

  ASSERT_TRUE(Choose(1, "Select all"));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
}

TEST_F(MenuTest, CtrlASelectsEveryRow) {
  SearchSample();
  EXPECT_FALSE(KeyInList('A'));
  EXPECT_TRUE(SelectedRows().empty());
  const int Before = List().Notified.Selection;
  EXPECT_TRUE(KeyInList('A', ssCtrl));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(List().Notified.Selection, Before + 1);  // one change for the widget
}

TEST_F(MenuTest, NamesNotFoundListsTheUnmatchedNamesInTheOrderTyped) {
  SearchSample("zz.txt, b.TXT, missing, \"a,b\", ZZ.TXT, d.txt, other");
  ASSERT_EQ(Names(), (TNames{"b.txt", "d.txt"}));
  // Removing a row does not make its name missing: the search found it.
  Stand.MoveAway = [&](const WideString& Path) { return Path == PathOf("d.txt"); };
  Select({1});
  ASSERT_TRUE(Choose(1, "Move to Trash"));
  ASSERT_EQ(Names(), (TNames{"b.txt"}));

  ASSERT_TRUE(Choose(0, MissingNamesMenu));
  TMissingNamesForm* Dialog = F().MissingNamesForm();
  ASSERT_NE(Dialog, nullptr);
  const TNames Expected = {"zz.txt", "missing", "a,b", "other"};  // a name once, first spelling
  EXPECT_EQ(Dialog->ListBox1->Items(), Expected);
  EXPECT_EQ(PeerOf(*Dialog->ListBox1).Items, Expected);  // what the window shows
  EXPECT_TRUE(PeerOf(*Dialog).Showing);
  EXPECT_EQ(Dialog->Caption(), MissingNamesCaption);

  ASSERT_TRUE(Headless::Click(*Dialog->CopyButton));
  EXPECT_EQ(Stand.Copies, (std::vector<WideString>{u"zz.txt\r\nmissing\r\na,b\r\nother"}));
  Headless::PressKey(*Dialog, vkEscape);
  EXPECT_TRUE(Dialog->Closed());

  // Every name matched: the window says so and has nothing to copy.
  Search("a.txt, c.txt");
  Finish();
  ASSERT_TRUE(Choose(0, MissingNamesMenu));
  Dialog = F().MissingNamesForm();
  EXPECT_TRUE(Dialog->ListBox1->Items().empty());
  EXPECT_FALSE(Headless::Click(*Dialog->CopyButton));
  ASSERT_TRUE(Headless::Click(*Dialog->CloseButton));
  EXPECT_TRUE(Dialog->Closed());
}

// The export's bytes: the rows in their shown order, RFC 4180 quoting, CR LF lines.
TEST_F(MenuTest, ExportWritesTheShownRowsAsCsv) {
  Tree.File("data/plain.txt", 12);
  Tree.File("data/one, two.txt", 3);
  AddFolder(Tree.Narrow("data"));
  Search("plain.txt, \"one, two.txt\"");
  Finish();
  ASSERT_EQ(F().ListView1->Count(), 2);
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcSize));  // by size: 3 then 12

  const std::string Target = Tree.Narrow("out/results.csv");
  Tree.Folder("out");
  Stand.SaveAnswer = NarrowToWide(Target);
  ASSERT_TRUE(Choose(0, ExportMenu));
  EXPECT_EQ(Stand.SaveTitles, (std::vector<WideString>{TForm1::ExportTitle}));
  EXPECT_EQ(Stand.SaveSuggestions, (std::vector<WideString>{TForm1::ExportFileName}));
  const std::string Folder = Tree.Narrow("data");
  const std::string Type0 = F().ListView1->Item(0).SubItems()[2];
  const std::string Type1 = F().ListView1->Item(1).SubItems()[2];
  const std::string Expected = std::string(ExportCsvWithBom ? "\xEF\xBB\xBF" : "") +
                               "Name,Location,Size,Type\r\n"
                               "\"one, two.txt\"," +
                               Folder + ",3," + Type0 + "\r\n" + "plain.txt," + Folder + ",12," +
                               Type1 + "\r\n";
  EXPECT_EQ(ReadBytes(Target), Expected);
  EXPECT_TRUE(Stand.Messages.empty());
  // Only the target is left in its folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Tree.Narrow("out")),
                          std::filesystem::directory_iterator()),
            1);

  // A cancelled dialog writes nothing.
  WriteBytes(Target, "earlier");
  Stand.SaveAnswer.reset();
  ASSERT_TRUE(Choose(0, ExportMenu));
  EXPECT_EQ(ReadBytes(Target), "earlier");
}

TEST_F(MenuTest, AFailedExportSaysWhyAndLeavesWhatWasThere) {
  SearchSample();
  const struct {
    const char* Case;
    std::string Target;
  } Cases[] = {
      {"a folder of that name", Tree.Folder("out/taken.csv")},
      {"a folder that does not exist", Tree.Narrow("nowhere/results.csv")},
  };
  Tree.File("out/taken.csv/earlier.txt", 5);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    Stand.Messages.clear();
    Stand.SaveAnswer = NarrowToWide(Case.Target);
    ASSERT_TRUE(Choose(0, ExportMenu));
    ASSERT_EQ(Stand.Messages.size(), 1u);
    const std::string Message = WideToNarrow(Stand.Messages[0]);
    EXPECT_NE(Message.find(Case.Target), std::string::npos) << Message;
    EXPECT_NE(Message.find(": "), std::string::npos) << Message;  // and why
  }
  EXPECT_EQ(ReadBytes(Tree.Narrow("out/taken.csv/earlier.txt")).size(), 5u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Tree.Narrow("out")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
  EXPECT_FALSE(std::filesystem::exists(Tree.Narrow("nowhere")));
}

// ---------------------------------------------------------------------------------------------
// Names from dropped text files

TEST_F(MenuTest, DroppedTextFilesAppendTheirLinesToTheNames) {
  const struct {
    const char* Case;
    std::string Bytes;
  } Files[] = {
      {"UTF-8 with LF", "one.txt\ntwo.txt\n"},
      {"UTF-8 with a mark and CR LF", "\xEF\xBB\xBFthree.txt\r\nfour, five\r\n"},
      {"UTF-16 LE with its mark", std::string("\xFF\xFEs\0i\0x\0\n\0", 10)},
      {"UTF-16 BE with its mark, no line break at its end", std::string("\xFE\xFF\0s\0v", 6)},
  };
  TStringList Paths;
  for (std::size_t I = 0; I < std::size(Files); ++I) {
    Paths.push_back(Tree.Narrow("names" + std::to_string(I) + ".txt"));
    WriteBytes(Paths.back(), Files[I].Bytes);
  }
  Paths.push_back(Tree.Folder("a folder"));  // ignored, as before
  ASSERT_TRUE(Headless::TypeText(*F().Memo1, "typed"));
  ASSERT_TRUE(Headless::DropFiles(*F().Memo1, Paths));
  EXPECT_EQ(F().Memo1->Text(),
            "typed\r\none.txt\r\ntwo.txt\r\nthree.txt\r\nfour, five\r\nsix\r\nsv");
  EXPECT_EQ(PeerOf(*F().Memo1).Caption, F().Memo1->Text());
  EXPECT_TRUE(Stand.Messages.empty());

  // The names are searched as typed ones are.
  Tree.File("data/sv", 1);
  AddFolder(Tree.Narrow("data"));
  ASSERT_TRUE(Headless::Click(*F().Button1));
  Finish();
  EXPECT_EQ(Names(), (TNames{"sv"}));
}

TEST_F(MenuTest, ADroppedFileThatIsNotTextIsRefusedWithAMessage) {
  const struct {
    const char* Case;
    std::string Bytes;
    const char* Says;
  } Files[] = {
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "NUL byte"},
      {"UTF-16 without a mark", std::string("a\0b\0c\0\n\0", 8), "UTF-16"},
  };
  ASSERT_TRUE(Headless::TypeText(*F().Memo1, "kept"));
  for (const auto& File : Files) {
    SCOPED_TRACE(File.Case);
    Stand.Messages.clear();
    const std::string Path = Tree.Narrow("file.bin");
    WriteBytes(Path, File.Bytes);
    ASSERT_TRUE(Headless::DropFiles(*F().Memo1, {Path}));
    EXPECT_EQ(F().Memo1->Text(), "kept");
    ASSERT_EQ(Stand.Messages.size(), 1u);
    const std::string Message = WideToNarrow(Stand.Messages[0]);
    EXPECT_NE(Message.find(Path), std::string::npos) << Message;
    EXPECT_NE(Message.find(File.Says), std::string::npos) << Message;
  }
}

}  // namespace
