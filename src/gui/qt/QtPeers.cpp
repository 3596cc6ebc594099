// The Qt peers of the shared controls but the list view (QtListViewPeer.cpp): the widget base
// every peer shares, the form, the simple controls, dropped files and the timer.

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "gui/qt/QtBackend.h"
#include "gui/qt/QtPeers.h"
#include "platform/QtText.h"
#include "platform/posixFileUri.h"

namespace {

// The memo's lines are separated by CR LF in the shared layer; Qt's documents use LF on the way
// in and a paragraph separator (U+2029) between blocks of their raw text.
QString MemoTextToQt(const std::string& Text) {
  QString Result = ToQString(Text);
  Result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return Result;
}

std::string MemoTextFromQt(const QPlainTextEdit& Edit) {
  // toRawText, not toPlainText: the latter turns non-breaking spaces into plain ones, which
  // would change a name the user typed.
  QString Text = Edit.document()->toRawText();
  Text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
  return FromQString(Text);
}

}  // namespace

QWidget* QtParentWidgetOf(const TControl& Control) {
  return Control.Parent() ? QtWidgetOf(*Control.Parent()) : nullptr;
}

QFont QtUiFont(const TFont& Design) {
  QFont Font = QApplication::font();
  Font.setPixelSize(std::max(1, std::abs(Design.Height)));
  return Font;
}

uint16_t VirtualKeyOf(int QtKey) {
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
    return static_cast<uint16_t>('A' + QtKey - Qt::Key_A);
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
    return static_cast<uint16_t>('0' + QtKey - Qt::Key_0);
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
    return static_cast<uint16_t>(0x70 + QtKey - Qt::Key_F1);
  switch (QtKey) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vkReturn;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return vkEscape;
    case Qt::Key_Space:
      return vkSpace;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return vkDelete;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    default:
      return 0;
  }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState Shift = 0;
  if (Modifiers & Qt::ShiftModifier) Shift |= ssShift;
  if (Modifiers & Qt::ControlModifier) Shift |= ssCtrl;
  if (Modifiers & Qt::AltModifier) Shift |= ssAlt;
  if (Buttons & Qt::LeftButton) Shift |= ssLeft;
  if (Buttons & Qt::RightButton) Shift |= ssRight;
  if (Buttons & Qt::MiddleButton) Shift |= ssMiddle;
  return Shift;
}

// ---------------------------------------------------------------------------------------------
// TQtEventHook

TQtEventHook::TQtEventHook(QObject* Watched, THandler Handler) : FHandler(std::move(Handler)) {
  Watched->installEventFilter(this);
}

bool TQtEventHook::eventFilter(QObject* Watched, QEvent* Event) {
  (void)Watched;
  return FHandler(*Event);
}

// ---------------------------------------------------------------------------------------------
// TQtPeer

TQtPeer::TQtPeer(TControl& Control, QWidget* Widget) : FControl(Control), FWidget(Widget) {}

TQtPeer::~TQtPeer() {
  if (FWidget && FInputHook) FWidget->removeEventFilter(FInputHook.get());
  delete FWidget.data();
}

void TQtPeer::Init() {
  QWidget* W = Widget();
  FInputHook = std::make_unique<TQtEventHook>(W, [this, W](QEvent& Event) {
    if (Event.type() == QEvent::FocusIn) {
      // The user moved the focus: the shared layer keeps the form's active control.
      if (!FSyncing) FControl.NativeFocus();
      return false;
    }
    if (Event.type() != QEvent::KeyPress) return false;
    // Only where the key arrived: a key that the focused widget ignored travels on to its
    // parents, whose controls must not see it again.
    QWidget* Focus = QApplication::focusWidget();
    if (Focus ? Focus != W : !W->isWindow()) return false;
    auto& Key = static_cast<QKeyEvent&>(Event);
    const uint16_t Code = VirtualKeyOf(Key.key());
    if (!Code || !FControl.NativeKeyDown(
                     Code, ShiftStateOf(Key.modifiers(), QGuiApplication::mouseButtons())))
      return false;
    Key.accept();
    return true;
  });
  if (auto* Container = dynamic_cast<TWinControl*>(&FControl)) {
    // Children whose peers were made before this one wait parentless: adopt them.
    for (const auto& Child : Container->Controls()) {
      QWidget* ChildWidget = QtWidgetOf(*Child);
      if (ChildWidget && ChildWidget->parentWidget() != W) {
        ChildWidget->setParent(W);
        ChildWidget->setVisible(Child->Visible());
      }
    }
  }
  W->setAccessibleName(ToQString(FControl.AccessibleName()));
  W->setEnabled(FControl.Enabled());
  BoundsChanged();
  if (W->parentWidget()) W->setVisible(FControl.Visible());
}

