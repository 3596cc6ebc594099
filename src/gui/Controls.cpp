// The shared controls: ownership, layout by Align and Anchors, focus order, and the simple
// controls. The list view lives in ListView.cpp.
#include "gui/Controls.h"

#include <algorithm>
#include <climits>

#include "gui/Backend.h"

namespace {

// Follows parent links up to the control that has none; a control without a parent is its own
// root.
const TControl* RootOf(const TControl* Control) {
  while (Control->Parent())
    Control = Control->Parent();
  return Control;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TWinControl* Parent) : FParent(Parent) {}

// The peer is released in the body, so it goes while every other member of the control still
// exists; for a container, its children were already destroyed by ~TWinControl.
TControl::~TControl() {
  FPeer.reset();
}

// Null when the root of the parent chain is not a form, such as a tree not yet placed on a form.
TForm* TControl::Form() const {
  return dynamic_cast<TForm*>(const_cast<TControl*>(RootOf(this)));
}

// False when this control or any ancestor is hidden or disabled: an enabled button inside a
// disabled panel is not reachable.
bool TControl::Reachable() const {
  for (const TControl* C = this; C; C = C->Parent())
    if (!C->Visible() || !C->Enabled()) return false;
  return true;
}

// A form's tree is laid out only after CreateHandles, which does the first Realign; until then
// bounds are only stored. A tree whose root is not a form always lays out.
bool TControl::LayoutActive() const {
  const auto* Root = dynamic_cast<const TForm*>(RootOf(this));
  return !Root || Root->HandlesCreated();
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  // Negative sizes become 0, and AdjustBounds may replace the size (an auto-sized label's width)
  // before it is compared with the old bounds.
  TRect R{Left, Top, std::max(Width, 0), std::max(Height, 0)};
  AdjustBounds(R);
  const bool Changed = R != FBounds;
  FBounds = R;
  // A control with a frame of its own (a form): the client area follows the outer size.
  if (auto* Self = dynamic_cast<TWinControl*>(this); Self && Self->FClientWidth >= 0) {
    Self->FClientWidth = std::max(0, R.Width - TForm::FrameWidth);
    Self->FClientHeight = std::max(0, R.Height - TForm::FrameHeight);
  }
  // Runs before the early return, so even a call with unchanged bounds retakes the anchor
  // distances against the parent's current client size.
  RecordAnchors();
  if (!Changed) return;
  if (FPeer) FPeer->BoundsChanged();
  // The parent realigns with this control passed as the changed one, so it wins ties for a place
  // on its edge.
  if (LayoutActive()) RelayoutAround();
}

// Layout's own setter: it keeps the recorded anchor distances and starts no further layout, so
// anchored controls keep their distances through repeated resizes.
void TControl::SetBoundsFromLayout(const TRect& R) {
  if (R == FBounds) return;
  FBounds = R;
  if (FPeer) FPeer->BoundsChanged();
}

// Distances from the parent's right and bottom client edges: client width 400, Left 300 and Width
// 80 give FAnchorRight 20.
void TControl::RecordAnchors() {
  if (!FParent) return;
  FAnchorRight = FParent->ClientWidth() - (FBounds.Left + FBounds.Width);
  FAnchorBottom = FParent->ClientHeight() - (FBounds.Top + FBounds.Height);
}

// A root container has no parent to realign it, so it realigns its own children.
void TControl::RelayoutAround() {
  if (FParent)
    FParent->RealignFor(this);
  else if (auto* Self = dynamic_cast<TWinControl*>(this))
    Self->Realign();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RecordAnchors();
  if (LayoutActive()) RelayoutAround();
}

void TControl::SetAnchors(TAnchors Value) {
  // Only records the distances from the current bounds; they take effect at the next alignment.
  FAnchors = Value;
  RecordAnchors();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FPeer) FPeer->VisibleChanged();
  // Hidden controls take no part in alignment: the others close the gap.
  if (FAlign != TAlign::alNone && LayoutActive()) RelayoutAround();
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FPeer) FPeer->EnabledChanged();
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (FPeer) FPeer->CaptionChanged();
  CaptionUpdated();
}

