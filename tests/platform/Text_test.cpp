// What every platform's text facade does alike.
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

// Each text is taken to narrow and back, so it must come back equal. The empty text is one of the
// cases.
TEST(Text, RoundTripsTextOfTheCodePage) {
  for (std::u16string_view Text : {std::u16string_view(u""), std::u16string_view(u"readme.txt"),
                                   std::u16string_view(u"my file (1).TXT"),
                                   std::u16string_view(u"\u00C4rger \u00E9t\u00E9")}) {
    SCOPED_TRACE(WideToNarrow(Text));
    EXPECT_EQ(NarrowToWide(WideToNarrow(Text)), Text);
  }
}

// The out-parameter forms replace the target's whole content. Starting from a longer string shows
// that no old characters are left behind, and an empty source leaves the target empty.
TEST(Text, OutParameterFormsReuseTheirTarget) {
  WideString Wide = u"something long that is replaced";
  NarrowToWide("ab", Wide);
  EXPECT_EQ(Wide, u"ab");
  NarrowString Narrow = "something long that is replaced";
  WideToNarrow(u"cd", Narrow);
  EXPECT_EQ(Narrow, "cd");
  NarrowToWide("", Wide);
  EXPECT_TRUE(Wide.empty());
}

TEST(Text, LowerCaseWideMapsEveryCodeUnit) {
  struct Case {
    std::u16string_view Text;
    std::u16string_view Lower;
  };
  // The cases go beyond ASCII into Latin, Greek and Cyrillic capitals. Digits and punctuation must
  // pass through unchanged.
  const Case Cases[] = {
      {u"", u""},
      {u"README.TXT", u"readme.txt"},
      {u"\u00C4RGER.txt", u"\u00E4rger.txt"},
      {u"\u03A3\u039F\u03A6\u038A\u0391", u"\u03C3\u03BF\u03C6\u03AF\u03B1"},  // Greek
      {u"\u0414\u041E\u041C", u"\u0434\u043E\u043C"},                          // Cyrillic
      {u"123 _-.!~", u"123 _-.!~"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToNarrow(C.Text));
    WideString Text(C.Text);
    // The text is lowered in place through a pointer and a count of code units.
    LowerCaseWide(Text.data(), Text.size());
    EXPECT_EQ(Text, C.Lower);
  }
}

TEST(Text, LowerCaseWideTouchesOnlyItsRange) {
  WideString Text = u"ABCD";
  // Only the two code units from index 1 change, so "ABCD" becomes "AbcD".
  LowerCaseWide(Text.data() + 1, 2);
  EXPECT_EQ(Text, u"AbcD");
}

// Only the first Count code units are compared: "abc" and "abd" agree over 2 but not over 3, and a
// count of 0 matches empty texts.
TEST(Text, SameKeyText) {
  EXPECT_TRUE(SameKeyText(u"abc", u"abc", 3));
  EXPECT_FALSE(SameKeyText(u"abc", u"abd", 3));
  EXPECT_TRUE(SameKeyText(u"abc", u"abd", 2));
  EXPECT_TRUE(SameKeyText(u"", u"", 0));
  EXPECT_TRUE(SameKeyText(u"\u00E4rger", u"\u00E4rger", 5));
}

TEST(Text, CompareBytesIsOrdinal) {
  struct Case {
    std::string_view A, B;
    int Sign;
  };
  const Case Cases[] = {
      {"", "", 0},        {"a", "", 1},        {"", "a", -1},
      {"abc", "abd", -1}, {"abc", "ab", 1},    {"B", "a", -1},
      {"\xE9", "z", 1},   {"same", "same", 0}, {std::string_view("a\0b", 3), "a", 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.A) + " vs " + std::string(C.B));
    const int R = CompareBytes(C.A, C.B);
    // Only the sign of the result is checked. "B" sorts before "a" by byte value, "\xE9" sorts
    // after "z" because bytes compare unsigned, and an embedded NUL counts as a character.
    EXPECT_EQ((R > 0) - (R < 0), C.Sign);
  }
}

}  // namespace