void TQtPeer::BoundsChanged() {
  const TRect& R = FControl.Bounds();
  Widget()->setGeometry(R.Left, R.Top, R.Width, R.Height);
}

void TQtPeer::VisibleChanged() {
  if (Widget()->parentWidget()) Widget()->setVisible(FControl.Visible());
}

void TQtPeer::EnabledChanged() {
  Widget()->setEnabled(FControl.Enabled());
}

void TQtPeer::FocusChanged() {
  if (FSyncing || Widget()->hasFocus()) return;
  FSyncing = true;
  Widget()->setFocus(Qt::OtherFocusReason);
  FSyncing = false;
}

void TQtPeer::AccessibilityChanged() {
  Widget()->setAccessibleName(ToQString(FControl.AccessibleName()));
}

// ---------------------------------------------------------------------------------------------
// Form

void TQtFormWidget::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (OnResize) OnResize(width(), height());
}

void TQtFormWidget::closeEvent(QCloseEvent* Event) {
  // Closing is always allowed.
  Event->accept();
  if (OnClose) OnClose();
}

TQtFormPeer::TQtFormPeer(TForm& Form) : TQtPeer(Form, new TQtFormWidget) {
  auto* W = static_cast<TQtFormWidget*>(Widget());
  W->OnResize = [this](int Width, int Height) { UserResized(Width, Height); };
  W->OnClose = [this] { WindowClosing(); };
}

TForm& TQtFormPeer::Form() const {
  return static_cast<TForm&>(FControl);
}

void TQtFormPeer::Init() {
  QWidget* W = Widget();
  W->setFont(QtUiFont(Form().Font));
  QPalette Palette = W->palette();
  if (Form().Color != 0) {
    const uint32_t C = Form().Color;  // 0x00BBGGRR
    Palette.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
  } else {
    Palette.setColor(QPalette::Window, Palette.color(QPalette::Button));
  }
  W->setPalette(Palette);
  W->setAutoFillBackground(true);
  W->setWindowTitle(ToQString(Form().Caption()));
  ConstraintsChanged();
  TQtPeer::Init();
}

void TQtFormPeer::ConstraintsChanged() {
  // The widget is the client area, and Qt's units are design units.
  Widget()->setMinimumSize(Form().MinClientWidth(), Form().MinClientHeight());
}

void TQtFormPeer::BoundsChanged() {
  QWidget* W = Widget();
  FSyncing = true;
  W->resize(Form().ClientWidth(), Form().ClientHeight());
  // A move by the program; the user's own moves of the window stay as they are.
  if (QPoint(Form().Left(), Form().Top()) != FPlacedAt) PlaceOnScreen();
  FSyncing = false;
}

void TQtFormPeer::PlaceOnScreen() {
  QWidget* W = Widget();
  const QPoint At(Form().Left(), Form().Top());
  FPlacedAt = At;
  QScreen* Screen = QGuiApplication::screenAt(At);
  if (!Screen) Screen = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
  if (!Screen) {
    W->move(At);
    return;
  }
  // The frame is known once the window is shown; before that the design frame stands for it.
  QMargins Frame(TForm::FrameWidth / 2, TForm::FrameHeight - TForm::FrameWidth / 2,
                 TForm::FrameWidth / 2, TForm::FrameWidth / 2);
  if (W->windowHandle() && W->isVisible()) Frame = W->windowHandle()->frameMargins();
  const QRect Work = Screen->availableGeometry();
  const TRect Outer{At.x(), At.y(), W->width() + Frame.left() + Frame.right(),
                    W->height() + Frame.top() + Frame.bottom()};
  const TRect Placed = KeepOnScreen(Outer, TRect{Work.x(), Work.y(), Work.width(), Work.height()});
  // move() places the frame's top left corner, as Bounds' Left and Top are the outer rectangle.
  W->move(Placed.Left, Placed.Top);
}

void TQtFormPeer::VisibleChanged() {
  if (Form().Visible())
    Show();
  else
    Widget()->hide();
}

