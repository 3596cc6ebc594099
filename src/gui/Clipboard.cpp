/*
 * Holds the clipboard slots, null until installed, and joins paths into CR LF separated lines.
 */
#include "gui/Clipboard.h"

TClipboardSetTextProc ClipboardSetText = nullptr;
TClipboardSetFilesProc ClipboardSetFiles = nullptr;

WideString PathLines(const std::vector<WideString>& Paths) {
  WideString Text;
  for (const WideString& Path : Paths) {
    if (!Text.empty()) Text += u"\r\n";
    Text += Path;
  }
  return Text;
}
