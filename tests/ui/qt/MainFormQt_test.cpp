// The main window on the Qt backend, on Qt's offscreen platform: what the user does with the
// real widgets reaches TForm1 and comes back to them (dropped folders and names files, Ctrl+C to
// the clipboard as files and text, the context menu's Names not found window and export, Escape
// during a search, the sort arrow, the minimum size). The form's logic itself is tested
// headless (../MainForm*_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FolderGate.h"
#include "engine/SearchThread.h"
#include "gui/Application.h"
#include "gui/Clipboard.h"
#include "gui/qt/QtBackend.h"
#include "shell/ResultsExport.h"
#include "shell/posixFileUri.h"
#include "shell/sysDialogs.h"
#include "support/TempTree.h"
#include "ui/MainForm.h"
#include "ui/MissingNamesForm.h"

namespace {

WideString SaveAnswer;  // the path the save dialog's stand-in gives
bool SaveTo(const WideString&, WideString& Path) {
  Path = SaveAnswer;
  return true;
}

// TForm1 whose searches list their folders through a gate, when the test sets one.
class TGatedForm1 : public TForm1 {
 public:
  std::shared_ptr<TFolderGate> Gate;

 protected:
  std::unique_ptr<TSearchThread> CreateSearchThread() override {
    if (!Gate) return TForm1::CreateSearchThread();
    return std::make_unique<TSearchThread>(std::make_unique<TGatedScanner>(Gate));
  }
};

class MainFormQt : public ::testing::Test {
 protected:
  void SetUp() override {
    ClipboardSetText = &PlatformClipboardSetText;
    ClipboardSetFiles = &PlatformClipboardSetFiles;
    SaveFileDialog = &SaveTo;
    Form = CreateForm<TGatedForm1>();
    Form->Show();
    Window = QtWidgetOf(*Form);
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    View = qobject_cast<QTableView*>(QtWidgetOf(*Form->ListView1));
    ASSERT_NE(View, nullptr);
  }
  void TearDown() override {
    if (Form && Form->Gate) Form->Gate->Drain();  // a worker waiting in the gate can end
    Form.reset();
    ClipboardSetText = nullptr;
    ClipboardSetFiles = nullptr;
    SaveFileDialog = nullptr;
  }

  // A right click on a row, and the pick of the item with this caption in the menu it opens.
  void ChooseFromMenu(int Row, const QString& Caption) {
    bool Picked = false;
    QTimer::singleShot(50, View, [&] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!Menu) return;
      for (QAction* Action : Menu->actions())
        if (Action->text() == Caption && Action->isEnabled()) {
          QTest::mouseClick(Menu, Qt::LeftButton, Qt::NoModifier,
                            Menu->actionGeometry(Action).center());
          Picked = true;
          return;
        }
      Menu->close();
    });
    const QPoint At = View->visualRect(View->model()->index(Row, 0)).center();
    QTest::mouseClick(View->viewport(), Qt::RightButton, Qt::NoModifier, At);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At, View->viewport()->mapToGlobal(At));
    QApplication::sendEvent(View->viewport(), &Event);
    EXPECT_TRUE(Picked) << Caption.toStdString();
  }

  // Searches the folder for the names and waits, pumping Qt's events, for the final status.
  void SearchAndWait(const std::string& Folder, const std::string& Names) {
    Form->ListBox1->AddItem(Folder);
    Form->Memo1->SetText(Names);
    Form->Button1->Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Timer1->Enabled(); }, 20000));
  }
  void ClickRow(int Row, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::mouseClick(View->viewport(), Qt::LeftButton, Modifiers,
                      View->visualRect(View->model()->index(Row, 0)).center());
  }
  std::string RowPath(int Row) {
    return WideToNarrow(
        static_cast<const TFileFound*>(Form->ListView1->Item(Row).Data())->FullPath);
  }

  TTempTree Tree;
  TFormPtr<TGatedForm1> Form;
  QWidget* Window = nullptr;
  QTableView* View = nullptr;
};