void TQtFormPeer::CaptionChanged() {
  Widget()->setWindowTitle(ToQString(Form().Caption()));
}

void TQtFormPeer::ApplyTabOrder() {
  QWidget* Previous = nullptr;
  for (TControl* Control : Form().TabOrderList()) {
    QWidget* W = QtWidgetOf(*Control);
    if (!W) continue;
    if (Previous) QWidget::setTabOrder(Previous, W);
    Previous = W;
  }
}

void TQtFormPeer::Show() {
  QWidget* W = Widget();
  ApplyTabOrder();
  // Focus goes to the active control, or else to the first control in keyboard order; set
  // before showing, it is given when the window becomes active.
  TControl* Target = Form().ActiveControl();
  if (!Target) {
    const auto Order = Form().TabOrderList();
    if (!Order.empty()) Target = Order.front();
  }
  if (QWidget* TargetWidget = Target ? QtWidgetOf(*Target) : nullptr)
    TargetWidget->setFocus(Qt::OtherFocusReason);
  W->show();
  // The frame is known now: the window keeps to the screen with it. Shown again later, it stays
  // where the user left it.
  if (!FShownBefore) PlaceOnScreen();
  FShownBefore = true;
  W->activateWindow();
}

void TQtFormPeer::Close() {
  if (FClosing) return;  // the window is closing already and reported it
  Widget()->close();
}

void TQtFormPeer::UserResized(int Width, int Height) {
  if (FSyncing || (Width == Form().ClientWidth() && Height == Form().ClientHeight())) return;
  Form().NativeResize(Width, Height);
}

void TQtFormPeer::WindowClosing() {
  if (FClosing) return;
  FClosing = true;
  Form().NativeClosed();
  FClosing = false;
}

// ---------------------------------------------------------------------------------------------
// Panel

TQtPanelPeer::TQtPanelPeer(TControl& Control)
    : TQtPeer(Control, new QWidget(QtParentWidgetOf(Control))) {
  Widget()->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------------------------------------
// Splitter

void TQtSplitterWidget::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && OnPress) OnPress(Event->globalPosition().toPoint());
  Event->accept();
}

void TQtSplitterWidget::mouseMoveEvent(QMouseEvent* Event) {
  if ((Event->buttons() & Qt::LeftButton) && OnDrag) OnDrag(Event->globalPosition().toPoint());
  Event->accept();
}

void TQtSplitterWidget::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && OnRelease) OnRelease();
  Event->accept();
}

TQtSplitterPeer::TQtSplitterPeer(TSplitter& Splitter) : TQtPeer(Splitter, new TQtSplitterWidget) {
  auto* W = static_cast<TQtSplitterWidget*>(Widget());
  W->setParent(QtParentWidgetOf(Splitter));
  W->setFocusPolicy(Qt::NoFocus);
  // Qt's pixels are design units already: the pointer goes to the layer as it comes.
  W->OnPress = [&Splitter](QPoint Global) { Splitter.NativeDragStart(Global.x(), Global.y()); };
  W->OnDrag = [&Splitter](QPoint Global) { Splitter.NativeDragMove(Global.x(), Global.y()); };
  W->OnRelease = [&Splitter] { Splitter.NativeDragEnd(); };
}

void TQtSplitterPeer::BoundsChanged() {
  TQtPeer::BoundsChanged();
  Widget()->setCursor(static_cast<TSplitter&>(FControl).Vertical() ? Qt::SizeHorCursor
                                                                   : Qt::SizeVerCursor);
}

// ---------------------------------------------------------------------------------------------
// Label

TQtLabelPeer::TQtLabelPeer(TLabel& Label) : TQtPeer(Label, new QLabel(QtParentWidgetOf(Label))) {
  QLabel* L = this->Label();
  L->setFocusPolicy(Qt::NoFocus);
  L->setTextFormat(Qt::PlainText);
  L->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L->setMargin(0);
  L->setIndent(0);
  L->setWordWrap(false);
}

QLabel* TQtLabelPeer::Label() const {
  return static_cast<QLabel*>(Widget());
}

void TQtLabelPeer::Init() {
  Label()->setText(ToQString(FControl.Caption()));
  TQtPeer::Init();
}

// An auto-sized label's width comes from TQtBackend::TextWidth, in the font the label shows.
void TQtLabelPeer::CaptionChanged() {
  Label()->setText(ToQString(FControl.Caption()));
}

