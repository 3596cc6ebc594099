// The Qt peers of the simple controls: which widget each control gets, geometry after layout
// and splitter drags, events wired to the right handlers, text both ways, keyboard order,
// accessible names, timers and closing.

#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "QtTestForm.h"
#include "gui/Application.h"
#include "gui/Clipboard.h"
#include "gui/qt/QtPeers.h"

namespace {

class QtControls : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = CreateForm<TTestForm>();
    ShowAndWait(*Form);
  }

  TFormPtr<TTestForm> Form;
};

// Every native widget sits in its parent's widget where the shared layer put its control.
void ExpectNativeFollowsShared(const TWinControl& Container) {
  for (const auto& Child : Container.Controls()) {
    SCOPED_TRACE(Child->Name);
    QWidget* W = QtWidgetOf(*Child);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->parentWidget(), QtWidgetOf(Container));
    const TRect& R = Child->Bounds();
    EXPECT_EQ(W->x(), R.Left);
    EXPECT_EQ(W->y(), R.Top);
    EXPECT_EQ(W->height(), R.Height);
    EXPECT_EQ(W->width(), R.Width);
    if (auto* Inner = dynamic_cast<const TWinControl*>(Child.get()))
      ExpectNativeFollowsShared(*Inner);
  }
}

void ExpectWindowFollowsShared(TForm& Form) {
  QWidget* Window = QtWidgetOf(Form);
  EXPECT_EQ(Window->width(), Form.ClientWidth());
  EXPECT_EQ(Window->height(), Form.ClientHeight());
  ExpectNativeFollowsShared(Form);
}

TEST_F(QtControls, EachControlKindGetsItsWidget) {
  struct TCase {
    const TControl* Control;
    const char* QtClass;
  };
  const TCase Cases[] = {
      {Form.get(), "QWidget"},          {Form->Left, "QWidget"},
      {Form->VSplit, "QWidget"},        {Form->NamesLabel, "QLabel"},
      {Form->Memo, "QPlainTextEdit"},   {Form->AddButton, "QPushButton"},
      {Form->ListBox, "QListWidget"},   {Form->List, "QTableView"},
      {Form->Progress, "QProgressBar"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Control->Name);
    QWidget* W = QtWidgetOf(*Case.Control);
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->inherits(Case.QtClass));
  }
  EXPECT_TRUE(QtWidgetOf(*Form)->isWindow());
  EXPECT_FALSE(QtWidgetOf(*Form->Left)->isWindow());
  EXPECT_EQ(Utf8(QtWidgetOf(*Form)->windowTitle()), "Backend test");
}

TEST_F(QtControls, NativeGeometryFollowsTheLayoutWhenTheUserResizes) {
  ExpectWindowFollowsShared(*Form);

  // The user drags the window's frame.
  QtWidgetOf(*Form)->resize(640, 400);
  QApplication::processEvents();
  EXPECT_EQ(Form->ClientWidth(), 640);
  EXPECT_EQ(Form->ClientHeight(), 400);
  ExpectWindowFollowsShared(*Form);
  // The anchors at work, seen natively: the results list stretches, the buttons anchored to
  // the bottom move down, the left pane keeps its width.
  EXPECT_EQ(Native(*Form->Left)->width(), 200);
  EXPECT_EQ(Native(*Form->List)->width(), 295 + 140);
  EXPECT_EQ(Native(*Form->List)->height(), 252 + 100);
  EXPECT_EQ(Native(*Form->Progress)->y(), 280 + 100);
  EXPECT_EQ(Native(*Form->Folders)->y(), 160 + 100);
  EXPECT_EQ(Native(*Form->Search)->y(), 108);

  // The program sets the size.
  Form->SetClientSize(450, 280);
  QApplication::processEvents();
  ExpectWindowFollowsShared(*Form);
}