TEST_F(MainFormQt, FoldersDroppedFromAFileManagerJoinTheFolderList) {
  const std::string Docs = Tree.Folder("docs");
  const std::string Odd = Tree.Folder("caf\xE9 \xE0 50%");  // bytes that are not UTF-8
  const std::string Notes = Tree.File("notes.txt");
  QByteArray Uris;
  for (const std::string& Path : {Docs, Notes, Odd})
    Uris += QByteArray::fromStdString(FileUrlFromPath(Path) + "\r\n");
  QMimeData Mime;
  Mime.setData(QStringLiteral("text/uri-list"), Uris);
  auto* List = qobject_cast<QListWidget*>(QtWidgetOf(*Form->ListBox1));
  ASSERT_NE(List, nullptr);
  // As a drag arrives: it enters (which makes the viewport the drop's target), then drops.
  const QPoint At = List->viewport()->rect().center();
  QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(List->viewport(), &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(List->viewport(), &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  EXPECT_EQ(Drop.dropAction(), Qt::CopyAction);  // the file manager keeps its folders
  EXPECT_EQ(Form->ListBox1->Items(), (TStringList{Docs, Odd}));
  EXPECT_EQ(List->count(), 2);
}

TEST_F(MainFormQt, CtrlCPutsTheSelectedPathsOnTheClipboard) {
  Tree.File("data/a.txt");
  Tree.File("data/sub/a.txt");
  Tree.File("data/other/a.txt");
  SearchAndWait(Tree.Narrow("data"), "a.txt");
  ASSERT_EQ(Form->ListView1->Count(), 3);
  ClickRow(2);
  ClickRow(0, Qt::ControlModifier);
  ASSERT_EQ(QApplication::focusWidget(), View);
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), RowPath(0) + "\n" + RowPath(2));
}

TEST_F(MainFormQt, EscapeStopsARunningSearch) {
  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  Tree.File("data/b/hit.txt");
  Form->Gate = std::make_shared<TFolderGate>();
  Form->ListBox1->AddItem(Tree.Narrow("data"));
  Form->Memo1->SetText("hit.txt");
  Form->Button1->Click();
  ASSERT_TRUE(Form->Timer1->Enabled());
  // The root listed; the worker waits before its first subfolder.
  Form->Gate->Allow(1);
  while (Form->Gate->Arrivals() < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto* Memo = qobject_cast<QPlainTextEdit*>(QtWidgetOf(*Form->Memo1));
  Form->Memo1->SetFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Memo);
  // Cancel waits for the worker, which waits in the gate: a helper opens it. Cancelled, the
  // walk stops after the folder it lists; not cancelled, it would find all three.
  std::thread Release([Gate = Form->Gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Gate->Open();
  });
  QTest::keyClick(Memo, Qt::Key_Escape);
  Release.join();
  EXPECT_FALSE(Form->SearchThread()->IsRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Timer1->Enabled(); }, 20000));
  EXPECT_LT(Form->ListView1->Count(), 3);
  EXPECT_EQ(Form->Label1->Caption().rfind("Search complete. ", 0), 0u);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Form->Memo1->Text(), "hit.txt");  // nothing typed
}

TEST_F(MainFormQt, TheHeaderShowsTheSortFromTheStart) {
  QHeaderView* Header = View->horizontalHeader();
  auto Arrow = [&] {
    return std::make_pair(Header->sortIndicatorSection(), Header->sortIndicatorOrder());
  };
  EXPECT_EQ(Arrow(), std::make_pair(0, Qt::AscendingOrder));
  for (const auto& [Column, Order] :
       {std::make_pair(2, Qt::AscendingOrder), std::make_pair(2, Qt::DescendingOrder),
        std::make_pair(0, Qt::DescendingOrder)}) {
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Header->sectionViewportPosition(Column) + 5, Header->height() / 2));
    EXPECT_EQ(Arrow(), std::make_pair(Column, Order));
    EXPECT_EQ(Form->SortColumn(), Column);
    EXPECT_EQ(Form->SortOrder(), Order == Qt::AscendingOrder ? 1 : -1);
  }
}

// Every native widget sits where the shared layer put its control.
void ExpectNativeFollowsShared(const TWinControl& Container) {
  for (const auto& Child : Container.Controls()) {
    SCOPED_TRACE(Child->Name);
    const QRect R = QtWidgetOf(*Child)->geometry();
    EXPECT_EQ((TRect{R.x(), R.y(), R.width(), R.height()}), Child->Bounds());
    if (auto* Inner = dynamic_cast<const TWinControl*>(Child.get()))
      ExpectNativeFollowsShared(*Inner);
  }
}

TEST_F(MainFormQt, TheWindowStopsAtItsMinimumSize) {
  EXPECT_EQ(Window->minimumSize(), QSize(Form->MinClientWidth(), Form->MinClientHeight()));
  Window->resize(200, 150);  // as the user's drag of the frame
  QApplication::processEvents();
  EXPECT_EQ(Window->size(), QSize(Form->MinClientWidth(), Form->MinClientHeight()));
  EXPECT_EQ(Form->ClientWidth(), Form->MinClientWidth());
  EXPECT_EQ(Form->ClientHeight(), Form->MinClientHeight());
  ExpectNativeFollowsShared(*Form);
  // The results list still shows its Name column and a few rows.
  EXPECT_GE(View->viewport()->width(), Form->ListView1->Column(0).Width);
  EXPECT_GE(View->viewport()->height(), 3 * View->verticalHeader()->defaultSectionSize());
}

