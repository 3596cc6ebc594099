// The Qt peers of the shared controls (see QtBackend.h for the mapping). Internal to the Qt
// backend: the application and the tests reach widgets through QtWidgetOf.
//
// A peer owns its widget. Child widgets are also children of their parent's widget, so Qt
// would delete them with it; every peer therefore holds its widget through a QPointer and
// deletes it only while it still exists. The shared layer destroys children (and their peers)
// before their parent, so in practice each peer deletes its own widget.
//
// Echo loops: a peer that shows a change of the shared layer sets FSyncing while it changes its
// widget, and ignores the widget's signals meanwhile; a change that the user made is reported
// to the shared layer, whose notification back to the peer then finds the widget already
// showing it.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/Backend.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Calls a function for every event that reaches the watched object; the function's result
// says whether the event was consumed.
class TQtEventHook : public QObject {
 public:
  using THandler = std::function<bool(QEvent& Event)>;
  TQtEventHook(QObject* Watched, THandler Handler);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  THandler FHandler;
};

class TQtPeer : public TControlPeer {
 public:
  TQtPeer(TControl& Control, QWidget* Widget);
  ~TQtPeer() override;

  QWidget* Widget() const { return FWidget.data(); }
  TControl& Control() const { return FControl; }

  void BoundsChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void FocusChanged() override;
  void AccessibilityChanged() override;

 protected:
  // Reads the control's state into the widget; called once by the backend after construction,
  // when the derived peer is complete.
  virtual void Init();
  friend class TQtBackend;

  TControl& FControl;
  QPointer<QWidget> FWidget;
  bool FSyncing = false;

 private:
  // Focus taken and keys going down in the widget: reported to the shared layer.
  std::unique_ptr<TQtEventHook> FInputHook;
};

// The form's window: a top-level widget whose client area is the form's client area.
class TQtFormWidget : public QWidget {
 public:
  std::function<void(int Width, int Height)> OnResize;
  std::function<void()> OnClose;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
};

class TQtFormPeer : public TQtPeer {
 public:
  explicit TQtFormPeer(TForm& Form);
  void BoundsChanged() override;
  void VisibleChanged() override;
  void CaptionChanged() override;
  void Show() override;
  void Close() override;
  void ConstraintsChanged() override;  // the window's minimum size
  // Sets the native keyboard order from the form's tab order list.
  void ApplyTabOrder();

 protected:
  void Init() override;

 private:
  TForm& Form() const;
  void UserResized(int Width, int Height);
  void WindowClosing();
  // Moves the window to the form's position, or as near to it as keeps the whole window on the
  // work area of the screen there (a scale factor shrinks the screen in design units).
  void PlaceOnScreen();
  QPoint FPlacedAt{-1, -1};  // the form's position the window was last placed for
  bool FShownBefore = false;
  bool FClosing = false;
};

class TQtPanelPeer : public TQtPeer {
 public:
  explicit TQtPanelPeer(TControl& Control);
};

// The splitter's bar: reports presses, drags and releases of the left button.
class TQtSplitterWidget : public QWidget {
 public:
  std::function<void(QPoint Global)> OnPress;
  std::function<void(QPoint Global)> OnDrag;
  std::function<void()> OnRelease;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

// Reports the mouse on the bar to the shared layer, which tracks the drag.
class TQtSplitterPeer : public TQtPeer {
 public:
  explicit TQtSplitterPeer(TSplitter& Splitter);
  void BoundsChanged() override;
};

class TQtLabelPeer : public TQtPeer {
 public:
  explicit TQtLabelPeer(TLabel& Label);
  void CaptionChanged() override;

 protected:
  void Init() override;

 private:
  QLabel* Label() const;
};

class TQtButtonPeer : public TQtPeer {
 public:
  explicit TQtButtonPeer(TButton& Button);
  void CaptionChanged() override;

 protected:
  void Init() override;
};

// With AcceptFiles, drops that carry local files go to the shared layer; other drops (text) are
// the edit's own.
class TQtMemoPeer : public TQtPeer {
 public:
  explicit TQtMemoPeer(TMemo& Memo);
  ~TQtMemoPeer() override;
  void CaptionChanged() override;

 protected:
  void Init() override;

 private:
  QPlainTextEdit* Edit() const;
  void UserEdited();
  std::unique_ptr<TQtEventHook> FDropHook;
};

// A drag over a widget, or the drop, that carries local files (text/uri-list) and offers to copy
// or link them: accepted as a copy (else a link; never a move, which tells the source to delete
// what it dropped), and on the drop the paths go to Drop. False, and the event untouched, for
// any other event or drag.
bool FileDropEvent(QEvent& Event, const std::function<void(const std::vector<std::string>&)>& Drop);

// With AcceptFiles, takes text/uri-list drops on its viewport.
class TQtListBoxPeer : public TQtPeer {
 public:
  explicit TQtListBoxPeer(TListBox& ListBox);
  ~TQtListBoxPeer() override;
  void ItemsChanged() override;
  void ItemIndexChanged() override;

 protected:
  void Init() override;

 private:
  TListBox& ListBox() const;
  QListWidget* List() const;
  void UserSelected();
  bool DropEvent(QEvent& Event);  // a drag over the viewport, or the drop
  std::unique_ptr<TQtEventHook> FDropHook;
};

class TQtProgressBarPeer : public TQtPeer {
 public:
  explicit TQtProgressBarPeer(TProgressBar& Bar);
  void PositionChanged() override;

 protected:
  void Init() override;
};

class TQtTimerPeer : public TTimerPeer {
 public:
  explicit TQtTimerPeer(TTimer& Timer);
  void Changed() override;
  QTimer& NativeTimer() { return FTimer; }

 private:
  TTimer& FOwner;
  QTimer FTimer;
};

// The widget of a control's parent, or null for a form (the parent widget a peer's widget is
// made in).
QWidget* QtParentWidgetOf(const TControl& Control);

// The design font ("MS Sans Serif") does not exist here: the platform's UI font at the design's
// pixel height fits the 96-dpi layout (labels 13 and buttons 17 pixels high).
QFont QtUiFont(const TFont& Design);

// Key codes and modifier state as the shared layer expects them (Windows virtual keys).
uint16_t VirtualKeyOf(int QtKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