void TControl::SetTabOrder(int Value) {
  // Anything below -1 becomes -1, which means no tab order: such controls come after the numbered
  // ones.
  FTabOrder = std::max(Value, -1);
}

bool TControl::Focused() const {
  const TForm* F = Form();
  return F && F->ActiveControl() == this;
}

void TControl::SetFocus() {
  if (TForm* F = Form()) F->SetActiveControl(this);
}

// The peer already holds the focus, so only the form's record changes and no FocusChanged is sent;
// focus on a control that cannot take it or is unreachable is not recorded.
void TControl::NativeFocus() {
  TForm* F = Form();
  if (F && CanFocus() && Reachable()) F->FActiveControl = this;
}

void TControl::SetAccessibleName(const std::string& Value) {
  if (Value == FAccessibleName) return;
  FAccessibleName = Value;
  if (FPeer) FPeer->AccessibilityChanged();
}

// Key 0 means consumed. With KeyPreview the form's OnKeyDown sees the key first and can consume
// it; otherwise the control's KeyDown gets it. True tells the peer to drop the key.
bool TControl::NativeKeyDown(uint16_t Key, TShiftState Shift) {
  if (Key == 0) return false;
  TForm* F = Form();
  if (F && F->KeyPreview && F->OnKeyDown) {
    F->OnKeyDown(*F, Key, Shift);
    if (Key == 0) return true;
  }
  KeyDown(Key, Shift);
  return Key == 0;
}

void TControl::NativeKeyUp(uint16_t, TShiftState) {}

void TControl::NativeMouseMove(TShiftState, int, int) {}

void TControl::CreatePeer() {
  // Without a backend FPeer stays null, so the control works without a display and every
  // notification is skipped.
  if (TBackend* Backend = CurrentBackend()) FPeer = MakePeer(*Backend);
}

// Each class picks its own factory of the backend.
std::unique_ptr<TControlPeer> TPanel::MakePeer(TBackend& Backend) {
  return Backend.CreatePanelPeer(*this);
}
std::unique_ptr<TControlPeer> TSplitter::MakePeer(TBackend& Backend) {
  return Backend.CreateSplitterPeer(*this);
}
std::unique_ptr<TControlPeer> TLabel::MakePeer(TBackend& Backend) {
  return Backend.CreateLabelPeer(*this);
}
std::unique_ptr<TControlPeer> TButton::MakePeer(TBackend& Backend) {
  return Backend.CreateButtonPeer(*this);
}
std::unique_ptr<TControlPeer> TMemo::MakePeer(TBackend& Backend) {
  return Backend.CreateMemoPeer(*this);
}
std::unique_ptr<TControlPeer> TListBox::MakePeer(TBackend& Backend) {
  return Backend.CreateListBoxPeer(*this);
}
std::unique_ptr<TControlPeer> TProgressBar::MakePeer(TBackend& Backend) {
  return Backend.CreateProgressBarPeer(*this);
}
std::unique_ptr<TControlPeer> TForm::MakePeer(TBackend& Backend) {
  return Backend.CreateFormPeer(*this);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TWinControl* Parent) : TControl(Parent) {}

// Children go first, last created first, so that every child's peer dies before this one's.
TWinControl::~TWinControl() {
  // Popped one at a time from the back: the last child created is destroyed first.
  while (!FControls.empty())
    FControls.pop_back();
}

// Takes ownership. Before CreateHandles nothing more is needed, since CreateHandles makes all
// peers and the first layout.
void TWinControl::AdoptChild(std::unique_ptr<TControl> Child) {
  TControl* Raw = Child.get();
  FControls.push_back(std::move(Child));
  // A control added to a form that is already showing gets its peer at once.
  if (TForm* F = Form(); F && F->HandlesCreated()) {
    Raw->CreatePeer();
    if (auto* W = dynamic_cast<TWinControl*>(Raw)) W->CreatePeersTree();
    Realign();
  }
}

// -1 means the control has no frame of its own, so the client area is its whole bounds.
int TWinControl::ClientWidth() const {
  return FClientWidth >= 0 ? FClientWidth : FBounds.Width;
}

