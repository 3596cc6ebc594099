// searchfiles-cli on Windows with names the ANSI code page lacks: the program runs with the UTF-8
// active code page (its manifest), takes its arguments from the wide command line, reads a UTF-8
// names file, and prints every name exactly in UTF-8 to a pipe; a name that has no UTF-8 form
// never prints as the name of another file.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "cli/CliTestHelpers.h"

namespace {

namespace fs = std::filesystem;

// The UTF-8 bytes of a literal, as the program's narrow text holds them.
std::string Utf8(std::u8string_view Text) {
  return std::string(Text.begin(), Text.end());
}

class CliTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::u8string_view Rel : {u8"\u65E5\u672C/m\u00FCller.txt", u8"\u0130/notes.md",
                                   u8"I/notes.md", u8"\u03A9mega/\u65E5\u672C\u8A9E.txt",
                                   u8"Omega/\u65E5\u672C\u8A9E.txt", u8"muller.txt"}) {
      const fs::path File = Tree.Root() / fs::path(Rel).make_preferred();
      fs::create_directories(File.parent_path());
      std::ofstream(File).put('x');
    }
  }

  std::string Path(std::u8string_view Rel) const { return Tree.Bytes(Utf8(Rel)); }

  TTempTree Tree;
};

TEST_F(CliTextTest, NamesFromTheCommandLineMatchExactly) {
  struct TCase {
    std::u8string_view Names;
    std::vector<std::u8string_view> Hits;
  };
  const TCase Cases[] = {
      // Best fit made the argument `I`, and the folder `I` was found in its place.
      {u8"\u0130", {u8"\u0130"}},
      {u8"\u03A9mega", {u8"\u03A9mega"}},
      {u8"\u65E5\u672C\u8A9E.txt",
       {u8"Omega/\u65E5\u672C\u8A9E.txt", u8"\u03A9mega/\u65E5\u672C\u8A9E.txt"}},
      {u8"m\u00FCller.txt", {u8"\u65E5\u672C/m\u00FCller.txt"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Utf8(Case.Names));
    const TCliRun Run = RunCli({"-n", Utf8(Case.Names), Tree.Bytes()});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    std::vector<std::string> Expected;
    for (std::u8string_view Hit : Case.Hits)
      Expected.push_back(Path(Hit));
    EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), SortedCopy(Expected));
  }
}

TEST_F(CliTextTest, NamesFileIsReadAsUtf8) {
  const fs::path NamesFile = Tree.Root() / "names.txt";
  std::ofstream(NamesFile, std::ios::binary) << Utf8(u8"m\u00FCller.txt\r\n\u0130\r\n");
  const TCliRun Run = RunCli({"-f", NamesFile.string(), Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)),
            SortedCopy({Path(u8"\u65E5\u672C/m\u00FCller.txt"), Path(u8"\u0130")}));
}

TEST_F(CliTextTest, NameWithoutUtf8FormPrintsAsNoOtherName) {
  // A lone surrogate: Windows names may hold one, UTF-8 cannot. Not every file system under
  // wine can store one.
  const std::wstring Folder = Tree.Root().wstring() +
                              L"\\a\xD800"
                              L"b";
  if (!CreateDirectoryW(Folder.c_str(), nullptr))
    GTEST_SKIP() << "this file system stores no lone surrogate";
  std::ofstream(fs::path(Folder + L"\\muller.txt")).put('x');
  const TCliRun Run = RunCli({"-n", "muller.txt", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  // U+FFFD, the usual replacement, may be part of a real name; U+0001 is in none.
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)),
            SortedCopy({Tree.Bytes("muller.txt"), Tree.Bytes("a\x01"
                                                             "b\\muller.txt")}));
}

}  // namespace
