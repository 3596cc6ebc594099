// Narrow <-> wide conversion on Linux: every byte string converts to UTF-16 and back to the same
// bytes (a byte that is not part of valid UTF-8 travels as U+DC80..U+DCFF), the forms that reuse
// a buffer give what the returning forms give, and lower-casing keeps the length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const WideString Wide = NarrowToWide(Bytes);
  if (Wide.size() > Bytes.size()) std::abort();  // at most one unit per byte
  const NarrowString Back = WideToNarrow(Wide);
  if (Back != Bytes) std::abort();

  // The out-parameter forms, into buffers that hold something longer already.
  WideString WideOut(Size + 7, u'x');
  NarrowToWide(Bytes, WideOut);
  if (WideOut != Wide) std::abort();
  NarrowString NarrowOut(3 * Size + 5, 'x');
  WideToNarrow(Wide, NarrowOut);
  if (NarrowOut != Back) std::abort();

  // A wide text that came from bytes converts to bytes that give it back.
  if (NarrowToWide(Back) != Wide) std::abort();

  // Any UTF-16 text (lone surrogates too) converts to narrow text without fault, and that text
  // is stable from then on.
  WideString Units(Size / 2, u'\0');
  for (std::size_t I = 0; I < Units.size(); ++I)
    Units[I] = static_cast<char16_t>(Data[2 * I] | (Data[2 * I + 1] << 8));
  const NarrowString FromUnits = WideToNarrow(Units);
  if (WideToNarrow(NarrowToWide(FromUnits)) != FromUnits) std::abort();

  WideString Lower = Wide;
  LowerCaseWide(Lower.data(), Lower.size());
  if (Lower.size() != Wide.size()) std::abort();
  return 0;
}