int TWinControl::ClientHeight() const {
  return FClientHeight >= 0 ? FClientHeight : FBounds.Height;
}

void TWinControl::Realign() {
  RealignFor(nullptr);
}

// After placing its own children, each child container realigns its children in turn, so nested
// layouts follow a resize.
void TWinControl::RealignFor(TControl* Changed) {
  AlignControls(Changed);
  for (auto& Child : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(Child.get())) W->Realign();
}

void TWinControl::AlignControls(TControl* Changed) {
  // Top, bottom, left and right children take their places in that order, each from the area still
  // free, then alClient gets the rest. Client 400x300 with alTop 30, alBottom 20 and alLeft 100:
  // top (0,0,400,30), bottom (0,280,400,20), left (0,30,100,250), client (100,30,300,250).
  const int CW = ClientWidth(), CH = ClientHeight();
  // The area not yet taken by an aligned child.
  int L = 0, T = 0, R = CW, B = CH;

  // The child nearer its edge goes first; on a tie the changed one, then creation order (the
  // sort is stable).
  auto EdgeKey = [](const TControl* C, TAlign A) {
    // For bottom and right the far edge is negated, so the control nearest that edge sorts first:
    // bottoms at 300 and 280 give keys -300 and -280.
    switch (A) {
      case TAlign::alTop:
        return C->Top();
      case TAlign::alBottom:
        return -(C->Top() + C->Height());
      case TAlign::alLeft:
        return C->Left();
      case TAlign::alRight:
        return -(C->Left() + C->Width());
      default:
        return 0;
    }
  };

  std::vector<TControl*> Edge;
  for (TAlign A : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight}) {
    Edge.clear();
    for (auto& Child : FControls)
      if (Child->FVisible && Child->FAlign == A) Edge.push_back(Child.get());
    std::stable_sort(Edge.begin(), Edge.end(), [&](const TControl* X, const TControl* Y) {
      const int KX = EdgeKey(X, A), KY = EdgeKey(Y, A);
      return KX < KY || (KX == KY && X == Changed && Y != Changed);
    });
    for (TControl* C : Edge) {
      // Once the free area is used up, later children get a width or height of 0 rather than a
      // negative one.
      const int W = std::max(0, R - L), H = std::max(0, B - T);
      switch (A) {
        case TAlign::alTop:
          C->SetBoundsFromLayout({L, T, W, C->Height()});
          T += C->Height();
          break;
        case TAlign::alBottom:
          C->SetBoundsFromLayout({L, B - C->Height(), W, C->Height()});
          B -= C->Height();
          break;
        case TAlign::alLeft:
          C->SetBoundsFromLayout({L, T, C->Width(), H});
          L += C->Width();
          break;
        case TAlign::alRight:
          C->SetBoundsFromLayout({R - C->Width(), T, C->Width(), H});
          R -= C->Width();
          break;
        default:
          break;
      }
    }
  }

  const TRect Rest{L, T, std::max(0, R - L), std::max(0, B - T)};
  // Every visible alClient child gets the same remaining rectangle.
  for (auto& Child : FControls)
    if (Child->FVisible && Child->FAlign == TAlign::alClient) Child->SetBoundsFromLayout(Rest);

  // Unaligned children keep the distances their anchors hold. Without akLeft and akRight (or
  // akTop and akBottom) a control keeps its position on that axis.
  for (auto& Child : FControls) {
    if (Child->FAlign != TAlign::alNone) continue;
    TRect NR = Child->FBounds;
    const TAnchors A = Child->FAnchors;
    // With akLeft too the width stretches: client width 500, Left 300 and FAnchorRight 20 give
    // Width 180; with akRight alone an 80 wide control moves to Left 400.
    if (A & akRight) {
      if (A & akLeft)
        NR.Width = std::max(0, CW - Child->FAnchorRight - NR.Left);
      else
        NR.Left = CW - Child->FAnchorRight - NR.Width;
    }
    if (A & akBottom) {
      if (A & akTop)
        NR.Height = std::max(0, CH - Child->FAnchorBottom - NR.Top);
      else
        NR.Top = CH - Child->FAnchorBottom - NR.Height;
    }
    Child->SetBoundsFromLayout(NR);
  }
}

