#include "engine/SearchUtils.h"

#include <gtest/gtest.h>

namespace {

// Builds a names text as the text box delivers it: '|' stands for a line break (CR LF).
WideString BoxText(std::u16string_view Typed) {
  WideString Text;
  for (char16_t C : Typed) {
    if (C == u'|')
      Text += u"\r\n";
    else
      Text.push_back(C);
  }
  return Text;
}

// Typed texts, the names parsed from them and ParseFileNames' answer.
struct ParseCase {
  std::u16string_view Typed;
  TStringList Expected;
  bool Result;
};
const ParseCase ParseCases[] = {
    {u"a.txt|b.txt|", {"a.txt", "b.txt"}, true},
    {u"a.txt, b.txt", {"a.txt", "b.txt"}, true},
    {u"a.txt|||b.txt", {"a.txt", "b.txt"}, true},
    {u"my file.txt", {"my file.txt"}, true},
    {u"\"a,b\"", {"a,b"}, true},
    {u"x, \"a,b\"", {"x", "a,b"}, true},
    {u"x|\"a,b\"|c", {"x", "a,b", "c"}, true},
    {u"\"a|b\"", {"a, b"}, true},
    {u"a,,b", {"a", "b"}, true},
    {u"\"a,b\" , c", {"\"a,b\"", "c"}, true},
    {u"\"abc", {"\"abc"}, true},
    {u"\"a\"b", {"\"a\"b"}, true},
    {u"\"\"", {}, true},
    {u",|", {}, true},
    {u"a, b\"c, d", {"a"}, false},
    {u"\"a\" \"b\"", {}, false},
    {u"\"a\"\"b\"", {}, false},
    {u"", {}, false},
    // More of the same rules.
    {u"|a", {"a"}, true},         // a break at the very start becomes a blank
    {u"a,|b", {"a", "b"}, true},  // a line that ends with a comma
    {u"\t", {}, true},            // a tab opens a name but is trimmed away
    {u"  a.txt\t ,\tb  ", {"a.txt", "b"}, true},
    {u"a.txt|a.txt", {"a.txt", "a.txt"}, true},  // no de-duplication
    {u"*.txt, ?", {"*.txt", "?"}, true},         // no wildcards: names as typed
    {u"\"\" , x", {"\"\"", "x"}, true},          // blanks before the comma keep the quotes
    {u"\" a \"", {"a"}, true},                   // quotes first, then the blanks inside
    {u"\"", {}, true},                           // a single quote cleans to nothing
};

TEST(ParseFileNames, Table) {
  for (const ParseCase& C : ParseCases) {
    SCOPED_TRACE("typed: " + WideToNarrow(C.Typed));
    TStringList Names;
    EXPECT_EQ(ParseFileNames(BoxText(C.Typed), Names), C.Result);
    EXPECT_EQ(Names, C.Expected);
  }
}

// The command line's path: the same texts as narrow bytes, scanned as they are.
TEST(ScanFileNames, NarrowTable) {
  for (const ParseCase& C : ParseCases) {
    SCOPED_TRACE("typed: " + WideToNarrow(C.Typed));
    const NarrowString Text = WideToNarrow(BoxText(C.Typed));
    TStringList Names;
    const TNamesEnd End =
        ScanFileNames(Text, [&Names](std::string_view Name) { Names.emplace_back(Name); });
    EXPECT_EQ(End == TNamesEnd::Parsed || End == TNamesEnd::OpenQuote, C.Result);
    EXPECT_EQ(Names, C.Expected);
  }
}

TEST(ScanFileNames, TellsHowTheScanEnded) {
  struct Case {
    std::u16string_view Typed;
    TNamesEnd End;
    TStringList Names;
  };
  const Case Cases[] = {
      {u"", TNamesEnd::Empty, {}},
      {u"a, b|", TNamesEnd::Parsed, {"a", "b"}},
      {u"\"a,b\"|c", TNamesEnd::Parsed, {"a,b", "c"}},
      {u",|", TNamesEnd::Parsed, {}},
      {u"a, b\"c, d", TNamesEnd::StrayQuote, {"a"}},
      {u"\"a\" \"b\", c", TNamesEnd::StrayQuote, {}},
      // The rest of the text is the last name, line breaks and all.
      {u"x, \"a,b", TNamesEnd::OpenQuote, {"x", "\"a,b"}},
      {u"a|\"b|c", TNamesEnd::OpenQuote, {"a", "\"b, c"}},
      {u"\"", TNamesEnd::OpenQuote, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE("typed: " + WideToNarrow(C.Typed));
    const WideString Text = BoxText(C.Typed);
    TStringList Wide;
    EXPECT_EQ(ScanFileNames(
                  Text, [&Wide](std::u16string_view Name) { Wide.push_back(WideToNarrow(Name)); }),
              C.End);
    EXPECT_EQ(Wide, C.Names);
    const NarrowString Bytes = WideToNarrow(Text);
    TStringList Narrow;
    EXPECT_EQ(ScanFileNames(Bytes, [&Narrow](std::string_view Name) { Narrow.emplace_back(Name); }),
              C.End);
    EXPECT_EQ(Narrow, C.Names);
  }
}

// Bytes of 0x80 and above are parts of names, never blanks to trim nor separators, whatever the
// signedness of char, as the code units of the text's UTF-16 form are.
TEST(ScanFileNames, BytesAboveAsciiStayInNarrowNames) {
  struct Case {
    NarrowString Text;
    TStringList Names;
  };
  const Case Cases[] = {
      // UTF-8: a-umlaut, e-acute, an em space at the start, a no-break space at the end.
      {"\xC3\xA4rger.txt, caf\xC3\xA9\r\n\xE2\x80\x83spaced\xC2\xA0",
       {"\xC3\xA4rger.txt", "caf\xC3\xA9", "\xE2\x80\x83spaced\xC2\xA0"}},
      {"\"\xC3\xA4,\xC3\xB6\"\n\xF0\x9F\x98\x80.png",
       {"\xC3\xA4,\xC3\xB6", "\xF0\x9F\x98\x80.png"}},
      // Not UTF-8.
      {"\xFF\xFE"
       "a, \x80\n\xE4",
       {"\xFF\xFE"
        "a",
        "\x80", "\xE4"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TStringList Narrow;
    EXPECT_EQ(
        ScanFileNames(C.Text, [&Narrow](std::string_view Name) { Narrow.emplace_back(Name); }),
        TNamesEnd::Parsed);
    EXPECT_EQ(Narrow, C.Names);
    // The UTF-16 form splits at the same places (the system's conversion decides what bytes that
    // are no character of its narrow encoding become).
    TStringList Wide, Converted;
    EXPECT_TRUE(ParseFileNames(NarrowToWide(C.Text), Wide));
    for (const NarrowString& Name : C.Names)
      Converted.push_back(WideToNarrow(NarrowToWide(Name)));
    EXPECT_EQ(Wide, Converted);
  }
}

TEST(ParseFileNames, AppendsToTheCallersList) {
  TStringList Names{"kept"};
  EXPECT_TRUE(ParseFileNames(u"b", Names));
  EXPECT_EQ(Names, (TStringList{"kept", "b"}));
  EXPECT_FALSE(ParseFileNames(u"", Names));
  EXPECT_EQ(Names.size(), 2u);
}

TEST(ParseFileNames, ConvertsNamesToNarrowText) {
  TStringList Names;
  EXPECT_TRUE(ParseFileNames(u"\u00E4rger.txt", Names));
  ASSERT_EQ(Names.size(), 1u);
  EXPECT_EQ(NarrowToWide(Names[0]), u"\u00E4rger.txt");
}

TEST(CleanFileName, Table) {
  struct Case {
    std::u16string_view Text;
    std::u16string_view Expected;
  };
  const Case Cases[] = {
      {u"", u""},           {u"a", u"a"},
      {u"\"", u""},         {u"\"\"", u""},
      {u"\"a b\"", u"a b"}, {u"  \"a\"  ", u"\"a\""},  // the quote test comes before trimming
      {u"\"a", u"\"a"},     {u"\x01\x1F x \t\r\n", u"x"},
      {u"\" x \"", u"x"},   {u"\"\"a\"\"", u"\"a\""},  // one enclosing pair only
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToNarrow(C.Text));
    EXPECT_EQ(CleanFileName(C.Text), C.Expected);
  }
}

}  // namespace
