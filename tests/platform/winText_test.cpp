// Windows text facade: conversions in a named code page (UTF-8, the programs' active code page,
// and the legacy ones of older systems), never with best-fit mapping; the user locale's
// comparison.
#include "platform/winText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes and UTF-16 units as hex, so that a failure shows which one differs.
std::string Hex(std::string_view Bytes) {
  std::string Text;
  char Piece[4];
  for (unsigned char B : Bytes) {
    std::snprintf(Piece, sizeof Piece, "%02X ", B);
    Text += Piece;
  }
  return Text;
}

std::string Hex(std::u16string_view Units) {
  std::string Text;
  char Piece[6];
  for (char16_t U : Units) {
    std::snprintf(Piece, sizeof Piece, "%04X ", static_cast<unsigned>(U));
    Text += Piece;
  }
  return Text;
}

std::string ToNarrow(std::u16string_view Wide, unsigned CodePage) {
  NarrowString Out = "left over";
  WideToNarrowInCodePage(Wide, CodePage, Out);
  return Out;
}

std::u16string ToWide(std::string_view Narrow, unsigned CodePage) {
  WideString Out = u"left over";
  NarrowToWideInCodePage(Narrow, CodePage, Out);
  return Out;
}

// Text that converts both ways without loss.
struct TRoundTrip {
  unsigned CodePage;
  std::u16string_view Wide;
  std::string_view Narrow;
};

const TRoundTrip RoundTrips[] = {
    {CP_UTF8, u"", ""},
    {CP_UTF8, u"readme.txt", "readme.txt"},
    {CP_UTF8, u"m\u00FCller.txt", "m\xC3\xBCller.txt"},
    {CP_UTF8, u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {CP_UTF8, u"\u0130", "\xC4\xB0"},
    {CP_UTF8, u"\u03A9mega", "\xCE\xA9mega"},
    {CP_UTF8, u"\U0001F600.png", "\xF0\x9F\x98\x80.png"},
    {CP_UTF8, u"\uFFFF\u0800\u07FF\u0080\U0010FFFF",
     "\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF\xC2\x80\xF4\x8F\xBF\xBF"},
    {1252, u"\u00E4rger \u20AC", "\xE4rger \x80"},
    {932, u"\u65E5\u672C.txt", "\x93\xFA\x96\x7B.txt"},
};

TEST(WinText, TextEveryCodePageHoldsRoundTrips) {
  for (const TRoundTrip& Case : RoundTrips) {
    SCOPED_TRACE("code page " + std::to_string(Case.CodePage) + ", " + Hex(Case.Wide));
    EXPECT_EQ(Hex(ToNarrow(Case.Wide, Case.CodePage)), Hex(Case.Narrow));
    EXPECT_EQ(Hex(ToWide(Case.Narrow, Case.CodePage)), Hex(Case.Wide));
  }
}

// A character the code page cannot hold becomes U+0001 / 0x01: never a look-alike (best fit
// would make İ an I and Ω an O, names of other files) and never '?' (a wildcard).
struct TToNarrow {
  unsigned CodePage;
  std::u16string_view Wide;
  std::string_view Narrow;
};

const TToNarrow Unconvertible[] = {
    {1252, u"\u0130", "\x01"},
    {1252, u"\u03A9mega", "\x01mega"},
    {1252, u"a\u6587b",
     "a\x01"
     "b"},
    {1252, u"\uFF21", "\x01"},  // full-width A, which best fit makes an A
    {1252, u"x\xD800y", "x\x01y"},
    {932, u"\u0130.txt", "\x01.txt"},
    {CP_UTF8,
     u"a\xD800"
     u"b",
     "a\x01"
     "b"},                                   // a lone high surrogate
    {CP_UTF8, u"a\xDC00", "a\x01"},          // a lone low one
    {CP_UTF8, u"\xDC00\xD800", "\x01\x01"},  // a pair the wrong way round
    {CP_UTF8, u"\xD83D\xD83D\xDE00", "\x01\xF0\x9F\x98\x80"},
};

TEST(WinText, CharactersTheCodePageLacksBecomeNoOtherName) {
  for (const TToNarrow& Case : Unconvertible) {
    SCOPED_TRACE("code page " + std::to_string(Case.CodePage) + ", " + Hex(Case.Wide));
    EXPECT_EQ(Hex(ToNarrow(Case.Wide, Case.CodePage)), Hex(Case.Narrow));
  }
}

struct TToWide {
  unsigned CodePage;
  std::string_view Narrow;
  std::u16string_view Wide;
};

// Bytes that are no character become U+0001: the system's U+FFFD (UTF-8) or katakana middle dot
// (932) could be part of a real name. An ill-formed UTF-8 sequence takes one replacement for the
// longest start of it that could have begun a character.
const TToWide NotCharacters[] = {
    {CP_UTF8, "m\xFCller.txt", u"m\x01ller.txt"},        // Latin-1, not UTF-8
    {CP_UTF8, "\xE6\x97", u"\x01"},                      // cut short at the end
    {CP_UTF8, "\xE6\x97x", u"\x01x"},                    // cut short before another character
    {CP_UTF8, "\xC0\xAF", u"\x01\x01"},                  // overlong '/'
    {CP_UTF8, "\xE0\x80\xAF", u"\x01\x01\x01"},          // overlong '/' in three bytes
    {CP_UTF8, "\xED\xA0\x80", u"\x01\x01\x01"},          // an encoded surrogate
    {CP_UTF8, "\xF4\x90\x80\x80", u"\x01\x01\x01\x01"},  // past U+10FFFF
    {CP_UTF8, "\xF5\x80", u"\x01\x01"},
    {CP_UTF8,
     "\x80"
     "a\xBF",
     u"\x01"
     u"a\x01"},                // continuation bytes alone
    {932, "a\x93", u"a\x01"},  // a lead byte without its trail
    {932, "\x93\xFA\x93", u"\u65E5\x01"},
};

TEST(WinText, BytesThatAreNoCharacterBecomeNoOtherName) {
  for (const TToWide& Case : NotCharacters) {
    SCOPED_TRACE("code page " + std::to_string(Case.CodePage) + ", " + Hex(Case.Narrow));
    EXPECT_EQ(Hex(ToWide(Case.Narrow, Case.CodePage)), Hex(Case.Wide));
  }
}

TEST(WinText, TheFacadeConvertsInTheActiveCodePage) {
  const std::u16string_view Wide = u"\u00E4\u0130\u65E5\xD800.txt";
  EXPECT_EQ(Hex(WideToNarrow(Wide)), Hex(ToNarrow(Wide, ::GetACP())));
  const std::string_view Narrow = "\xE4\xC4\xB0\x93.txt";
  EXPECT_EQ(Hex(NarrowToWide(Narrow)), Hex(ToWide(Narrow, ::GetACP())));
}

TEST(WinText, KeysCompareThroughTheUserLocale) {
  EXPECT_TRUE(SameKeyText(u"\u00E4rger", u"\u00E4rger", 5));
  EXPECT_FALSE(SameKeyText(u"\u00E4rger", u"arger", 5));
}

}  // namespace