// CreateHandles calls this before the first Realign, so the distances come from the designed
// bounds.
void TWinControl::RecordAnchorsTree() {
  for (auto& Child : FControls) {
    Child->RecordAnchors();
    if (auto* W = dynamic_cast<TWinControl*>(Child.get())) W->RecordAnchorsTree();
  }
}

// Depth first in creation order: each container's peer exists before its children's.
void TWinControl::CreatePeersTree() {
  for (auto& Child : FControls) {
    Child->CreatePeer();
    if (auto* W = dynamic_cast<TWinControl*>(Child.get())) W->CreatePeersTree();
  }
}

// ---------------------------------------------------------------------------------------------
// TSplitter

TControl* TSplitter::ResizedControl() const {
  // The first visible sibling with the same Align whose edge meets the splitter: for alLeft, the
  // one whose right edge equals the splitter's Left. Null without a parent or when none touches.
  if (!FParent) return nullptr;
  for (auto& Sibling : FParent->Controls()) {
    const TControl* C = Sibling.get();
    if (C == this || !C->Visible() || C->Align() != FAlign) continue;
    bool Touches = false;
    switch (FAlign) {
      case TAlign::alLeft:
        Touches = C->Left() + C->Width() == Left();
        break;
      case TAlign::alRight:
        Touches = C->Left() == Left() + Width();
        break;
      case TAlign::alTop:
        Touches = C->Top() + C->Height() == Top();
        break;
      case TAlign::alBottom:
        Touches = C->Top() == Top() + Height();
        break;
      default:
        break;
    }
    if (Touches) return Sibling.get();
  }
  return nullptr;
}

// Left or right aligned bars move horizontally; an unaligned bar is vertical when it is narrower
// than it is tall.
bool TSplitter::Vertical() const {
  switch (FAlign) {
    case TAlign::alLeft:
    case TAlign::alRight:
      return true;
    case TAlign::alTop:
    case TAlign::alBottom:
      return false;
    default:
      return Width() < Height();
  }
}

void TSplitter::NativeDragStart(int X, int Y) {
  FDragging = true;
  // The press position and the bar position are taken on the axis the bar moves along.
  FPressAt = Vertical() ? X : Y;
  FBarAtPress = Vertical() ? Left() : Top();
}

void TSplitter::NativeDragMove(int X, int Y) {
  if (!FDragging) return;
  // The step asked for is measured from where the bar is now, so a drag that MinSize held back
  // picks up again exactly where the pointer is.
  const int Wanted = FBarAtPress + (Vertical() ? X : Y) - FPressAt;
  const int Delta = Wanted - (Vertical() ? Left() : Top());
  if (Delta != 0) DragBy(Delta);
}

void TSplitter::NativeDragEnd() {
  FDragging = false;
}

