#include "engine/SearchUtils.h"

#include <string>
#include <type_traits>

namespace {

constexpr unsigned Blank = 32;
constexpr unsigned Quote = 34;
constexpr unsigned Comma = 44;
constexpr unsigned CR = 13;
constexpr unsigned LF = 10;

// The code of a character: narrow bytes count from 0 to 255 whatever the signedness of char.
template <typename TChar>
inline unsigned CodeOf(TChar C) {
  return static_cast<std::make_unsigned_t<TChar>>(C);
}

template <typename TChar>
std::basic_string_view<TChar> CleanView(std::basic_string_view<TChar> Text) {
  if (Text.empty()) return Text;
  if (CodeOf(Text.front()) == Quote && CodeOf(Text.back()) == Quote) {
    Text = Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::basic_string_view<TChar>();
  }
  std::size_t First = 0;
  std::size_t Last = Text.size();
  while (First < Last && CodeOf(Text[First]) <= Blank)
    ++First;
  while (Last > First && CodeOf(Text[Last - 1]) <= Blank)
    --Last;
  return Text.substr(First, Last - First);
}

// The scan reads every line break as a separator: as a blank at the very start and after a
// comma (so that an empty line adds nothing), as a comma anywhere else. A name is the text from
// its first character that is neither blank nor comma up to the next comma outside quotes.
template <typename TChar>
TNamesEnd Scan(std::basic_string_view<TChar> Text,
               const std::function<void(std::basic_string_view<TChar>)>& OnName) {
  using TView = std::basic_string_view<TChar>;
  if (Text.empty()) return TNamesEnd::Empty;

  std::basic_string<TChar> Copy;  // a name holding line breaks, with the breaks as read
  auto Emit = [&](std::size_t Begin, std::size_t End, bool HasBreaks) {
    TView Name = Text.substr(Begin, End - Begin);
    if (HasBreaks) {
      // The first character of a name is no break and no comma, so the breaks inside it read
      // the same from the name alone.
      Copy.assign(Name);
      bool AfterComma = false;
      for (TChar& C : Copy) {
        const unsigned Code = CodeOf(C);
        if (Code == CR || Code == LF) C = static_cast<TChar>(AfterComma ? Blank : Comma);
        AfterComma = CodeOf(C) == Comma;
      }
      Name = Copy;
    }
    Name = CleanView(Name);
    if (!Name.empty()) OnName(Name);
  };

  bool NameOpen = false;
  bool InQuotes = false;
  bool HasBreaks = false;  // the open name holds a line break
  bool AfterComma = true;  // the character before, as read, is a comma (or there is none)
  std::size_t Begin = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    unsigned C = CodeOf(Text[I]);
    if (C > Comma) {  // most characters: no separator, no quote, no blank
      AfterComma = false;
      if (!NameOpen) {
        NameOpen = true;
        InQuotes = false;
        HasBreaks = false;
        Begin = I;
      }
      while (I + 1 < Text.size() && CodeOf(Text[I + 1]) > Comma)
        ++I;
      continue;
    }
    if (C == CR || C == LF) {
      C = AfterComma ? Blank : Comma;
      HasBreaks = HasBreaks || (NameOpen && (InQuotes || C == Blank));
    }
    AfterComma = C == Comma;
    if (C == Blank) continue;
    if (C == Quote) {
      if (!NameOpen) {
        NameOpen = true;
        InQuotes = true;
        HasBreaks = false;
        Begin = I;
      } else if (InQuotes) {
        InQuotes = false;
      } else {
        return TNamesEnd::StrayQuote;  // the rest is dropped
      }
    } else if (C == Comma) {
      if (NameOpen && !InQuotes) {
        Emit(Begin, I, HasBreaks);
        NameOpen = false;
      }
    } else if (!NameOpen) {
      NameOpen = true;
      InQuotes = false;
      HasBreaks = false;
      Begin = I;
    }
  }
  if (NameOpen) Emit(Begin, Text.size(), HasBreaks);
  return InQuotes ? TNamesEnd::OpenQuote : TNamesEnd::Parsed;
}

}  // namespace

TNamesEnd ScanFileNames(std::u16string_view Text,
                        const std::function<void(std::u16string_view Name)>& OnName) {
  return Scan(Text, OnName);
}

TNamesEnd ScanFileNames(std::string_view Text,
                        const std::function<void(std::string_view Name)>& OnName) {
  return Scan(Text, OnName);
}

bool ParseFileNames(std::u16string_view Text, TStringList& Names) {
  const TNamesEnd End = ScanFileNames(
      Text, [&Names](std::u16string_view Name) { Names.push_back(WideToNarrow(Name)); });
  return End == TNamesEnd::Parsed || End == TNamesEnd::OpenQuote;
}

WideString CleanFileName(std::u16string_view Text) {
  return WideString(CleanView(Text));
}