// ---------------------------------------------------------------------------------------------
// Button

TQtButtonPeer::TQtButtonPeer(TButton& Button)
    : TQtPeer(Button, new QPushButton(QtParentWidgetOf(Button))) {
  auto* B = static_cast<QPushButton*>(Widget());
  B->setFocusPolicy(Qt::StrongFocus);
  B->setAutoDefault(false);
  QObject::connect(B, &QPushButton::clicked, B, [&Button] { Button.Click(); });
}

void TQtButtonPeer::Init() {
  static_cast<QPushButton*>(Widget())->setText(ToQString(FControl.Caption()));
  TQtPeer::Init();
}

void TQtButtonPeer::CaptionChanged() {
  static_cast<QPushButton*>(Widget())->setText(ToQString(FControl.Caption()));
}

// ---------------------------------------------------------------------------------------------
// Memo

TQtMemoPeer::TQtMemoPeer(TMemo& Memo) : TQtPeer(Memo, new QPlainTextEdit(QtParentWidgetOf(Memo))) {
  QPlainTextEdit* E = Edit();
  E->setFocusPolicy(Qt::StrongFocus);
  E->setTabChangesFocus(true);  // Tab moves through the keyboard order, as in the other controls
  QObject::connect(E, &QPlainTextEdit::textChanged, E, [this] { UserEdited(); });
}

TQtMemoPeer::~TQtMemoPeer() {
  if (FWidget && FDropHook) Edit()->viewport()->removeEventFilter(FDropHook.get());
}

QPlainTextEdit* TQtMemoPeer::Edit() const {
  return static_cast<QPlainTextEdit*>(Widget());
}

void TQtMemoPeer::Init() {
  CaptionChanged();
  if (static_cast<TMemo&>(FControl).AcceptFiles) {
    FDropHook = std::make_unique<TQtEventHook>(Edit()->viewport(), [this](QEvent& Event) {
      return FileDropEvent(Event, [this](const std::vector<std::string>& Paths) {
        static_cast<TMemo&>(FControl).NativeDropFiles(Paths);
      });
    });
  }
  TQtPeer::Init();
}

void TQtMemoPeer::CaptionChanged() {
  const std::string& Text = FControl.Caption();
  if (MemoTextFromQt(*Edit()) == Text) return;  // an echo of the user's own edit
  FSyncing = true;
  Edit()->setPlainText(MemoTextToQt(Text));
  FSyncing = false;
}

void TQtMemoPeer::UserEdited() {
  if (FSyncing) return;
  FSyncing = true;
  static_cast<TMemo&>(FControl).NativeTextChanged(MemoTextFromQt(*Edit()));
  FSyncing = false;
}

// ---------------------------------------------------------------------------------------------
// List box

TQtListBoxPeer::TQtListBoxPeer(TListBox& ListBox)
    : TQtPeer(ListBox, new QListWidget(QtParentWidgetOf(ListBox))) {
  QListWidget* L = List();
  L->setFocusPolicy(Qt::StrongFocus);
  L->setSelectionMode(QAbstractItemView::SingleSelection);
  L->setEditTriggers(QAbstractItemView::NoEditTriggers);
  L->setUniformItemSizes(true);
  QObject::connect(L, &QListWidget::itemSelectionChanged, L, [this] { UserSelected(); });
}

TQtListBoxPeer::~TQtListBoxPeer() {
  if (FWidget && FDropHook) List()->viewport()->removeEventFilter(FDropHook.get());
}

TListBox& TQtListBoxPeer::ListBox() const {
  return static_cast<TListBox&>(FControl);
}
QListWidget* TQtListBoxPeer::List() const {
  return static_cast<QListWidget*>(Widget());
}

void TQtListBoxPeer::Init() {
  ItemsChanged();
  if (ListBox().AcceptFiles) {
    // The drag arrives at the viewport; the hook answers it before the view, whose own drop
    // handling knows only its model's items.
    QWidget* Viewport = List()->viewport();
    Viewport->setAcceptDrops(true);
    FDropHook = std::make_unique<TQtEventHook>(Viewport,
                                               [this](QEvent& Event) { return DropEvent(Event); });
  }
  TQtPeer::Init();
}

