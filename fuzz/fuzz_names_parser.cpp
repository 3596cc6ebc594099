// The names parser on any text: it never faults, every name it appends is tidy: not empty,
// without blanks or control characters at either end, and narrow bytes give the names of their
// UTF-16 form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/SearchUtils.h"
#include "platform/Text.h"

namespace {

void CheckNames(std::u16string_view Text, const TStringList& Names, bool Result) {
  if (Text.empty() && (Result || !Names.empty())) std::abort();
  std::size_t Separators = 0;
  bool AnyQuote = false;
  for (const char16_t C : Text) {
    Separators += C == u',' || C == u'\r' || C == u'\n';
    AnyQuote = AnyQuote || C == u'"';
  }
  if (!Result && !Text.empty() && !AnyQuote) std::abort();  // only a quote stops the scan
  if (Names.size() > Separators + 1) std::abort();
  for (const NarrowString& Name : Names) {
    const WideString Wide = NarrowToWide(Name);
    if (Wide.empty() || Wide.front() <= u' ' || Wide.back() <= u' ') std::abort();
  }
}

// The scan of the narrow bytes finds the names, and ends, as the scan of their UTF-16 form.
void CheckNarrowScan(std::string_view Bytes) {
  TStringList Narrow, Wide;
  const TNamesEnd NarrowEnd =
      ScanFileNames(Bytes, [&Narrow](std::string_view Name) { Narrow.emplace_back(Name); });
  const TNamesEnd WideEnd = ScanFileNames(NarrowToWide(Bytes), [&Wide](std::u16string_view Name) {
    Wide.push_back(WideToNarrow(Name));
  });
  if (NarrowEnd != WideEnd || Narrow != Wide) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  // The first byte picks how the rest is read: as narrow bytes (what the command line passes),
  // or as UTF-16 code units of any value (what a text box may hold).
  WideString Text;
  if (Data[0] & 1) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    CheckNarrowScan(Bytes);
    Text = NarrowToWide(Bytes);
  } else {
    for (std::size_t I = 1; I + 1 < Size; I += 2)
      Text += static_cast<char16_t>(Data[I] | (Data[I + 1] << 8));
  }
  TStringList Names{"kept"};
  const bool Result = ParseFileNames(Text, Names);
  if (Names.empty() || Names.front() != "kept") std::abort();  // appends, never clears
  Names.erase(Names.begin());
  CheckNames(Text, Names, Result);

  const WideString Clean = CleanFileName(Text);
  if (!Clean.empty() && (Clean.front() <= u' ' || Clean.back() <= u' ')) std::abort();
  if (Clean.size() > Text.size()) std::abort();
  return 0;
}