void TSplitter::DragBy(int Delta) {
  TControl* C = ResizedControl();
  if (!C || Delta == 0) return;
  const bool Horizontal = FAlign == TAlign::alLeft || FAlign == TAlign::alRight;
  const int Size = Horizontal ? C->Width() : C->Height();
  // A left or top control lies before the bar, so moving the bar forward grows it; a right or
  // bottom control lies after it and shrinks.
  const int Grow = (FAlign == TAlign::alLeft || FAlign == TAlign::alTop) ? Delta : -Delta;

  // The control may grow into the area the container has left for alClient, as long as that
  // area keeps MinSize; it never shrinks below MinSize (or below its size, when smaller).
  int Free = Horizontal ? FParent->ClientWidth() : FParent->ClientHeight();
  for (auto& Sibling : FParent->Controls()) {
    if (!Sibling->Visible()) continue;
    const TAlign A = Sibling->Align();
    if (Horizontal && (A == TAlign::alLeft || A == TAlign::alRight)) Free -= Sibling->Width();
    if (!Horizontal && (A == TAlign::alTop || A == TAlign::alBottom)) Free -= Sibling->Height();
  }
  const int Smallest = std::min(MinSize, Size);
  // Client width 600 with a left panel of 200, this 4 wide splitter and a right panel of 100
  // leaves Free 296; MinSize 30 allows at most 200 + 266 = 466.
  const int Largest = Size + std::max(0, Free - MinSize);
  // std::max keeps the upper bound at or above the lower one, which std::clamp needs when Free is
  // below MinSize.
  const int NewSize = std::clamp(Size + Grow, Smallest, std::max(Smallest, Largest));
  if (NewSize == Size) return;

  // The control keeps the edge it is aligned to; the splitter follows its other edge.
  if (FAlign == TAlign::alLeft)
    C->SetBounds(C->Left(), C->Top(), NewSize, C->Height());
  else if (FAlign == TAlign::alRight)
    C->SetBounds(C->Left() + C->Width() - NewSize, C->Top(), NewSize, C->Height());
  else if (FAlign == TAlign::alTop)
    C->SetBounds(C->Left(), C->Top(), C->Width(), NewSize);
  else
    C->SetBounds(C->Left(), C->Top() + C->Height() - NewSize, C->Width(), NewSize);
  // SetBounds relays out only when layout is active; before CreateHandles the parent is realigned
  // here, so the bar follows the control.
  if (!LayoutActive()) FParent->Realign();
  // OnMoved fires only when the size actually changed.
  if (OnMoved) OnMoved(*this);
}

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TWinControl* Parent) : TControl(Parent) {}

void TLabel::AdjustBounds(TRect& R) {
  // Only the width is measured, in the form's font or a default TFont without a form; the height
  // stays as given.
  if (!AutoSize) return;
  const TForm* F = Form();
  R.Width = TextWidth(F ? F->Font : TFont{}, FCaption);
}

void TLabel::CaptionUpdated() {
  // Resetting the same bounds makes AdjustBounds measure the new caption.
  if (AutoSize) SetBounds(Left(), Top(), Width(), Height());
}

// ---------------------------------------------------------------------------------------------
// TButton, TMemo

void TButton::Click() {
  if (OnClick) OnClick(*this);
}

void TButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Enter with or without Shift, but not with Ctrl or Alt, clicks the button and consumes the key.
  if (Key != vkReturn || (Shift & (ssCtrl | ssAlt))) return;
  Key = 0;
  Click();
}

void TMemo::NativeTextChanged(const std::string& Value) {
  // Text that came from the peer is stored without CaptionChanged, so nothing is sent back to the
  // peer it came from.
  FCaption = Value;
}

// ---------------------------------------------------------------------------------------------
// TListBox

void TListBox::Changed() {
  // Inside an update only the flag is set; EndUpdate sends one notification for all of it.
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (FPeer) FPeer->ItemsChanged();
}

void TListBox::AddItem(const std::string& Value) {
  FItems.push_back(Value);
  Changed();
}

void TListBox::DeleteItem(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  const int OldIndex = FItemIndex;
  // A deleted selected item clears the selection; a selection after it shifts down: 5 becomes 4
  // when item 2 is deleted.
  if (FItemIndex == Index)
    FItemIndex = -1;
  else if (FItemIndex > Index)
    --FItemIndex;
  Changed();
  // Inside an update the flag set by Changed makes EndUpdate send ItemIndexChanged.
  if (FItemIndex != OldIndex && FUpdateCount == 0 && FPeer) FPeer->ItemIndexChanged();
}

void TListBox::ClearItems() {
  // An empty list with no selection has nothing to clear and sends nothing.
  if (FItems.empty() && FItemIndex < 0) return;
  const bool HadSelection = FItemIndex >= 0;
  FItems.clear();
  FItemIndex = -1;
  Changed();
  if (HadSelection && FUpdateCount == 0 && FPeer) FPeer->ItemIndexChanged();
}

void TListBox::BeginUpdate() {
  ++FUpdateCount;
}

