#include "ui/MissingNamesForm.h"

#include <string>

#include "gui/Clipboard.h"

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

  CopyButton = Add<TButton>();
  CopyButton->Name = "CopyButton";
  CopyButton->SetBounds(196, 264, 75, 25);
  CopyButton->SetAnchors(akRight | akBottom);
  CopyButton->SetCaption("Copy");
  CopyButton->SetAccessibleName("Copy");
  CopyButton->SetTabOrder(1);
  CopyButton->SetEnabled(!Names.empty());
  CopyButton->OnClick = [this](TComponent& Sender) { CopyButtonClick(Sender); };

  CloseButton = Add<TButton>();
  CloseButton->Name = "CloseButton";
  CloseButton->SetBounds(277, 264, 75, 25);
  CloseButton->SetAnchors(akRight | akBottom);
  CloseButton->SetCaption("Close");
  CloseButton->SetAccessibleName("Close");
  CloseButton->SetTabOrder(2);
  CloseButton->OnClick = [this](TComponent& Sender) { CloseButtonClick(Sender); };

  KeyPreview = true;
  OnKeyDown = [this](TComponent& Sender, uint16_t& Key, TShiftState Shift) {
    FormKeyDown(Sender, Key, Shift);
  };
}

void TMissingNamesForm::CopyButtonClick(TComponent&) {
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
  if (Key != vkEscape || (Shift & (ssShift | ssCtrl | ssAlt))) return;
  Key = 0;
  Close();
}
