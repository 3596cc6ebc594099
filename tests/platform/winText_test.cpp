// Windows text facade: the ANSI code page with the system's default character, the user
// locale's comparison.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

TEST(WinText, CharactersTheCodePageLacksTakeTheDefaultCharacter) {
  if (::GetACP() != 1252) GTEST_SKIP() << "written for code page 1252";
  EXPECT_EQ(WideToNarrow(u"a\u6587b"), "a?b");  // no best-fit form either
  EXPECT_EQ(WideToNarrow(u"\u00E4"), "\xE4");
  EXPECT_EQ(NarrowToWide("\xE4\x80"), u"\u00E4\u20AC");
}

TEST(WinText, KeysCompareThroughTheUserLocale) {
  EXPECT_TRUE(SameKeyText(u"\u00E4rger", u"\u00E4rger", 5));
  EXPECT_FALSE(SameKeyText(u"\u00E4rger", u"arger", 5));
}

}  // namespace
