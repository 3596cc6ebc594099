// Conversions between QString and the widget layer's narrow strings or the platform's UTF-16.
// Narrow text goes through UTF-16 with the platform layer's rules, so a name whose bytes are not
// valid UTF-8 survives the trip to a widget and back unchanged (its stray bytes travel as lone
// surrogates). Every QString of our text is made here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/Text.h"

inline QString ToQString(std::u16string_view Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

inline QString ToQString(std::string_view Text) {
  return ToQString(std::u16string_view(NarrowToWide(Text)));
}

inline std::u16string_view Utf16Of(const QString& Text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()),
                             static_cast<std::size_t>(Text.size()));
}

inline std::string FromQString(const QString& Text) {
  return WideToNarrow(Utf16Of(Text));
}
