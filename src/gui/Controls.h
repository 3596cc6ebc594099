// Our small GUI class library: the controls the main window uses, with their properties and
// events, layout by Align and Anchors, keyboard order (the list view is in ListView.h).
// Everything that decides behaviour (layout, row order, selection, sorting, focus order) lives
// here, in the shared layer, so that every backend behaves alike. A backend (see
// Backend.h: headless, Qt, Win32) only makes native widgets, places them, shows the state of the
// shared controls and reports native events back through the TControl::Native* entry points.
//
// Threads: the main thread only. Text: narrow strings (see platform/Text.h).
// Geometry: pixels at 96 dpi (design units). A backend scales them for its screen.
//
// Layout. A form is "loading" from its construction until CreateHandles: bounds, Align and
// Anchors are only recorded then, so a window can be built in any order from its design
// rectangles. CreateHandles takes every control's anchor distances from those rectangles and
// lays the whole tree out; from then on every change of bounds, Align, visibility or client size
// lays the affected container out at once. A container places its aligned children in order:
// first alTop, then alBottom, alLeft and alRight, each taking its edge from the area that is
// left, then alClient filling the rest. Among children with the same Align the one nearer its
// edge goes first (by Top for alTop, by bottom edge for alBottom, and so on); on a tie the
// control whose change caused the layout goes first (a panel shown again takes back its edge),
// then creation order. Unaligned children follow their Anchors: anchored left and right they
// stretch with the container's width, right only they keep their distance to the right edge, and
// the same for top and bottom. The distances are recorded whenever the program sets the bounds or
// the anchors (a negative distance, a control overhanging its container, is kept as well).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"

class TControl;
class TWinControl;
class TForm;
class TTimer;
class TControlPeer;
class TTimerPeer;
class TBackend;
struct TFont;

// The sender of an event: the control or timer that raised it.
class TComponent {
 public:
  virtual ~TComponent() = default;
  std::string Name;  // for tests and diagnostics
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TAnchors = uint8_t;
inline constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;

// Modifier keys and mouse buttons held during an event.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

// Virtual-key codes the window looks at (the values of the Windows virtual keys). Named apart
// from <windows.h>'s VK_ macros so that Win32 sources can include both. A letter's code is its
// capital ASCII letter ('C').
inline constexpr uint16_t vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkInsert = 45,
                          vkDelete = 46, vkApps = 0x5D, vkF10 = 0x79;

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TRect&) const = default;
};

using TNotifyEvent = std::function<void(TComponent& Sender)>;
// A key event's handler sets Key to 0 when it has acted on the key (the control then does not).
using TKeyEvent = std::function<void(TComponent& Sender, uint16_t& Key, TShiftState Shift)>;
using TMouseMoveEvent = std::function<void(TComponent& Sender, TShiftState Shift, int X, int Y)>;

// ---------------------------------------------------------------------------------------------
// Controls

class TControl : public TComponent {
 public:
  explicit TControl(TWinControl* Parent);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TWinControl* Parent() const { return FParent; }
  TForm* Form() const;  // the form this control belongs to, or itself

