/*
 * Finds a path's last component by searching backwards for PathDelimiter, with one template
 * serving both the UTF-16 and the narrow overload.
 */
#include "platform/PathName.h"

#include "platform/Text.h"

namespace {

template <typename TChar>
std::basic_string_view<TChar> LastComponent(std::basic_string_view<TChar> Path) {
  // PathDelimiter is a char16_t; the cast gives a char for the narrow overload, and both
  // separators are ASCII.
  const std::size_t Slash = Path.rfind(static_cast<TChar>(PathDelimiter));
  return Slash == std::basic_string_view<TChar>::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

std::u16string_view LastPathComponent(std::u16string_view Path) {
  return LastComponent(Path);
}

std::string_view LastPathComponent(std::string_view Path) {
  return LastComponent(Path);
}
