#include "engine/SearchUtils.h"

namespace {

constexpr char16_t Blank = 32;
constexpr char16_t Quote = 34;
constexpr char16_t Comma = 44;
constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

void AppendName(std::u16string_view Text, TStringList& Names) {
  WideString Name = CleanFileName(Text);
  if (!Name.empty()) Names.push_back(WideToNarrow(Name));
}

}  // namespace

bool ParseFileNames(std::u16string_view Text, TStringList& Names) {
  if (Text.empty()) return false;

  // Line breaks become separators: a comma after a name, a blank after a comma (so an empty
  // line adds nothing) and at the very start.
  WideString Copy(Text);
  for (std::size_t I = 0; I < Copy.size(); ++I) {
    if (Copy[I] != CR && Copy[I] != LF) continue;
    Copy[I] = (I == 0 || Copy[I - 1] == Comma) ? Blank : Comma;
  }

  bool NameOpen = false;
  bool InQuotes = false;
  std::size_t Begin = 0;
  const std::u16string_view Scan(Copy);
  for (std::size_t I = 0; I < Scan.size(); ++I) {
    const char16_t C = Scan[I];
    if (C == Blank) continue;
    if (C == Quote) {
      if (!NameOpen) {
        NameOpen = true;
        InQuotes = true;
        Begin = I;
      } else if (InQuotes) {
        InQuotes = false;
      } else {
        return false;  // a quote inside an unquoted name: the rest is dropped
      }
    } else if (C == Comma) {
      if (NameOpen && !InQuotes) {
        AppendName(Scan.substr(Begin, I - Begin), Names);
        NameOpen = false;
      }
    } else if (!NameOpen) {
      NameOpen = true;
      InQuotes = false;
      Begin = I;
    }
  }
  if (NameOpen) AppendName(Scan.substr(Begin), Names);
  return true;
}

WideString CleanFileName(std::u16string_view Text) {
  if (Text.empty()) return WideString();
  if (Text.front() == Quote && Text.back() == Quote) {
    Text = Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::u16string_view();
  }
  std::size_t First = 0;
  std::size_t Last = Text.size();
  while (First < Last && Text[First] <= Blank)
    ++First;
  while (Last > First && Text[Last - 1] <= Blank)
    --Last;
  return WideString(Text.substr(First, Last - First));
}
