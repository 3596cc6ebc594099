#include "shell/ShellActions.h"

#include <initializer_list>
#include <string_view>

// Null until the program's entry installs the platform's actions (or a test its stand-ins).
TShellOpenProc ShellOpen = nullptr;
TShellDeleteProc ShellDelete = nullptr;
TShellDragProc ShellDragFiles = nullptr;

namespace {

// Built by appending: GCC 12 at -O3 warns wrongly (-Wrestrict) about literal + string temporaries.
WideString Concat(std::initializer_list<std::u16string_view> Pieces) {
  WideString Text;
  for (std::u16string_view Piece : Pieces)
    Text += Piece;
  return Text;
}

}  // namespace

WideString OpenFailureText(TOpenResult Result, const WideString& Path) {
  switch (Result) {
    case TOpenResult::Opened:
      break;
    case TOpenResult::NoProgram:
      return Concat({u"No program is set up to open \"", Path, u"\"."});
    case TOpenResult::NotFound:
      return Concat({u"\"", Path, u"\" cannot be found. It may have been moved or deleted."});
    case TOpenResult::Failed:
      return Concat({u"\"", Path, u"\" could not be opened."});
  }
  return WideString();
}