void TListBox::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored; only the outermost one notifies.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (!FChangedInUpdate) return;
  FChangedInUpdate = false;
  if (FPeer) {
    // Both notifications go together, whichever kind of change happened inside the update.
    FPeer->ItemsChanged();
    FPeer->ItemIndexChanged();
  }
}

void TListBox::SetItemIndex(int Value) {
  // Any index outside the items means no selection.
  if (Value < 0 || Value >= Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  if (FUpdateCount > 0)
    FChangedInUpdate = true;
  else if (FPeer)
    FPeer->ItemIndexChanged();
}

void TListBox::NativeSelect(int Index) {
  // Selection made by the user is stored without ItemIndexChanged going back to the peer.
  FItemIndex = (Index >= 0 && Index < Count()) ? Index : -1;
}

void TMemo::NativeDropFiles(const TStringList& Paths) {
  // Dropped files are ignored when AcceptFiles is off, no handler is set or no paths came.
  if (AcceptFiles && OnDropFiles && !Paths.empty()) OnDropFiles(*this, Paths);
}

void TListBox::NativeDropFiles(const TStringList& Paths) {
  if (AcceptFiles && OnDropFiles && !Paths.empty()) OnDropFiles(*this, Paths);
}

// ---------------------------------------------------------------------------------------------
// TProgressBar

void TProgressBar::SetRange(int Min, int Max) {
  FMin = Min;
  // A Max below Min becomes Min, and the position is clamped into the new range; the peer is told
  // even when nothing changed.
  FMax = std::max(Min, Max);
  FPosition = std::clamp(FPosition, FMin, FMax);
  if (FPeer) FPeer->PositionChanged();
}

void TProgressBar::SetPosition(int Value) {
  // Range 0..100 turns 150 into 100.
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  if (FPeer) FPeer->PositionChanged();
}

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TForm* Owner) : FOwner(Owner) {}

TTimer::~TTimer() {
  FPeer.reset();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FPeer) FPeer->Changed();
}

void TTimer::SetInterval(int Value) {
  // A negative interval becomes 0.
  Value = std::max(Value, 0);
  if (Value == FInterval) return;
  FInterval = Value;
  if (FPeer) FPeer->Changed();
}

void TTimer::NativeTimer() {
  // A tick that reaches a disabled timer is ignored.
  if (FEnabled && OnTimer) OnTimer(*this);
}

void TTimer::CreatePeer() {
  if (TBackend* Backend = CurrentBackend()) FPeer = Backend->CreateTimerPeer(*this);
}

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm() : TWinControl(nullptr) {
  // 0 instead of -1 marks the form as having a frame, so SetBounds derives the client size from
  // the outer size.
  FClientWidth = 0;
  FClientHeight = 0;
}

// Timers first (their peers die before the window's), then the controls (TWinControl).
TForm::~TForm() {
  // Timers are cleared in the body, before ~TWinControl destroys the controls.
  FTimers.clear();
}

bool TForm::SetClientSizeOnly(int Width, int Height) {
  // Clamped to the minimum and to 0: minimum 300x200 turns 250x400 into 300x400. The outer size is
  // the client size plus the design frame.
  Width = std::max({Width, FMinClientWidth, 0});
  Height = std::max({Height, FMinClientHeight, 0});
  if (Width == FClientWidth && Height == FClientHeight) return false;
  FClientWidth = Width;
  FClientHeight = Height;
  FBounds.Width = Width + FrameWidth;
  FBounds.Height = Height + FrameHeight;
  return true;
}

void TForm::SetClientSize(int Width, int Height) {
  if (!SetClientSizeOnly(Width, Height)) return;
  if (FPeer) FPeer->BoundsChanged();
  if (LayoutActive()) Realign();
}

void TForm::NativeResize(int ClientWidth, int ClientHeight) {
  // A window that the platform let become smaller than the limit is laid out at the limit (the
  // peer enforces it natively; this holds where the platform does not).
  if (SetClientSizeOnly(ClientWidth, ClientHeight) && LayoutActive()) Realign();
}

