// The trash's texts on any bytes: percent-encoding gives back the same bytes and uses only
// plain characters, a .trashinfo keeps its three lines, and the name an item is stored under
// is a prefix of whole characters of its name, fits the file system's limit with ".trashinfo"
// and is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "shell/posixFileUri.h"
#include "shell/posixTrash.h"

namespace {

bool IsPlain(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') ||
         std::string_view("-_.~/%").find(C) != std::string_view::npos;
}

void CheckStoredName(const std::string& Name, int Attempt) {
  const std::string Stored = TrashStoredName(Name, Attempt);
  const std::string Suffix = Attempt > 1 ? "." + std::to_string(Attempt) : "";
  if (Stored.size() + std::string_view(".trashinfo").size() > 255) std::abort();
  if (Stored.size() < Suffix.size() ||
      Stored.compare(Stored.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
    std::abort();
  const std::string Kept = Stored.substr(0, Stored.size() - Suffix.size());
  if (Kept.empty() || Name.compare(0, Kept.size(), Kept) != 0) std::abort();
  // Whole characters: the kept part converts to a prefix of the name's conversion.
  const WideString Whole = NarrowToWide(Name);
  const WideString Part = NarrowToWide(Kept);
  if (Whole.compare(0, Part.size(), Part) != 0) std::abort();
  // The longest such prefix: one more character would not fit.
  if (Kept.size() < Name.size()) {
    const std::size_t Units =
        Part.size() + (Whole[Part.size()] >= 0xD800 && Whole[Part.size()] <= 0xDBFF ? 2 : 1);
    const std::size_t Longer = WideToNarrow(std::u16string_view(Whole).substr(0, Units)).size();
    if (Longer + Suffix.size() + std::string_view(".trashinfo").size() <= 255) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);

  const std::string Encoded = PercentEncodePath(Bytes);
  for (const char C : Encoded) {
    if (!IsPlain(C)) std::abort();
  }
  if (PercentDecode(Encoded) != Bytes) std::abort();
  const std::string Decoded = PercentDecode(Bytes);  // any text decodes without fault
  if (Decoded.size() > Bytes.size()) std::abort();

  std::tm When{};
  When.tm_year = 124;
  When.tm_mday = 1;
  const std::string Info = TrashInfoText("/" + Bytes, When);
  std::size_t Lines = 0;
  for (const char C : Info)
    Lines += C == '\n';
  if (Lines != 3) std::abort();

  // A name as a directory entry holds neither '/' nor NUL.
  if (!Bytes.empty() && Bytes.find_first_of(std::string_view("/\0", 2)) == std::string::npos) {
    CheckStoredName(Bytes, 1);
    CheckStoredName(Bytes, 2 + static_cast<int>(Data[0]) * 40);
  }
  return 0;
}