  // Bounds in the parent's client area, design units. Align and Anchors move them on layout.
  const TRect& Bounds() const { return FBounds; }
  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width; }
  int Height() const { return FBounds.Height; }
  void SetBounds(int Left, int Top, int Width, int Height);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }  // akLeft | akTop by default
  void SetAnchors(TAnchors Value);

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  // The caption or text the control shows (label, button, form caption, memo text).
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  // Keyboard order within the parent: the control's position among its siblings that take
  // focus; -1 (the default) for controls that never take focus.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value);
  virtual bool CanFocus() const { return false; }
  bool Focused() const;
  // The user can reach the control: it and every container above it are visible and enabled.
  bool Reachable() const;
  void SetFocus();

  // The name given to assistive technology (screen readers, UI automation).
  const std::string& AccessibleName() const { return FAccessibleName; }
  void SetAccessibleName(const std::string& Value);

  TControlPeer* Peer() const { return FPeer.get(); }

  // Entry points for backends (and the headless test driver): what the user did natively.
  // A key went down (or repeats) while the control has the focus. The form sees it first when
  // its KeyPreview is on, then the control (KeyDown). True when one of them acted on the key:
  // the native widget must then not act on it as well.
  bool NativeKeyDown(uint16_t Key, TShiftState Shift);
  virtual void NativeKeyUp(uint16_t Key, TShiftState Shift);
  virtual void NativeMouseMove(TShiftState Shift, int X, int Y);
  // The native widget took the keyboard focus: the control becomes the form's active control
  // (its peer is not told; it knows).
  void NativeFocus();

 protected:
  friend class TWinControl;
  friend class TForm;
  virtual void CreatePeer();  // asks the backend for this control's native peer (MakePeer)
  // The backend's peer for this control's class: one TBackend factory per control class, so a
  // backend that lacks one does not build.
  virtual std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) = 0;
  void SetBoundsFromLayout(const TRect& R);
  // Lets a control correct bounds the program sets (a label with AutoSize takes its width from
  // its caption).
  virtual void AdjustBounds(TRect& R) { (void)R; }
  virtual void CaptionUpdated() {}  // after Caption() changed
  // The control's own handling of a key going down; sets Key to 0 when it acted on it.
  virtual void KeyDown(uint16_t& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  // False while the control's form is loading (see the layout notes above).
  bool LayoutActive() const;
  void RecordAnchors();
  // Lays out what a change of this control affects: its container, or itself when it has none.
  void RelayoutAround();

  TWinControl* FParent;
  TRect FBounds;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors = akLeft | akTop;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FCaption;
  int FTabOrder = -1;
  std::string FAccessibleName;
  std::unique_ptr<TControlPeer> FPeer;
  // Distances kept by the anchors: set from the bounds and the parent's client size whenever the
  // bounds are set by the program (not by layout).
  int FAnchorRight = 0, FAnchorBottom = 0;
};

// A control that holds other controls and lays them out.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TWinControl* Parent);
  ~TWinControl() override;

  // Creates a child control owned by this one. Children are freed with their parent.
  template <class TChild, class... TArgs>
  TChild* Add(TArgs&&... Args) {
    auto Child = std::make_unique<TChild>(this, std::forward<TArgs>(Args)...);
    TChild* Raw = Child.get();
    AdoptChild(std::move(Child));
    return Raw;
  }
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return FControls; }

  // Client area size, design units.
  int ClientWidth() const;
  int ClientHeight() const;
  // Lays out the children by Align and Anchors (see the layout notes above), then their
  // children. Also usable while loading: it then uses the distances recorded so far.
  void Realign();

 protected:
  friend class TControl;  // a form's client size follows its outer bounds
  void AdoptChild(std::unique_ptr<TControl> Child);
  // Realign, with Changed (a child, or null) first among children that tie for an edge.
  void RealignFor(TControl* Changed);
  void AlignControls(TControl* Changed);
  void RecordAnchorsTree();
  void CreatePeersTree();
  std::vector<std::unique_ptr<TControl>> FControls;
  // A client size of its own (a form's, inside its frame); -1: the bounds' size.
  int FClientWidth = -1, FClientHeight = -1;
};

class TPanel : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;
};

// A bar between two aligned controls; dragging it resizes the control on its aligned side
// (the one it sits next to in the direction of its Align).
class TSplitter : public TControl {
 public:
  using TControl::TControl;
  // Neither the resized control nor the area left for the container's alClient control gets
  // smaller than this by a drag.
  int MinSize = 30;
  TNotifyEvent OnMoved;  // a drag changed the resized control's size
  // Drags the bar by Delta design units (right or down positive), as the user would.
  void DragBy(int Delta);
  TControl* ResizedControl() const;
  // True for a bar between left and right neighbours (alLeft or alRight, or taller than wide
  // when unaligned): it moves sideways and shows the horizontal resize cursor.
  bool Vertical() const;

