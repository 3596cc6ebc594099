// Building a form's controls as a designer lays them out: a child with its name and its bounds
// in the parent's client area, and a button with its caption (also its accessible name),
// anchors, tab order and click handler.
#pragma once

#include <utility>

#include "gui/Controls.h"

template <class TChild>
TChild* MakeControl(TWinControl* Parent, const char* ControlName, const TRect& R) {
  TChild* Child = Parent->Add<TChild>();
  Child->Name = ControlName;
  Child->SetBounds(R.Left, R.Top, R.Width, R.Height);
  return Child;
}

inline TButton* MakeButton(TWinControl* Parent, const char* ControlName, const char* Caption,
                           const TRect& R, TAnchors Anchors, int Tab, TNotifyEvent OnClick) {
  auto* Button = MakeControl<TButton>(Parent, ControlName, R);
  Button->SetCaption(Caption);
  Button->SetAccessibleName(Caption);
  Button->SetAnchors(Anchors);
  Button->SetTabOrder(Tab);
  Button->OnClick = std::move(OnClick);
  return Button;
}
