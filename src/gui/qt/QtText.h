// Conversions between the widget layer's narrow strings and QString. Both go through UTF-16
// with the platform layer's rules, so a name whose bytes are not valid UTF-8 survives the trip
// to a widget and back unchanged (its stray bytes travel as lone surrogates).
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/Text.h"

inline QString ToQString(std::string_view Text) {
  const WideString Wide = NarrowToWide(Text);
  return QString(reinterpret_cast<const QChar*>(Wide.data()), static_cast<qsizetype>(Wide.size()));
}

inline std::string FromQString(const QString& Text) {
  return WideToNarrow(std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()),
                                          static_cast<std::size_t>(Text.size())));
}