  // Backend entry points: the left button went down on the bar, the pointer moved with it held,
  // the button went up (or the capture was lost). X and Y are the pointer in screen coordinates
  // in design units; only their differences count. The bar follows the pointer as far as
  // MinSize lets it; a clamped drag does not drift.
  void NativeDragStart(int X, int Y);
  void NativeDragMove(int X, int Y);
  void NativeDragEnd();
  bool Dragging() const { return FDragging; }

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;

 private:
  bool FDragging = false;
  int FPressAt = 0;     // the pointer on the drag's axis when the button went down
  int FBarAtPress = 0;  // the bar's position on that axis then
};

class TLabel : public TControl {
 public:
  explicit TLabel(TWinControl* Parent);
  bool AutoSize = true;  // the width follows the caption (measured with TextWidth)

 protected:
  void AdjustBounds(TRect& R) override;
  void CaptionUpdated() override;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  bool CanFocus() const override { return Visible() && Enabled(); }
  TNotifyEvent OnClick;
  void Click();  // as the user would: raises OnClick

 protected:
  // Enter on a focused button clicks it, as on every dialog (Space is the native widget's).
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;
};

// Files or folders dropped on a control from another program: their paths, in the order the
// source gave them. Only local paths arrive (a backend drops links to other hosts or schemes).
using TDropFilesEvent = std::function<void(TComponent& Sender, const TStringList& Paths)>;

// Multi-line text box. Caption() is its text; lines are separated by CR LF.
class TMemo : public TControl {
 public:
  using TControl::TControl;
  bool CanFocus() const override { return Visible() && Enabled(); }
  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& Value) { SetCaption(Value); }
  void NativeTextChanged(const std::string& Value);  // the user typed
  // Takes files dropped from other programs (OnDropFiles) instead of inserting their names as
  // text, offering to copy or link them, never to move them. Text dragged in is still the
  // widget's to insert. Read when the peer is made.
  bool AcceptFiles = false;
  TDropFilesEvent OnDropFiles;
  void NativeDropFiles(const TStringList& Paths);  // ignored unless AcceptFiles

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;
};

// Single-selection list of strings.
class TListBox : public TControl {
 public:
  using TControl::TControl;
  bool CanFocus() const override { return Visible() && Enabled(); }
  int ItemHeight = 13;
  // Takes files dropped from other programs (OnDropFiles), offering to copy or link them, never
  // to move them. Read when the peer is made.
  bool AcceptFiles = false;
  TDropFilesEvent OnDropFiles;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Item(int Index) const { return FItems.at(Index); }
  const TStringList& Items() const { return FItems; }
  void AddItem(const std::string& Value);
  void DeleteItem(int Index);
  void ClearItems();
  void BeginUpdate();
  void EndUpdate();

  int ItemIndex() const { return FItemIndex; }  // -1: nothing selected
  void SetItemIndex(int Value);                 // out of range: nothing selected
  bool Selected(int Index) const { return Index == FItemIndex && Index >= 0; }

  // Backend entry points: the user selected the entry at Index (-1: none); the user dropped
  // files on the list (ignored unless AcceptFiles).
  void NativeSelect(int Index);
  void NativeDropFiles(const TStringList& Paths);

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;

 private:
  void Changed();
  TStringList FItems;
  int FItemIndex = -1;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};

class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetRange(int Min, int Max);  // a Max below Min is taken as Min; the position is clamped
  void SetPosition(int Value);      // clamped to [Min, Max]
  // Drawn as a continuous bar rather than in blocks. Read when the peer is made.
  bool Smooth = false;

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;

 private:
  int FMin = 0, FMax = 100, FPosition = 0;
};

