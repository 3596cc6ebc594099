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

TEST(ParseFileNames, Table) {
  struct Case {
    std::u16string_view Typed;
    TStringList Expected;
    bool Result;
  };
  const Case Cases[] = {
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
  for (const Case& C : Cases) {
    SCOPED_TRACE("typed: " + WideToNarrow(C.Typed));
    TStringList Names;
    EXPECT_EQ(ParseFileNames(BoxText(C.Typed), Names), C.Result);
    EXPECT_EQ(Names, C.Expected);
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
