// The conformance driver of the Qt backend: input through QtTest's simulated events on the
// widgets (the offscreen platform has no real input), and the widgets and their models read
// back. The Qt application is made once for the test program, as the program's main does.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "conformance/NativeDriver.h"
#include "gui/Application.h"
#include "gui/qt/QtBackend.h"
#include "gui/qt/QtPeers.h"
#include "platform/posixFileUri.h"

namespace {

// Only Shift, Ctrl and Alt are carried over; any other bits of the shift state are dropped.
Qt::KeyboardModifiers ModifiersOf(TShiftState Keys) {
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  if (Keys & ssShift) Modifiers |= Qt::ShiftModifier;
  if (Keys & ssCtrl) Modifiers |= Qt::ControlModifier;
  if (Keys & ssAlt) Modifiers |= Qt::AltModifier;
  return Modifiers;
}

// The widget that takes the mouse for a control: the viewport of a scroll area.
QWidget* MouseTarget(const TControl& Control) {
  // Scroll areas (the list view, memo and list box among them) receive mouse input on their
  // viewport, not on the outer widget.
  QWidget* W = QtWidgetOf(Control);
  if (auto* Area = qobject_cast<QAbstractScrollArea*>(W)) return Area->viewport();
  return W;
}

// A point of the control's client area in the coordinates of its mouse target. The list
// view's client area is its viewport (as its peer's ItemAt takes it); other scroll areas
// are entered at the same point of the whole widget.
QPoint TargetPoint(const TControl& Control, TDesignPoint At) {
  QWidget* W = QtWidgetOf(Control);
  QWidget* Target = MouseTarget(Control);
  // A list view point is already in viewport coordinates (RowPoint takes it from visualRect) and
  // is passed as it is; other scroll areas map it from the outer widget, so the viewport's frame
  // offset is subtracted.
  if (qobject_cast<QTableView*>(W) || Target == W) return QPoint(At.X, At.Y);
  return Target->mapFrom(W, QPoint(At.X, At.Y));
}

void SendMouse(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
               Qt::MouseButtons Held) {
  // Button is the button that changes, Held the buttons down after the event: a press holds
  // LeftButton, a move holds it with no button changing, and a release holds none.
  QMouseEvent Event(Type, QPointF(At), QPointF(Target->mapToGlobal(At)), Button, Held,
                    Qt::NoModifier);
  QApplication::sendEvent(Target, &Event);
}

class TQtDriver : public TNativeDriver {
 public:
  const char* Name() const override { return "qt"; }

  void Pump(int WaitMs) override {
    // At most WaitMs of event processing, then a short sleep so a WaitUntil loop does not spin the
    // processor while nothing arrives.
    QCoreApplication::processEvents(QEventLoop::AllEvents, WaitMs);
    if (WaitMs > 0) QThread::msleep(1);
  }

  bool ShowAndWait(TForm& Form) override {
    Form.Show();
    QWidget* Window = QtWidgetOf(Form);
    // Exposed first, then active: keys go to QApplication::focusWidget, which is set only while
    // the window is active.
    if (!Window || !QTest::qWaitForWindowExposed(Window)) return false;
    Window->activateWindow();
    return QTest::qWaitForWindowActive(Window);
  }

  void Click(TControl& Control, TDesignPoint At, TShiftState Keys) override {
    QTest::mouseClick(MouseTarget(Control), Qt::LeftButton, ModifiersOf(Keys),
                      TargetPoint(Control, At));
    // Settling after the click lets the layer's handlers run before the test reads any state.
    Settle();
  }

  void DoubleClick(TControl& Control, TDesignPoint At) override {
    QTest::mouseDClick(MouseTarget(Control), Qt::LeftButton, Qt::NoModifier,
                       TargetPoint(Control, At));
    Settle();
  }

  void ClickHeader(TListView& List, int Column) override {
    auto* View = qobject_cast<QTableView*>(QtWidgetOf(List));
    QHeaderView* Header = View->horizontalHeader();
    // The middle of the column's section in header viewport coordinates; sectionViewportPosition
    // already accounts for any horizontal scroll.
    const QPoint At(Header->sectionViewportPosition(Column) + Header->sectionSize(Column) / 2,
                    Header->height() / 2);
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    Settle();
  }

