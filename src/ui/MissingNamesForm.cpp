/*
 * Builds the window that lists names which matched no entry. The constructor lays out four
 * controls: a label giving the count, a list box filled from the names in their given order, and
 * Copy and Close buttons wired to the handlers below. The form keeps its own copy of the names in
 * FNames, and Copy reads from that copy. Pressing Escape with no modifier closes the window
 * through the form's key handler.
 */
#include "ui/MissingNamesForm.h"

#include <string>

#include "gui/Clipboard.h"
#include "ui/FormParts.h"

TMissingNamesForm::TMissingNamesForm(const TStringList& Names) : FNames(Names) {
  Name = "MissingNamesForm";
  SetCaption(MissingNamesCaption);
  SetBounds(263, 230, 368, 327);
  SetClientSize(360, 300);
  SetMinClientSize(240, 160);

  Label1 = Add<TLabel>();
  Label1->Name = "Label1";
  Label1->SetBounds(8, 8, 200, 13);
  Label1->SetCaption(Names.empty() ? "Every name matched at least one entry."
                                   : std::to_string(Names.size()) + " name(s) matched no entry:");

  ListBox1 = Add<TListBox>();
  ListBox1->Name = "ListBox1";
  ListBox1->SetBounds(8, 28, 344, 226);
  ListBox1->SetAnchors(akLeft | akTop | akRight | akBottom);
  ListBox1->SetAccessibleName(MissingNamesCaption);
  ListBox1->SetTabOrder(0);
  ListBox1->BeginUpdate();
  for (const std::string& Missing : Names)
    ListBox1->AddItem(Missing);
  ListBox1->EndUpdate();

  CopyButton = MakeButton(this, "CopyButton", "Copy", {196, 264, 75, 25}, akRight | akBottom, 1,
                          [this](TComponent& Sender) { CopyButtonClick(Sender); });
  // With no names there is nothing to copy, so the button starts disabled.
  CopyButton->SetEnabled(!Names.empty());
  CloseButton = MakeButton(this, "CloseButton", "Close", {277, 264, 75, 25}, akRight | akBottom, 2,
                           [this](TComponent& Sender) { CloseButtonClick(Sender); });

  KeyPreview = true;
  OnKeyDown = [this](TComponent& Sender, uint16_t& Key, TShiftState Shift) {
    FormKeyDown(Sender, Key, Shift);
  };
}

void TMissingNamesForm::CopyButtonClick(TComponent&) {
  // Nothing happens when the list is empty or when no clipboard setter has been installed in
  // ClipboardSetText.
  if (FNames.empty() || !ClipboardSetText) return;
  std::vector<WideString> Lines;
  for (const std::string& Missing : FNames)
    Lines.push_back(NarrowToWide(Missing));
  ClipboardSetText(PathLines(Lines));
}

void TMissingNamesForm::CloseButtonClick(TComponent&) {
  Close();
}

void TMissingNamesForm::FormKeyDown(TComponent&, uint16_t& Key, TShiftState Shift) {
  // Only a plain Escape closes the window; Escape held with Shift, Ctrl or Alt is left alone.
  if (Key != vkEscape || (Shift & (ssShift | ssCtrl | ssAlt))) return;
  Key = 0;
  Close();
}