TEST_F(QtControls, SplitterDragsMoveTheNativeWidgets) {
  QWidget* VBar = Native(*Form->VSplit);
  QWidget* HBar = Native(*Form->HSplit);
  EXPECT_EQ(VBar->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(HBar->cursor().shape(), Qt::SizeVerCursor);

  struct TCase {
    const char* What;
    QWidget* Bar;
    QPoint Move;
    std::function<int()> Measure;
    int Expected;
  };
  const TCase Cases[] = {
      {"vertical bar right by 30", VBar, {30, 0}, [&] { return Form->Left->Width(); }, 230},
      {"vertical bar left by 50", VBar, {-50, 0}, [&] { return Form->Left->Width(); }, 180},
      {"horizontal bar up by 40", HBar, {0, -40}, [&] { return Form->Folders->Height(); }, 180},
      {"horizontal bar down by 25", HBar, {0, 25}, [&] { return Form->Folders->Height(); }, 155},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The pointer's path in screen coordinates: the bar moves under it while it is dragged.
    const QPoint Origin = Case.Bar->mapToGlobal(QPoint(2, 2));
    auto At = [&](QPoint Offset) { return Case.Bar->mapFromGlobal(Origin + Offset); };
    SendMouse(Case.Bar, QEvent::MouseButtonPress, At({0, 0}), Qt::LeftButton, Qt::LeftButton);
    // Two steps: the second is measured from where the first left the bar.
    SendMouse(Case.Bar, QEvent::MouseMove, At(Case.Move / 2), Qt::NoButton, Qt::LeftButton);
    SendMouse(Case.Bar, QEvent::MouseMove, At(Case.Move), Qt::NoButton, Qt::LeftButton);
    SendMouse(Case.Bar, QEvent::MouseButtonRelease, At(Case.Move), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Case.Measure(), Case.Expected);
    ExpectWindowFollowsShared(*Form);
  }

  // A move without the button held drags nothing.
  const int Before = Form->Left->Width();
  SendMouse(VBar, QEvent::MouseMove, QPoint(40, 2), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Form->Left->Width(), Before);
}

TEST_F(QtControls, ButtonClickRaisesOnClick) {
  int Clicks = 0;
  Form->Search->OnClick = [&](TComponent& Sender) {
    EXPECT_EQ(&Sender, Form->Search);
    ++Clicks;
  };
  QTest::mouseClick(Native(*Form->Search), Qt::LeftButton);
  EXPECT_EQ(Clicks, 1);
  // A disabled button takes no clicks.
  Form->Search->SetEnabled(false);
  EXPECT_FALSE(Native(*Form->Search)->isEnabled());
  QTest::mouseClick(Native(*Form->Search), Qt::LeftButton);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(QtControls, MemoTextTravelsBothWaysWithCrLf) {
  auto* Edit = Native<QPlainTextEdit>(*Form->Memo);
  ASSERT_NE(Edit, nullptr);

  // The user types two lines.
  Edit->setFocus();
  QTest::keyClicks(Edit, "readme.txt");
  QTest::keyClick(Edit, Qt::Key_Return);
  QTest::keyClicks(Edit, "b.txt");
  EXPECT_EQ(Form->Memo->Text(), "readme.txt\r\nb.txt");
  // The shared layer's notification did not set the text again: the caret stays at the end.
  EXPECT_EQ(Edit->textCursor().position(), Edit->document()->characterCount() - 1);

  // The program sets text; the widget shows it with its own line breaks.
  Form->Memo->SetText("one\r\ntwo");
  EXPECT_EQ(Utf8(Edit->toPlainText()), "one\ntwo");
  Edit->moveCursor(QTextCursor::End);
  QTest::keyClicks(Edit, "x");
  EXPECT_EQ(Form->Memo->Text(), "one\r\ntwox");

  // A name whose bytes are not UTF-8, and a non-breaking space, come back unchanged.
  Form->Memo->SetText("caf\xE9");
  Edit->moveCursor(QTextCursor::End);
  QTest::keyClicks(Edit, QString::fromUtf8("\xC2\xA0!"));
  EXPECT_EQ(Form->Memo->Text(), "caf\xE9\xC2\xA0!");

  Form->Memo->SetText("");
  EXPECT_TRUE(Edit->toPlainText().isEmpty());
}

TEST_F(QtControls, ListBoxMirrorsItemsAndSelection) {
  auto* List = Native<QListWidget>(*Form->ListBox);
  ASSERT_NE(List, nullptr);
  Form->ListBox->AddItem("/home/a");
  Form->ListBox->AddItem("/home/b");
  Form->ListBox->AddItem("/srv");
  ASSERT_EQ(List->count(), 3);
  EXPECT_EQ(Utf8(List->item(1)->text()), "/home/b");
  EXPECT_TRUE(List->selectedItems().isEmpty());

  // The program selects.
  Form->ListBox->SetItemIndex(2);
  ASSERT_EQ(List->selectedItems().size(), 1);
  EXPECT_EQ(List->row(List->selectedItems().front()), 2);

  // The user selects.
  QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                    List->visualItemRect(List->item(0)).center());
  EXPECT_EQ(Form->ListBox->ItemIndex(), 0);

  Form->ListBox->DeleteItem(0);
  ASSERT_EQ(List->count(), 2);
  EXPECT_EQ(Utf8(List->item(0)->text()), "/home/b");
  Form->ListBox->ClearItems();
  EXPECT_EQ(List->count(), 0);
  EXPECT_EQ(Form->ListBox->ItemIndex(), -1);
}

// Files dropped from a file manager arrive as text/uri-list. The list box offers a copy or a
// link, never a move, and reports the local paths with their exact bytes.
TEST_F(QtControls, FileUrisDroppedOnTheListBoxArriveAsExactLocalPaths) {
  std::vector<TStringList> Drops;
  Form->ListBox->OnDropFiles = [&](TComponent& Sender, const TStringList& Paths) {
    EXPECT_EQ(&Sender, Form->ListBox);
    Drops.push_back(Paths);
  };
  QWidget* Viewport = Native<QListWidget>(*Form->ListBox)->viewport();
  EXPECT_TRUE(Viewport->acceptDrops());
  const QByteArray Local =
      "file:///srv/data\r\nhttp://example.com/x\r\nfile://localhost/home/a%20b/\r\n"
      "# a comment\r\nfile:///caf%E9\r\nfile://elsewhere/srv\r\n";
  const QByteArray Remote = "http://example.com/x\r\nfile://elsewhere/srv\r\n";
  auto Enter = [&](const QByteArray& List, Qt::DropActions Actions) {
    QMimeData Mime;
    Mime.setData(QStringLiteral("text/uri-list"), List);
    QDragEnterEvent Event(Viewport->rect().center(), Actions, &Mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(Viewport, &Event);
    return Event.isAccepted() ? Event.dropAction() : Qt::IgnoreAction;
  };
  EXPECT_EQ(Enter(Local, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::CopyAction);
  EXPECT_EQ(Enter(Local, Qt::MoveAction | Qt::LinkAction), Qt::LinkAction);
  EXPECT_EQ(Enter(Local, Qt::MoveAction), Qt::IgnoreAction);   // a move only: refused
  EXPECT_EQ(Enter(Remote, Qt::CopyAction), Qt::IgnoreAction);  // nothing local: refused
  EXPECT_TRUE(Drops.empty());                                  // entering drops nothing

  // The drop goes to the target that the last accepted entry chose.
  QMimeData Mime;
  Mime.setData(QStringLiteral("text/uri-list"), Local);
  ASSERT_EQ(Enter(Local, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
  QDropEvent Drop(QPointF(Viewport->rect().center()), Qt::CopyAction | Qt::MoveAction, &Mime,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport, &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  EXPECT_EQ(Drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(Drops, (std::vector<TStringList>{{"/srv/data", "/home/a b", "/caf\xE9"}}));
  EXPECT_EQ(Form->ListBox->Count(), 0);  // the handler decides what to add
}

// What Qt adds to the keys of Conformance.KeysGoingDownReachTheFormThenTheFocusedControl: the
// keypad's Enter clicks a focused button like Return, and the form previews every key once, also
// one that the focused widget ignores and Qt hands on to the parent widgets.
TEST_F(QtControls, KeypadEnterClicksAndEveryKeyIsPreviewedOnce) {
  QWidget* Window = QtWidgetOf(*Form);
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  int Clicks = 0;
  Form->Cancel->OnClick = [&](TComponent&) { ++Clicks; };
  Form->Cancel->SetFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Native(*Form->Cancel));
  QTest::keyClick(Native(*Form->Cancel), Qt::Key_Enter);  // the keypad's
  EXPECT_EQ(Clicks, 1);

  std::vector<uint16_t> Previewed;
  Form->KeyPreview = true;
  Form->OnKeyDown = [&](TComponent&, uint16_t& Key, TShiftState) {
    Previewed.push_back(Key);
    if (Key == 'X') Key = 0;
  };
  auto* Edit = Native<QPlainTextEdit>(*Form->Memo);
  Form->Memo->SetFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Edit);
  // The memo ignores Escape, which then travels up through the panes: seen once all the same.
  QTest::keyClick(Edit, Qt::Key_Escape);
  QTest::keyClicks(Edit, "axb");
  EXPECT_EQ(Previewed, (std::vector<uint16_t>{vkEscape, 'A', 'X', 'B'}));
  EXPECT_EQ(Form->Memo->Text(), "ab");  // the key the form kept was not typed
}

TEST_F(QtControls, TheWindowDoesNotGetSmallerThanTheFormsMinimum) {
  QWidget* Window = QtWidgetOf(*Form);
  Form->SetMinClientSize(420, 260);
  EXPECT_EQ(Window->minimumSize(), QSize(420, 260));
  Window->resize(200, 100);  // as the user's drag of the frame
  QApplication::processEvents();
  EXPECT_EQ(Window->size(), QSize(420, 260));
  EXPECT_EQ(Form->ClientWidth(), 420);
  EXPECT_EQ(Form->ClientHeight(), 260);
  ExpectWindowFollowsShared(*Form);
  Form->SetMinClientSize(0, 0);
  Window->resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(Form->ClientWidth(), 300);
}

// The clipboard of the Qt backend: the program's copy command puts CR LF-separated lines there,
// the desktop gets them with its own line ends, every character intact.
TEST(QtClipboard, TextArrivesWithTheDesktopsLineEnds) {
  PlatformClipboardSetText(u"/srv/a.txt\r\n/home/Données/日本.txt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("/srv/a.txt\n/home/Données/日本.txt"));
}

TEST_F(QtControls, ProgressBarAndLabelsShowTheirState) {
  auto* Bar = Native<QProgressBar>(*Form->Progress);
  ASSERT_NE(Bar, nullptr);
  EXPECT_EQ(Bar->minimum(), 0);
  EXPECT_EQ(Bar->maximum(), 1000);
  EXPECT_FALSE(Bar->isTextVisible());
  Form->Progress->SetPosition(188);
  EXPECT_EQ(Bar->value(), 188);
  Form->Progress->SetPosition(1000);
  EXPECT_EQ(Bar->value(), 1000);

  auto* Status = Native<QLabel>(*Form->Status);
  ASSERT_NE(Status, nullptr);
  EXPECT_EQ(Utf8(Status->text()), "Search Results");
  Form->Status->SetCaption("Searching... 123456 file(s) found");
  EXPECT_EQ(Utf8(Status->text()), "Searching... 123456 file(s) found");
  // The whole status line is visible, whatever width the shared layer estimated.
  EXPECT_GE(Status->width(), Status->fontMetrics().horizontalAdvance(Status->text()));
}

TEST_F(QtControls, KeyboardOrderAndFocusFollowTheSharedTabOrder) {
  const std::vector<TControl*> Order = Form->TabOrderList();
  ASSERT_GE(Order.size(), 6u);
  // Qt's focus chain visits our focusable widgets in the shared order.
  std::vector<QWidget*> Expected;
  for (TControl* Control : Order)
    Expected.push_back(QtWidgetOf(*Control));
  std::vector<QWidget*> Chain;
  QWidget* W = Expected.front();
  do {
    if (std::find(Expected.begin(), Expected.end(), W) != Expected.end()) Chain.push_back(W);
    W = W->nextInFocusChain();
  } while (W != Expected.front() && Chain.size() <= Expected.size());
  EXPECT_EQ(Chain, Expected);

  // Tab presses move the focus through that order, and the form's active control follows.
  QWidget* Window = QtWidgetOf(*Form);
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  QtWidgetOf(*Order.front())->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(Form->ActiveControl(), Order.front());
  for (std::size_t I = 1; I < Order.size(); ++I) {
    SCOPED_TRACE(Order[I]->Name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), QtWidgetOf(*Order[I]));
    EXPECT_EQ(Form->ActiveControl(), Order[I]);
  }

  // The program moves the focus.
  Form->Cancel->SetFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), Native(*Form->Cancel));
  // Controls that take no focus never get it from Qt either.
  EXPECT_EQ(Native(*Form->Progress)->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(Native(*Form->Status)->focusPolicy(), Qt::NoFocus);
}

TEST_F(QtControls, AccessibleNamesReachTheWidgets) {
  const std::pair<TControl*, const char*> Cases[] = {
      {Form->Memo, "Files to Find"},  {Form->ListBox, "Search Folders:"},
      {Form->List, "Search Results"}, {Form->Search, "Search"},
      {Form->Cancel, "Cancel"},
  };
  for (const auto& [Control, Name] : Cases) {
    SCOPED_TRACE(Control->Name);
    EXPECT_EQ(Utf8(QtWidgetOf(*Control)->accessibleName()), Name);
  }
  Form->List->SetAccessibleName("Hits");
  EXPECT_EQ(Utf8(Native(*Form->List)->accessibleName()), "Hits");
}

TEST_F(QtControls, TimerFiresOnTheMainThreadOnlyWhileEnabled) {
  int Ticks = 0;
  Form->Timer->OnTimer = [&](TComponent&) {
    ++Ticks;
    if (Ticks == 3) Form->Timer->SetEnabled(false);
  };
  Form->Timer->SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }, 10000));
  // Disabled from its own handler: no further tick, however long the loop runs.
  QTest::qWait(100);
  EXPECT_EQ(Ticks, 3);
}

TEST_F(QtControls, ClosingTheWindowClosesTheForm) {
  QWidget* Window = QtWidgetOf(*Form);
  Window->close();  // as the window manager's close button does
  EXPECT_TRUE(Form->Closed());
  EXPECT_FALSE(Window->isVisible());

  auto Other = CreateForm<TTestForm>();
  ShowAndWait(*Other);
  Other->Close();  // the program closes it
  EXPECT_FALSE(QtWidgetOf(*Other)->isVisible());
  EXPECT_TRUE(Other->Closed());
}

TEST(QtApplication, RunReturnsWhenTheMainFormCloses) {
  auto Form = CreateForm<TTestForm>();
  bool Destroyed = false;
  Form->OnDestroy = [&](TComponent&) { Destroyed = true; };
  // The user closes the window once the loop runs.
  QTimer::singleShot(0, [&] { QtWidgetOf(*Form)->close(); });
  EXPECT_EQ(TestApplication().Run(*Form), 0);
  EXPECT_TRUE(Form->Closed());
  Form.reset();
  EXPECT_TRUE(Destroyed);
}

TEST(QtApplication, WithoutADisplayItSaysWhatToDoAndFails) {
  struct TSavedVariable {
    const char* Name;
    std::unique_ptr<std::string> Value;
  };
  std::vector<TSavedVariable> Saved;
  for (const char* Name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* Value = std::getenv(Name);
    Saved.push_back({Name, Value ? std::make_unique<std::string>(Value) : nullptr});
    unsetenv(Name);
  }
  TBackend* Installed = CurrentBackend();
  {
    static int Argc = 1;
    static char Name[] = "SearchFiles";
    static char* Argv[] = {Name, nullptr};
    ::testing::internal::CaptureStderr();
    TApplication App(Argc, Argv);
    const std::string Message = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(App.HasDisplay());
    EXPECT_NE(Message.find("xvfb-run"), std::string::npos) << Message;
    EXPECT_NE(Message.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << Message;
    EXPECT_EQ(std::count(Message.begin(), Message.end(), '\n'), 1) << Message;
    // The form can still be made and torn down; Run fails instead of aborting.
    auto Form = CreateForm<TTestForm>();
    EXPECT_EQ(QtWidgetOf(*Form), nullptr);
    EXPECT_EQ(App.Run(*Form), 1);
  }
  for (const TSavedVariable& Variable : Saved)
    if (Variable.Value) setenv(Variable.Name, Variable.Value->c_str(), 1);
  SetBackend(Installed);
}

}  // namespace