  void PressKey(uint16_t VirtualKey, TShiftState Keys) override {
    Qt::Key Key = Qt::Key_unknown;
    // Qt reports Shift+Tab as Backtab, so that is sent in its place; the Shift modifier still goes
    // along with it.
    if (VirtualKey == vkTab) Key = (Keys & ssShift) ? Qt::Key_Backtab : Qt::Key_Tab;
    if (VirtualKey == vkReturn) Key = Qt::Key_Return;
    if (VirtualKey == vkDelete) Key = Qt::Key_Delete;
    if (VirtualKey == vkEscape) Key = Qt::Key_Escape;
    if (VirtualKey == vkSpace) Key = Qt::Key_Space;
    if (VirtualKey == vkInsert) Key = Qt::Key_Insert;
    if (VirtualKey == vkApps) Key = Qt::Key_Menu;
    if (VirtualKey == vkF10) Key = Qt::Key_F10;
    // Qt's key codes for A to Z are consecutive like the virtual keys, so 'C' maps to Key_A + 2;
    // any key not listed is sent as Key_unknown.
    if (VirtualKey >= 'A' && VirtualKey <= 'Z') Key = Qt::Key(Qt::Key_A + (VirtualKey - 'A'));
    QWidget* Focus = QApplication::focusWidget();
    // With no focused widget nothing is sent, and the events are still settled.
    if (Focus) QTest::keyClick(Focus, Key, ModifiersOf(Keys));
    Settle();
  }

  void TypeText(const std::string& Text) override {
    for (const char Ch : Text) {
      // The focused widget is read again for each character, and typing stops when no widget has
      // the focus.
      QWidget* Focus = QApplication::focusWidget();
      if (!Focus) break;
      if (Ch == '\n')
        QTest::keyClick(Focus, Qt::Key_Return);
      else
        QTest::keyClicks(Focus, QString(QChar(Ch)));
    }
    Settle();
  }

  void DragSplitter(TSplitter& Splitter, int Delta) override {
    QWidget* Bar = QtWidgetOf(Splitter);
    // The grab point is (2,2) inside the bar, and the offsets are added in screen coordinates and
    // mapped back at each event, so as the bar follows the drag every point stays relative to
    // where the press began.
    const QPoint Origin = Bar->mapToGlobal(QPoint(2, 2));
    const QPoint Move = Splitter.Vertical() ? QPoint(Delta, 0) : QPoint(0, Delta);
    auto At = [&](QPoint Offset) { return Bar->mapFromGlobal(Origin + Offset); };
    SendMouse(Bar, QEvent::MouseButtonPress, At({0, 0}), Qt::LeftButton, Qt::LeftButton);
    // Two moves, half-way and then the whole way: a Delta of 40 moves by 20 and then by 40 before
    // the release.
    SendMouse(Bar, QEvent::MouseMove, At(Move / 2), Qt::NoButton, Qt::LeftButton);
    SendMouse(Bar, QEvent::MouseMove, At(Move), Qt::NoButton, Qt::LeftButton);
    SendMouse(Bar, QEvent::MouseButtonRelease, At(Move), Qt::LeftButton, Qt::NoButton);
    Settle();
  }

  void RightClick(TControl& Control, TDesignPoint At) override {
    // A press and release of the right button, then the context menu request the platform
    // makes of them (QTest sends the mouse events only).
    QWidget* Target = MouseTarget(Control);
    // The same point, in target coordinates, feeds both the click and the context menu event,
    // whose global position is derived from it.
    const QPoint Point = TargetPoint(Control, At);
    QTest::mouseClick(Target, Qt::RightButton, Qt::NoModifier, Point);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, Point, Target->mapToGlobal(Point));
    QApplication::sendEvent(Target, &Event);
    Settle();
  }

