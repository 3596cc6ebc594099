// The current backend, and text measurement for the shared layer.
#include "gui/Backend.h"

#include <algorithm>

namespace {

TBackend* GBackend = nullptr;

// Widths in design units of the printable ASCII characters (32..126) in the design font (8 point
// at 96 dpi, character height 11), close to what the window was laid out with: "Files to Find"
// measures 56, "Search Folders:" 74 and "Search Results" 72.
constexpr unsigned char AsciiWidths[95] = {
    // space ! " # $ % & ' ( ) * + , - . /
    3, 2, 4, 6, 6, 8, 7, 2, 3, 3, 4, 6, 2, 3, 2, 3,
    // 0-9
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    // : ; < = > ? @
    2, 2, 6, 6, 6, 6, 10,
    // A-Z
    7, 7, 7, 7, 6, 6, 8, 7, 2, 5, 7, 6, 9, 7, 8, 7, 8, 8, 7, 6, 7, 7, 10, 7, 7, 6,
    // [ \ ] ^ _ `
    3, 3, 3, 5, 6, 3,
    // a-z
    6, 6, 5, 6, 6, 3, 6, 6, 2, 2, 5, 2, 8, 6, 6, 6, 6, 4, 5, 3, 6, 6, 8, 5, 6, 5,
    // { | } ~
    3, 2, 3, 7};

constexpr int DesignFontHeight = 11;
constexpr int OtherCharWidth = 6;  // a character beyond ASCII: an average letter

}  // namespace

void SetBackend(TBackend* Backend) {
  GBackend = Backend;
}

TBackend* CurrentBackend() {
  return GBackend;
}

int TextWidth(const TFont& Font, const std::string& Text) {
  if (GBackend) {
    const int Width = GBackend->TextWidth(Font, Text);
    if (Width >= 0) return Width;
  }
  int Width = 0;
  for (const char Ch : Text) {
    const auto Byte = static_cast<unsigned char>(Ch);
    if (Byte >= 32 && Byte < 127)
      Width += AsciiWidths[Byte - 32];
    else if (Byte >= 0xC0)  // the first byte of a multi-byte UTF-8 sequence; the rest count 0
      Width += OtherCharWidth;
  }
  const int Height = Font.Height > 0 ? Font.Height : DesignFontHeight;
  return (Width * Height + DesignFontHeight / 2) / DesignFontHeight;
}

TRect KeepOnScreen(const TRect& Window, const TRect& Area) {
  TRect Placed = Window;
  Placed.Left = std::max(Area.Left, std::min(Window.Left, Area.Left + Area.Width - Window.Width));
  Placed.Top = std::max(Area.Top, std::min(Window.Top, Area.Top + Area.Height - Window.Height));
  return Placed;
}