namespace {

// The action a drop on the folder list performs: a copy, or else a link; never a move, which
// tells the source to delete what it dropped.
std::optional<Qt::DropAction> AcceptedAction(Qt::DropActions Possible) {
  if (Possible & Qt::CopyAction) return Qt::CopyAction;
  if (Possible & Qt::LinkAction) return Qt::LinkAction;
  return std::nullopt;
}

std::vector<std::string> DroppedPaths(const QMimeData* Mime) {
  if (!Mime || !Mime->hasFormat(QStringLiteral("text/uri-list"))) return {};
  const QByteArray List = Mime->data(QStringLiteral("text/uri-list"));
  return LocalPathsOfUriList(
      std::string_view(List.constData(), static_cast<std::size_t>(List.size())));
}

}  // namespace

bool FileDropEvent(QEvent& Event,
                   const std::function<void(const std::vector<std::string>&)>& Drop) {
  switch (Event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto& Drag = static_cast<QDropEvent&>(Event);
      const std::optional<Qt::DropAction> Action = AcceptedAction(Drag.possibleActions());
      std::vector<std::string> Paths;
      if (Action) Paths = DroppedPaths(Drag.mimeData());
      if (Paths.empty()) return false;
      Drag.setDropAction(*Action);
      Drag.accept();
      if (Event.type() == QEvent::Drop) Drop(Paths);
      return true;
    }
    default:
      return false;
  }
}

bool TQtListBoxPeer::DropEvent(QEvent& Event) {
  const bool Files = FileDropEvent(
      Event, [this](const std::vector<std::string>& Paths) { ListBox().NativeDropFiles(Paths); });
  if (Files) return true;
  // Anything else is refused: the list's own drop handling knows only its model's items.
  switch (Event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      static_cast<QDropEvent&>(Event).ignore();
      return true;
    case QEvent::DragLeave:
      return true;
    default:
      return false;
  }
}

void TQtListBoxPeer::ItemsChanged() {
  QListWidget* L = List();
  FSyncing = true;
  L->clear();
  const QFontMetrics Metrics = L->fontMetrics();
  for (const std::string& Text : ListBox().Items()) {
    auto* Item = new QListWidgetItem(ToQString(Text), L);
    Item->setSizeHint(QSize(Metrics.horizontalAdvance(Item->text()) + 4, ListBox().ItemHeight));
  }
  FSyncing = false;
  ItemIndexChanged();
}

void TQtListBoxPeer::ItemIndexChanged() {
  QListWidget* L = List();
  const int Index = ListBox().ItemIndex();
  const QList<QListWidgetItem*> Shown = L->selectedItems();
  const int ShownIndex = Shown.isEmpty() ? -1 : L->row(Shown.front());
  if (Index == ShownIndex) return;
  FSyncing = true;
  if (Index < 0 || Index >= L->count()) {
    L->clearSelection();
  } else {
    L->setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
  }
  FSyncing = false;
}

void TQtListBoxPeer::UserSelected() {
  if (FSyncing) return;
  const QList<QListWidgetItem*> Shown = List()->selectedItems();
  ListBox().NativeSelect(Shown.isEmpty() ? -1 : List()->row(Shown.front()));
}

// ---------------------------------------------------------------------------------------------
// Progress bar

TQtProgressBarPeer::TQtProgressBarPeer(TProgressBar& Bar)
    : TQtPeer(Bar, new QProgressBar(QtParentWidgetOf(Bar))) {
  auto* P = static_cast<QProgressBar*>(Widget());
  P->setFocusPolicy(Qt::NoFocus);
  P->setTextVisible(false);
}

void TQtProgressBarPeer::Init() {
  PositionChanged();
  TQtPeer::Init();
}

void TQtProgressBarPeer::PositionChanged() {
  auto& Bar = static_cast<TProgressBar&>(FControl);
  auto* P = static_cast<QProgressBar*>(Widget());
  P->setRange(Bar.Min(), Bar.Max());
  P->setValue(Bar.Position());
}

// ---------------------------------------------------------------------------------------------
// Timer

TQtTimerPeer::TQtTimerPeer(TTimer& Timer) : FOwner(Timer) {
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { FOwner.NativeTimer(); });
  Changed();
}

void TQtTimerPeer::Changed() {
  if (FOwner.Enabled() && FOwner.Interval() > 0) {
    if (!FTimer.isActive() || FTimer.interval() != FOwner.Interval())
      FTimer.start(FOwner.Interval());
  } else {
    FTimer.stop();
  }
}