  void PlanMenuChoice(const std::string& Caption) override {
    // Cleared so that LastMenu is empty when no menu opens before the plan runs out.
    FMenu = TNativeMenu();
    // The menu runs a loop of its own: the plan acts from a timer inside it.
    auto* Poll = new QTimer(qApp);
    // The menu blocks in its own event loop, so the plan runs from a 10 ms timer owned by the
    // application; it gives up and deletes itself once 5 s pass with no popup.
    auto Started = std::make_shared<QElapsedTimer>();
    Started->start();
    QObject::connect(Poll, &QTimer::timeout, Poll, [this, Poll, Caption, Started] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!Menu) {
        if (Started->elapsed() > 5000) Poll->deleteLater();
        return;
      }
      // Stopped before acting so the plan acts on this menu only; deleteLater lets the timer's
      // slot finish before the timer is destroyed.
      Poll->stop();
      Poll->deleteLater();
      QAction* Wanted = nullptr;
      for (QAction* Action : Menu->actions()) {
        FMenu.Captions.push_back(Action->isSeparator() ? std::string()
                                                       : Action->text().toStdString());
        FMenu.Enabled.push_back(!Action->isSeparator() && Action->isEnabled());
        // Only the first enabled item that is not a separator and has exactly the wanted caption
        // is picked; every item, picked or not, is recorded for LastMenu.
        if (!Wanted && !Action->isSeparator() && Action->isEnabled() &&
            Action->text().toStdString() == Caption)
          Wanted = Action;
      }
      // Choosing clicks the middle of the item's rectangle; with no match the menu gets Escape, so
      // it is dismissed and no command runs.
      if (Wanted)
        QTest::mouseClick(Menu, Qt::LeftButton, Qt::NoModifier,
                          Menu->actionGeometry(Wanted).center());
      else
        QTest::keyClick(Menu, Qt::Key_Escape);
    });
    Poll->start(10);
  }

  TNativeMenu LastMenu() override { return FMenu; }

  void DropFiles(TControl& Control, const std::vector<std::string>& Paths) override {
    QMimeData Mime;
    QByteArray List;
    for (const std::string& Path : Paths)
      List.append(FileUrlFromPath(Path).c_str()).append("\r\n");
    Mime.setData(QStringLiteral("text/uri-list"), List);
    QWidget* Target = MouseTarget(Control);
    const QPointF At(Target->width() / 2.0, Target->height() / 2.0);
    const Qt::DropActions Offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Enter, move and drop are sent in order at the middle of the mouse target, each offering
    // copy, move and link; the mime data on the stack outlives them because sendEvent delivers
    // synchronously.
    QDragEnterEvent Enter(At.toPoint(), Offered, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    QDragMoveEvent Move(At.toPoint(), Offered, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Move);
    QDropEvent Drop(At, Offered, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Drop);
    Settle();
  }

  TNativeClipboard ReadClipboard() override {
    TNativeClipboard Out;
    const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
    // With no clipboard data the result is empty: no files, Copy false, no text.
    if (!Mime) return Out;
    const QByteArray Uris = Mime->data(QStringLiteral("text/uri-list"));
    Out.Files = LocalPathsOfUriList(std::string_view(Uris.constData(), Uris.size()));
    // GNOME's list names the operation on its first line, then the same URIs.
    const QByteArray Gnome = Mime->data(QStringLiteral("x-special/gnome-copied-files"));
    // Lines after the first each hold one URI; a missing format gives empty data, whose single
    // empty line is not "copy", so Copy stays false.
    const QList<QByteArray> Lines = Gnome.split('\n');
    std::vector<std::string> GnomeFiles;
    for (qsizetype I = 1; I < Lines.size(); ++I) {
      const QByteArray& Line = Lines[I];
      const std::vector<std::string> Paths =
          LocalPathsOfUriList(std::string_view(Line.constData(), Line.size()));
      GnomeFiles.insert(GnomeFiles.end(), Paths.begin(), Paths.end());
    }
    // Copy holds only when the GNOME list names "copy" and its URIs give the same paths, in the
    // same order, as the URI list.
    Out.Copy = !Lines.isEmpty() && Lines.front() == "copy" && GnomeFiles == Out.Files;
    Out.Text = Mime->text().toStdString();
    return Out;
  }

  void ResizeWindow(TForm& Form, int ClientWidth, int ClientHeight) override {
    // The form's widget is resized to the requested size, and the layer learns it through the
    // resize events that Settle delivers.
    QtWidgetOf(Form)->resize(ClientWidth, ClientHeight);
    Settle();
  }

  TRect NativeBounds(const TControl& Control) override {
    QWidget* W = QtWidgetOf(Control);
    // For a control with no parent the position comes from the layer and the size from the widget;
    // every other control reports its geometry in its parent's coordinates.
    if (!Control.Parent()) return {Control.Left(), Control.Top(), W->width(), W->height()};
    const QRect R = W->geometry();
    return {R.x(), R.y(), R.width(), R.height()};
  }

  std::string NativeText(const TControl& Control) override {
    QWidget* W = QtWidgetOf(Control);
    if (auto* Label = qobject_cast<QLabel*>(W)) return Label->text().toStdString();
    if (auto* Button = qobject_cast<QPushButton*>(W)) return Button->text().toStdString();
    if (auto* Edit = qobject_cast<QPlainTextEdit*>(W)) {
      // The raw document text separates paragraphs with U+2029; replacing each with CR LF gives
      // the layer's form, so "one" and "two" in two blocks read back as "one\r\ntwo".
      QString Text = Edit->document()->toRawText();
      Text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
      return Text.toStdString();
    }
    // For any widget that is not a label, button or plain text edit, the window title is read.
    return W->windowTitle().toStdString();
  }

  std::vector<std::string> NativeItems(const TListBox& ListBox) override {
    auto* List = qobject_cast<QListWidget*>(QtWidgetOf(ListBox));
    std::vector<std::string> Items;
    for (int I = 0; I < List->count(); ++I)
      Items.push_back(List->item(I)->text().toStdString());
    return Items;
  }

  int NativeItemIndex(const TListBox& ListBox) override {
    auto* List = qobject_cast<QListWidget*>(QtWidgetOf(ListBox));
    const QList<QListWidgetItem*> Selected = List->selectedItems();
    // The row of the first selected item, or -1 when none is selected.
    return Selected.isEmpty() ? -1 : List->row(Selected.front());
  }

  std::vector<std::string> NativeColumns(const TListView& List) override {
    QAbstractItemModel* Model = View(List)->model();
    std::vector<std::string> Columns;
    for (int C = 0; C < Model->columnCount(); ++C)
      Columns.push_back(Model->headerData(C, Qt::Horizontal).toString().toStdString());
    return Columns;
  }

  std::vector<std::vector<std::string>> NativeRows(const TListView& List) override {
    // Read from the model, not the painted view: every row and column as the display text the
    // model gives.
    QAbstractItemModel* Model = View(List)->model();
    std::vector<std::vector<std::string>> Rows;
    for (int R = 0; R < Model->rowCount(); ++R) {
      std::vector<std::string> Row;
      for (int C = 0; C < Model->columnCount(); ++C)
        Row.push_back(Model->index(R, C).data().toString().toStdString());
      Rows.push_back(Row);
    }
    return Rows;
  }

  std::vector<int> NativeSelection(const TListView& List) override {
    std::vector<int> Rows;
    for (const QModelIndex& Index : View(List)->selectionModel()->selectedRows())
      Rows.push_back(Index.row());
    // selectedRows follows the order in which rows were selected, so the rows are sorted to match
    // LayerSelection.
    std::sort(Rows.begin(), Rows.end());
    return Rows;
  }

  int NativePosition(const TProgressBar& Bar) override {
    return qobject_cast<QProgressBar*>(QtWidgetOf(Bar))->value();
  }

  TControl* NativeFocus(const TForm& Form) override {
    QWidget* Focus = QApplication::focusWidget();
    // Only controls in the form's tab order are recognised; focus anywhere else, or none, gives
    // nullptr.
    for (TControl* C : Form.TabOrderList())
      if (Focus && QtWidgetOf(*C) == Focus) return C;
    return nullptr;
  }

  std::pair<int, bool> NativeSortArrow(const TListView& List) override {
    QHeaderView* Header = View(List)->horizontalHeader();
    // A hidden arrow reads as column -1, whatever the direction last set.
    if (!Header->isSortIndicatorShown()) return {-1, true};
    return {Header->sortIndicatorSection(), Header->sortIndicatorOrder() == Qt::AscendingOrder};
  }

  TDesignPoint RowPoint(const TListView& List, int Row) override {
    QTableView* V = View(List);
    // The centre of the row's first cell, in viewport coordinates, which TargetPoint passes on
    // unchanged for list views.
    const QPoint At = V->visualRect(V->model()->index(Row, 0)).center();
    return {At.x(), At.y()};
  }

 private:
  TNativeMenu FMenu;
  // Every list view peer is a QTableView.
  static QTableView* View(const TListView& List) {
    return qobject_cast<QTableView*>(QtWidgetOf(List));
  }
};

}  // namespace

TNativeDriver& Driver() {
  // A function-local static, made on the first call and kept for the rest of the test program.
  static TQtDriver Instance;
  return Instance;
}
