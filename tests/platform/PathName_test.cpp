// The parts of a path as text, on every platform alike.
#include "platform/PathName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace {

// Paths of the cases are written with '|' for the platform's separator.
std::string WithSeparators(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out) {
    // Each '|' becomes PathDelimiter, so "a|b" reads as "a/b" or "a\b" depending on the platform.
    if (C == '|') C = static_cast<char>(PathDelimiter);
  }
  return Out;
}

TEST(LastPathComponent, IsTheTextAfterTheLastSeparator) {
  struct TCase {
    std::string_view Path;
    std::string_view Last;
  };
  // A trailing separator leaves an empty last component. A doubled separator still yields the text
  // after the last one. A leading dot stays part of the name, and a multi-byte UTF-8 name comes
  // back whole.
  const TCase Cases[] = {
      {"", ""},          {"name", "name"},          {"|", ""},
      {"|name", "name"}, {"a|b|c.txt", "c.txt"},    {"a||b", "b"},
      {"a|b|", ""},      {"|a|.hidden", ".hidden"}, {"a|\xC3\xA4rger.txt", "\xC3\xA4rger.txt"},
  };
  for (const TCase& C : Cases) {
    const std::string Path = WithSeparators(C.Path);
    SCOPED_TRACE(Path);
    EXPECT_EQ(LastPathComponent(std::string_view(Path)), C.Last);
    // The wide overload must give the same component as the narrow one, converted.
    const WideString Wide = NarrowToWide(Path);
    EXPECT_EQ(LastPathComponent(std::u16string_view(Wide)), NarrowToWide(C.Last));
  }
}

TEST(LastPathComponent, KeepsTheOtherPlatformsSeparator) {
  // Only the platform's own separator splits a path; the other platform's separator is kept as
  // part of the name.
  if (PathDelimiter == u'/') {
    EXPECT_EQ(LastPathComponent(std::string_view("a/b\\c")), "b\\c");
  } else {
    EXPECT_EQ(LastPathComponent(std::string_view("a\\b/c")), "b/c");
  }
}

}  // namespace