TEST_F(MainFormQt, CtrlCPutsTheSelectedFilesAndTheirPathsOnTheClipboard) {
  Tree.File("data/a.txt");
  Tree.File("data/sub dir/a.txt");
  SearchAndWait(Tree.Narrow("data"), "a.txt");
  ASSERT_EQ(Form->ListView1->Count(), 2);
  ClickRow(0);
  ClickRow(1, Qt::ControlModifier);
  QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Mime, nullptr);
  const std::string Url0 = FileUrlFromPath(RowPath(0)), Url1 = FileUrlFromPath(RowPath(1));
  EXPECT_EQ(Mime->data(QStringLiteral("text/uri-list")).toStdString(),
            Url0 + "\r\n" + Url1 + "\r\n");
  EXPECT_EQ(Mime->data(QStringLiteral("x-special/gnome-copied-files")).toStdString(),
            "copy\n" + Url0 + "\n" + Url1);
  EXPECT_EQ(Mime->text().toStdString(), RowPath(0) + "\n" + RowPath(1));
}

TEST_F(MainFormQt, TextFilesDroppedOnTheNamesAddTheirLines) {
  const std::string Names = Tree.Narrow("names.txt");
  std::ofstream(Names, std::ios::binary) << std::string("\xFF\xFEo\0n\0e\0\r\0\n\0t\0w\0o\0", 18);
  QMimeData Mime;
  Mime.setData(QStringLiteral("text/uri-list"),
               QByteArray::fromStdString(FileUrlFromPath(Names) + "\r\n"));
  auto* Memo = qobject_cast<QPlainTextEdit*>(QtWidgetOf(*Form->Memo1));
  Form->Memo1->SetText("typed");
  const QPoint At = Memo->viewport()->rect().center();
  QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Memo->viewport(), &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(Memo->viewport(), &Drop);
  EXPECT_EQ(Drop.dropAction(), Qt::CopyAction);  // the file stays where it is
  EXPECT_EQ(Form->Memo1->Text(), "typed\r\none\r\ntwo");
  EXPECT_EQ(Memo->toPlainText().toStdString(), "typed\none\ntwo");  // no URI typed into it
}

TEST_F(MainFormQt, NamesNotFoundOpensAWindowWhoseCopyButtonCopiesThem) {
  Tree.File("data/a.txt");
  SearchAndWait(Tree.Narrow("data"), "zz.txt\r\na.txt\r\nmissing");
  ASSERT_EQ(Form->ListView1->Count(), 1);
  ChooseFromMenu(0, QString::fromUtf8("Names not found\u2026"));
  TMissingNamesForm* Dialog = Form->MissingNamesForm();
  ASSERT_NE(Dialog, nullptr);
  QWidget* DialogWindow = QtWidgetOf(*Dialog);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(DialogWindow));
  EXPECT_TRUE(DialogWindow->isWindow());
  EXPECT_EQ(DialogWindow->windowTitle().toStdString(), MissingNamesCaption);
  auto* List = qobject_cast<QListWidget*>(QtWidgetOf(*Dialog->ListBox1));
  ASSERT_EQ(List->count(), 2);
  EXPECT_EQ(List->item(0)->text().toStdString(), "zz.txt");
  EXPECT_EQ(List->item(1)->text().toStdString(), "missing");
  auto* Copy = qobject_cast<QPushButton*>(QtWidgetOf(*Dialog->CopyButton));
  QTest::mouseClick(Copy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "zz.txt\nmissing");
}

TEST_F(MainFormQt, ExportWritesTheRowsAsShown) {
  Tree.File("data/b.txt", 2);
  Tree.File("data/a.txt", 10);
  SearchAndWait(Tree.Narrow("data"), "a.txt, b.txt");
  ASSERT_EQ(Form->ListView1->Count(), 2);
  const std::string Target = Tree.Narrow("out.csv");
  SaveAnswer = NarrowToWide(Target);
  ChooseFromMenu(1, QString::fromUtf8("Export results\u2026"));
  std::ifstream In(Target, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  const std::string Folder = Tree.Narrow("data");
  EXPECT_EQ(Bytes, "Name,Location,Size,Type\r\na.txt," + Folder + ",10," +
                       Form->ListView1->Item(0).SubItems()[2] + "\r\nb.txt," + Folder + ",2," +
                       Form->ListView1->Item(1).SubItems()[2] + "\r\n");
}

}  // namespace