void TForm::SetMinClientSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == FMinClientWidth && Height == FMinClientHeight) return;
  FMinClientWidth = Width;
  FMinClientHeight = Height;
  if (FPeer) FPeer->ConstraintsChanged();
  // The current size is set again, so a window below the new minimum grows to it.
  SetClientSize(FClientWidth, FClientHeight);  // enlarged when below the limit
}

void TForm::CreateHandles() {
  // Runs only once. Anchors are recorded from the designed bounds, then layout runs before any
  // peer exists, so each peer is made with its final bounds.
  if (FHandlesCreated) return;
  RecordAnchorsTree();
  FHandlesCreated = true;
  Realign();
  CreatePeer();
  CreatePeersTree();
  for (auto& Timer : FTimers)
    Timer->CreatePeer();
}

void TForm::Show() {
  FShown = true;
  if (FPeer) FPeer->Show();
}

void TForm::Close() {
  // FClosed makes OnClosed run once, whether the program or the user closed the window.
  if (FClosed) return;  // the window is gone already, or going
  FClosed = true;
  if (FPeer) FPeer->Close();
  if (OnClosed) OnClosed();
}

void TForm::NativeClosed() {
  // The window is closing already, so the peer is not asked to close it.
  if (FClosed) return;
  FClosed = true;
  if (OnClosed) OnClosed();
}

TTimer* TForm::AddTimer() {
  FTimers.push_back(std::make_unique<TTimer>(this));
  TTimer* Timer = FTimers.back().get();
  // Before CreateHandles the timer's peer is made with the others there.
  if (FHandlesCreated) Timer->CreatePeer();
  return Timer;
}

namespace {

void CollectTabStops(const TWinControl& Container, std::vector<TControl*>& Out) {
  // Depth first: children sorted by TabOrder with stable order, a container's own stop before its
  // children, and a hidden or disabled container skipped with all it holds.
  std::vector<TControl*> Children;
  for (auto& Child : Container.Controls())
    Children.push_back(Child.get());
  // Controls without a tab order (-1) come after the numbered ones, in creation order.
  auto Key = [](const TControl* C) { return C->TabOrder() < 0 ? INT_MAX : C->TabOrder(); };
  std::stable_sort(Children.begin(), Children.end(),
                   [&](const TControl* A, const TControl* B) { return Key(A) < Key(B); });
  for (TControl* C : Children) {
    if (!C->Visible() || !C->Enabled()) continue;
    if (C->CanFocus()) Out.push_back(C);
    if (auto* W = dynamic_cast<TWinControl*>(C)) CollectTabStops(*W, Out);
  }
}

}  // namespace

std::vector<TControl*> TForm::TabOrderList() const {
  std::vector<TControl*> List;
  CollectTabStops(*this, List);
  return List;
}

void TForm::SetActiveControl(TControl* Control) {
  // Null clears the focus; a control of another form, or one that cannot take focus or is
  // unreachable, is refused.
  if (Control && (Control->Form() != this || !Control->CanFocus() || !Control->Reachable())) return;
  if (Control == FActiveControl) return;
  FActiveControl = Control;
  if (Control && Control->FPeer) Control->FPeer->FocusChanged();
}

void TForm::SelectNext(bool Forward) {
  const std::vector<TControl*> List = TabOrderList();
  if (List.empty()) return;
  const int N = static_cast<int>(List.size());
  const auto It = std::find(List.begin(), List.end(), FActiveControl);
  int Next;
  // When the active control is not in the list (none, or hidden since), forward starts at the
  // first and backward at the last.
  if (It == List.end()) {
    Next = Forward ? 0 : N - 1;
  } else {
    const int I = static_cast<int>(It - List.begin());
    // Wraps around: with four stops, backward from 0 gives 3.
    Next = Forward ? (I + 1) % N : (I + N - 1) % N;
  }
  SetActiveControl(List[Next]);
}

void TForm::DoCreate() {
  // OnCreate runs once, however often DoCreate is called.
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(*this);
}

void TForm::DoDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (OnDestroy) OnDestroy(*this);
}

void TFormDeleter::operator()(TForm* Form) const {
  if (!Form) return;
  // OnDestroy runs before delete, while the form and all its controls still exist.
  Form->DoDestroy();
  delete Form;
}
