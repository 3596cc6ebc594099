// The Linux text facade: any byte sequence converts to UTF-16 and back to the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "platform/Text.h"

namespace {

TEST(PosixText, DecodesUtf8AndEscapesEveryOtherByte) {
  struct Case {
    std::string_view Bytes;
    std::u16string_view Wide;
  };
  const Case Cases[] = {
      {"plain", u"plain"},
      {"\xC3\xA4rger", u"\u00E4rger"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"caf\xE9", u"caf\xDCE9"},                          // Latin-1 byte
      {"\xFF\xFE", u"\xDCFF\xDCFE"},                      // bytes that never start UTF-8
      {"\xC3", u"\xDCC3"},                                // a cut sequence
      {"\xC3(", u"\xDCC3("},                              // a lead without its continuation
      {"\x80", u"\xDC80"},                                // a stray continuation
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong '/'
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},            // overlong, three bytes
      {"\xF0\x80\x80\xAF", u"\xDCF0\xDC80\xDC80\xDCAF"},  // overlong, four bytes
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
      {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},            // a cut four-byte sequence
      {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
      {"0123456789abcdef\xE9", u"0123456789abcdef\xDCE9"},  // past the eight-byte fast path
      {"01234567\xC3\xA4"
       "01234567",
       u"01234567\u00E4"
       "01234567"},                           // at its edge
      {"0123456\xC3\xA4", u"0123456\u00E4"},  // within its first eight bytes
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(C.Bytes)));
    EXPECT_EQ(NarrowToWide(C.Bytes), C.Wide);
    EXPECT_EQ(WideToNarrow(C.Wide), C.Bytes);
  }
}

TEST(PosixText, AnyByteSequenceRoundTrips) {
  std::mt19937 Random(12345);
  std::uniform_int_distribution<int> Byte(0, 255), Length(0, 40), Kind(0, 3);
  for (int Round = 0; Round < 20000; ++Round) {
    std::string Bytes;
    const int N = Length(Random);
    for (int I = 0; I < N; ++I) {
      // Mostly bytes of UTF-8's shapes, so that valid and broken sequences both come up.
      switch (Kind(Random)) {
        case 0:
          Bytes.push_back(char(Byte(Random) & 0x7F));
          break;
        case 1:
          Bytes.push_back(char(0x80 | (Byte(Random) & 0x3F)));
          break;
        case 2:
          Bytes.push_back(char(0xC0 | (Byte(Random) & 0x3F)));
          break;
        default:
          Bytes.push_back(char(Byte(Random)));
          break;
      }
    }
    ASSERT_EQ(WideToNarrow(NarrowToWide(Bytes)), Bytes) << ::testing::PrintToString(Bytes);
  }
}

TEST(PosixText, LoneSurrogatesThatAreNoEscapeTakeTheThreeByteForm) {
  EXPECT_EQ(WideToNarrow(u"\xD800"), "\xED\xA0\x80");
  EXPECT_EQ(WideToNarrow(u"\xDC00"), "\xED\xB0\x80");
  EXPECT_EQ(WideToNarrow(u"a\xD83D"), "a\xED\xA0\xBD");  // a high surrogate cut at the end
}

TEST(PosixText, LowerCasingIsTheUnicodeSimpleMapping) {
  struct Case {
    char16_t Unit;
    char16_t Lower;
  };
  const Case Cases[] = {
      {u'A', u'a'},           {u'\u00C0', u'\u00E0'}, {u'\u0130', u'i'},       // İ
      {u'\u03A3', u'\u03C3'}, {u'\u1E9E', u'\u00DF'},                          // ẞ
      {u'\u2C6F', u'\u0250'}, {u'\uFF21', u'\uFF41'},                          // fullwidth A
      {u'\u00DF', u'\u00DF'}, {u'\xD801', u'\xD801'}, {u'\xDC00', u'\xDC00'},  // surrogates stay
      {u'\xDCC4', u'\xDCC4'},  // an escaped byte stays itself
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(int(C.Unit));
    char16_t Unit = C.Unit;
    LowerCaseWide(&Unit, 1);
    EXPECT_EQ(int(Unit), int(C.Lower));
  }
}

TEST(PosixText, KeysAreEqualByCodeUnitsOnly) {
  // Precomposed and decomposed forms look alike but are different keys.
  EXPECT_FALSE(SameKeyText(u"\u00E9x", u"e\u0301", 2));
}

}  // namespace
