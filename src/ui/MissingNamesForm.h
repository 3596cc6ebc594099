// The "Names not found" window: the names of the last search that matched no entry, in the
// order they were typed, and a button that copies them. Written against our widget layer, like
// the main window; it is a window of its own, which the main window keeps until it makes
// another.
#pragma once

#include "gui/Controls.h"

inline constexpr char MissingNamesCaption[] = "Names not found";

class TMissingNamesForm : public TForm {
 public:
  explicit TMissingNamesForm(const TStringList& Names);

  TLabel* Label1 = nullptr;
  TListBox* ListBox1 = nullptr;
  TButton* CopyButton = nullptr;
  TButton* CloseButton = nullptr;

  const TStringList& Names() const { return FNames; }
  // Copy: every name on the clipboard as text, one per line (disabled when there is none).
  void CopyButtonClick(TComponent& Sender);
  void CloseButtonClick(TComponent& Sender);
  // Escape closes the window, as in the desktop's dialogs.
  void FormKeyDown(TComponent& Sender, uint16_t& Key, TShiftState Shift);

 private:
  TStringList FNames;
};
