#include "shell/winDialogs.h"

#include <gtest/gtest.h>

namespace {

// A buffer of the browser's size that starts with Text (its NULs included) and whose rest is
// filled with Filler.
std::u16string Buffer(std::u16string_view Text, char16_t Filler) {
  std::u16string Result(BrowsePathBufferLength, Filler);
  Result.replace(0, Text.size(), Text);
  return Result;
}

TEST(BrowseBufferToPathTest, TakesTheTextBeforeTheFirstNul) {
  struct TCase {
    const char* Name;
    std::u16string Buffer;
    bool Result;
    WideString Path;  // after the call; "unchanged" starts as u"previous"
  };
  using namespace std::string_view_literals;
  const TCase Cases[] = {
      {"a path in a zeroed buffer", Buffer(u"C:\\Data", u'\0'), true, u"C:\\Data"},
      {"text after the terminator is ignored", Buffer(u"C:\\Data\0junk"sv, u'x'), true,
       u"C:\\Data"},
      {"a root", Buffer(u"C:\\", u'\0'), true, u"C:\\"},
      {"the first unit is NUL", Buffer(u"", u'\0'), true, u""},
      {"non-ASCII units are kept", Buffer(u"C:\\\u4E2D\u6587\U0001F600", u'\0'), true,
       u"C:\\\u4E2D\u6587\U0001F600"},
      {"the NUL in the last unit", Buffer(u"", u'y').replace(519, 1, 1, u'\0'), true,
       WideString(519, u'y')},
      {"no NUL at all", Buffer(u"C:\\Data", u'z'), false, u"previous"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WideString Path = u"previous";
    EXPECT_EQ(BrowseBufferToPath(Case.Buffer, Path), Case.Result);
    EXPECT_EQ(Path, Case.Path);
  }
}

}  // namespace