// A timer that fires on the main thread.
class TTimer : public TComponent {
 public:
  explicit TTimer(TForm* Owner);
  ~TTimer() override;
  TForm* Owner() const { return FOwner; }
  TTimerPeer* Peer() const { return FPeer.get(); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  TNotifyEvent OnTimer;
  void NativeTimer();  // the interval elapsed: raises OnTimer when enabled

 private:
  friend class TForm;
  void CreatePeer();
  TForm* FOwner;
  bool FEnabled = true;
  int FInterval = 1000;
  std::unique_ptr<TTimerPeer> FPeer;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // character height in pixels at 96 dpi
};

// The width of a line of text in design units: the backend's measurement when it gives one
// (TBackend::TextWidth), else an estimate from per-character widths of the design font, scaled
// by the font's height.
int TextWidth(const TFont& Font, const std::string& Text);

// A top-level window. Create forms with CreateForm, which runs OnCreate once every control
// exists; destroying through the returned pointer runs OnDestroy while the controls still exist.
class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;

  // Outer size (frame included) and client size are both design units. Setting the client size
  // lays the children out again, as a resize by the user does. SetBounds sets the position on
  // the screen and the outer size; the client size follows it, FrameWidth and FrameHeight
  // smaller (the design frame: borders and title bar).
  void SetClientSize(int Width, int Height);
  static constexpr int FrameWidth = 8, FrameHeight = 27;
  TFont Font;
  uint32_t Color = 0;  // 0: the system colour of button surfaces

  // The smallest client area the user can size the window to (0: no limit). The client size
  // never goes below it through SetClientSize or NativeResize, and a smaller window is enlarged
  // when the limit is set.
  void SetMinClientSize(int Width, int Height);
  int MinClientWidth() const { return FMinClientWidth; }
  int MinClientHeight() const { return FMinClientHeight; }

  // The form sees every key going down in its controls before they do (OnKeyDown), and can keep
  // a key from them by setting it to 0.
  bool KeyPreview = false;
  TKeyEvent OnKeyDown;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Raised once when the form is closed, by Close or by the user (NativeClosed). The
  // application's run loop ends on it (gui/Application.h).
  std::function<void()> OnClosed;

  // Ends loading: records the anchors from the design rectangles, lays the whole tree out and
  // creates the native peers, parents before children (called by CreateForm after
  // construction). Once only.
  void CreateHandles();
  bool HandlesCreated() const { return FHandlesCreated; }
  void Show();
  bool Shown() const { return FShown; }
  void Close();  // always allowed
  bool Closed() const { return FClosed; }
  // The user closed the window (its peer has let it close): as Close, without telling the peer.
  void NativeClosed();

  TTimer* AddTimer();
  const std::vector<std::unique_ptr<TTimer>>& Timers() const { return FTimers; }
  // Keyboard order over the whole form: the focusable controls in tab order, depth-first.
  std::vector<TControl*> TabOrderList() const;
  TControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TControl* Control);
  void SelectNext(bool Forward = true);  // Tab / Shift+Tab

  // The user resized the window: the client size changes and the children are laid out again.
  // The form's own peer is not told (its window already has that size); the children's are.
  void NativeResize(int ClientWidth, int ClientHeight);

  // Run OnCreate and OnDestroy, each at most once in the form's life.
  void DoCreate();
  void DoDestroy();

 protected:
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;

 private:
  friend class TControl;                          // NativeFocus
  bool SetClientSizeOnly(int Width, int Height);  // true when it changed
  std::vector<std::unique_ptr<TTimer>> FTimers;
  TControl* FActiveControl = nullptr;
  bool FClosed = false;
  bool FDestroyed = false;
  bool FCreated = false;
  bool FHandlesCreated = false;
  bool FShown = false;
  int FMinClientWidth = 0, FMinClientHeight = 0;
};

// Deleting a form this way runs OnDestroy first, while the derived form and every control still
// exist. (The destructor itself cannot: the derived form's members are gone by then.)
struct TFormDeleter {
  void operator()(TForm* Form) const;  // OnDestroy, then delete
};
template <class TFormClass>
using TFormPtr = std::unique_ptr<TFormClass, TFormDeleter>;

template <class TFormClass, class... TArgs>
TFormPtr<TFormClass> CreateForm(TArgs&&... Args) {
  TFormPtr<TFormClass> Form(new TFormClass(std::forward<TArgs>(Args)...));
  Form->CreateHandles();
  Form->DoCreate();
  return Form;
}
