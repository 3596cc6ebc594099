// The CSV of the result list and the replacement of a file's contents.
#include "shell/ResultsExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Only a field with a comma, a quote, a CR or an LF is quoted, and each quote inside it is
// doubled. Blanks and semicolons are left as they are, and characters beyond ASCII are written as
// UTF-8.
TEST(ResultsCsv, QuotesOnlyTheFieldsThatNeedItAndEndsEveryLineWithCrLf) {
  const struct {
    const char* Case;
    WideString Name;
    std::string Line;
  } Cases[] = {
      {"plain", u"a.txt", "a.txt,/d,1,T\r\n"},
      {"comma", u"a, b", "\"a, b\",/d,1,T\r\n"},
      {"quote", u"say \"hi\"", "\"say \"\"hi\"\"\",/d,1,T\r\n"},
      {"line break", u"a\nb", "\"a\nb\",/d,1,T\r\n"},
      {"carriage return", u"a\rb", "\"a\rb\",/d,1,T\r\n"},
      {"blank and semicolon", u" x;y ", " x;y ,/d,1,T\r\n"},
      {"empty", u"", ",/d,1,T\r\n"},
      {"beyond ASCII", u"Donn\u00e9es \u65e5\U0001F600",
       "Donn\xC3\xA9"
       "es \xE6\x97\xA5\xF0\x9F\x98\x80,/d,1,T\r\n"},
  };
  // The header comes first even when there are no rows, and it ends in CRLF like every row.
  const std::string Header = "Name,Location,Size,Type\r\n";
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    EXPECT_EQ(ResultsCsv({{Case.Name, u"/d", u"1", u"T"}}, false), Header + Case.Line);
  }
  EXPECT_EQ(ResultsCsv({}, true), "\xEF\xBB\xBF" + Header);
  // Rows stay in the order given.
  EXPECT_EQ(ResultsCsv({{u"b", u"1", u"2", u"3"}, {u"a", u"4", u"5", u"6"}}, false),
            Header + "b,1,2,3\r\na,4,5,6\r\n");
}

// A low surrogate carrying a byte, such as 0xDCFF, gives that byte back. 0xDC00 and any unpaired
// high surrogate become EF BF BD, the UTF-8 of U+FFFD.
TEST(Utf8OfWide, LoneSurrogatesOfLinuxBytesGiveTheirBytesBackOthersAReplaced) {
  const struct {
    std::u16string Text;
    std::string Utf8;
  } Cases[] = {
      {u"abc", "abc"},
      {std::u16string{0xDCFF, u'x'}, "\xFFx"},               // a byte that is not UTF-8
      {std::u16string{0xD800, u'x'}, "\xEF\xBF\xBDx"},       // a high surrogate alone
      {std::u16string{0xDC00}, "\xEF\xBF\xBD"},              // not a byte's surrogate
      {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a pair
      {std::u16string{0xD83D}, "\xEF\xBF\xBD"},              // cut at the end
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Utf8OfWide(Case.Text), Case.Utf8);
}

// Each test works in its own folder, named from the run's random seed and the test's name. The
// folder is cleared before the test and removed after it.
class WriteFileReplacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() /
             ("sf-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  static std::string Read(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // Counts only the entries directly in Folder, so a test can show that no temporary file was left
  // next to its target.
  int Entries() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(Folder),
                                          std::filesystem::directory_iterator()));
  }
  WideString Wide(const std::filesystem::path& Path) const { return NarrowToWide(Path.string()); }
  std::filesystem::path Folder;
};

// The old text is longer than the new one, so a write that did not truncate would leave its tail
// behind. The embedded NUL checks that the byte count is kept rather than a C string's length. One
// entry afterwards means nothing besides out.csv remains.
TEST_F(WriteFileReplacingTest, ReplacesTheWholeFileAndLeavesNothingElse) {
  const auto Target = Folder / "out.csv";
  std::ofstream(Target, std::ios::binary) << "an earlier and longer text";
  WideString Error;
  ASSERT_TRUE(WriteFileReplacing(Wide(Target), std::string("new\0bytes", 9), Error))
      << WideToNarrow(Error);
  EXPECT_EQ(Read(Target), std::string("new\0bytes", 9));
  EXPECT_EQ(Entries(), 1);
  // An empty text to a file that does not exist yet must create it, empty.
  ASSERT_TRUE(WriteFileReplacing(Wide(Folder / "fresh.csv"), "", Error));
  EXPECT_EQ(Read(Folder / "fresh.csv"), "");
}

// A folder in the target's place and a missing parent folder must both fail. The message must hold
// the target's path and more than 20 further characters of reason.
TEST_F(WriteFileReplacingTest, AFailureSaysWhyAndKeepsWhatWasThere) {
  std::filesystem::create_directories(Folder / "taken" / "inside");
  const struct {
    const char* Case;
    std::filesystem::path Target;
  } Cases[] = {
      {"a folder", Folder / "taken"},
      {"no such folder", Folder / "missing" / "out.csv"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    WideString Error;
    EXPECT_FALSE(WriteFileReplacing(Wide(Case.Target), "bytes", Error));
    const std::string Text = WideToNarrow(Error);
    EXPECT_NE(Text.find(Case.Target.string()), std::string::npos) << Text;
    EXPECT_GT(Text.size(), Case.Target.string().size() + 20) << Text;  // the reason follows
  }
  // The folder's contents surviving shows that the failed write did not replace or clear it. The
  // only entry left is "taken", because "missing" is never created.
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "taken" / "inside"));
  EXPECT_EQ(Entries(), 1);  // no temporary file left beside it
}

}  // namespace
