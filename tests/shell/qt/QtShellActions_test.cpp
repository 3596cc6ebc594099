// The Linux shell actions on Qt (offscreen): file URLs from exact bytes, the trash confirmation
// and its report, the drag data, and the delete flow with its dialogs answered by the test.
#include "shell/qt/QtShellActions.h"
#include "platform/QtText.h"

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "shell/PlatformShell.h"
#include "shell/ShellActions.h"
#include "shell/posixFileUri.h"
#include "shell/posixTestHelpers.h"
#include "shell/qt/TrashTexts.h"
#include "shell/sysDialogs.h"

namespace {

// One QApplication for the whole program, as Qt wants.
class TQtEnvironment : public ::testing::Environment {
 public:
  // QApplication keeps references to the argc and argv it is given, so both live in members of
  // this object, which stays alive until gtest tears the environment down.
  void SetUp() override { FApp = std::make_unique<QApplication>(FArgc, FArgv); }
  void TearDown() override { FApp.reset(); }

 private:
  int FArgc = 1;
  // A writable char array, because argv entries are char* and a string literal cannot be stored
  // there.
  char FName[16] = "shell_qt_tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApp;
};
// Registered during static initialisation, so the application exists before any test runs; gtest
// owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const QtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

WideString W(const std::string& Narrow) {
  return NarrowToWide(Narrow);
}
WideString FromQt(const QString& Text) {
  return WideString(Utf16Of(Text));
}
// Uses the array's size rather than stopping at a NUL, so every byte of the encoded form is kept.
std::string Bytes(const QByteArray& Array) {
  return std::string(Array.constData(), Array.size());
}

// The bytes that a receiver gets from a file URL: the encoded path, percent-decoded.
std::string BytesOfUrl(const QUrl& Url) {
  const std::string Encoded = Bytes(Url.toEncoded());
  EXPECT_EQ(Encoded.rfind("file://", 0), 0u) << Encoded;
  return PercentDecode(Encoded.substr(7));
}

// Names with shell metacharacters, URL delimiters (#, ?, %), control characters, a leading dash,
// and byte sequences that are not valid UTF-8; each must round-trip through a URL byte for byte.
const std::string TrickyNames[] = {
    "plain.txt",
    "with space.txt",
    "quote'single",
    "quote\"double",
    "semi;colon",
    "$HOME",
    "-rf",
    "--help",
    "hash#frag",
    "query?x=1",
    "100%",
    "%41",
    "back\\slash",
    "tab\there",
    "new\nline",
    "\xC3\xBC"
    "ber",
    "bad\xFF\xFE",
    "lone\x80"
    "byte",
    "[brackets]",
    "a&b|c>d<e`f`",
};

TEST(FileUrl, CarriesTheExactBytes) {
  for (const std::string& Name : TrickyNames) {
    // The name appears both as a folder and as a file, so encoding is checked inside a path and at
    // its end.
    const std::string Path = "/tmp/dir " + Name + "/" + Name;
    SCOPED_TRACE(Path);
    const QUrl Url = FileUrl(W(Path));
    ASSERT_TRUE(Url.isValid()) << Url.errorString().toStdString();
    EXPECT_TRUE(Url.isLocalFile());
    EXPECT_TRUE(Url.host().isEmpty());
    EXPECT_EQ(BytesOfUrl(Url), Path);
    // Nothing in the encoded form that a command line or a list of URLs would split or quote.
    for (const char C : Bytes(Url.toEncoded()))
      EXPECT_TRUE(std::string_view(" \t\r\n\"'`;$&|<>\\").find(C) == std::string_view::npos)
          << "raw " << C;
    // Where the bytes are UTF-8, Qt's own view of the URL is the same file.
    if (QString::fromUtf8(Path.data(), Path.size()).toUtf8() == QByteArray::fromStdString(Path)) {
      // Only reached for paths that survive a UTF-8 round trip; for the others QString cannot hold
      // the bytes, so Qt's local-file view is not compared.
      EXPECT_EQ(Bytes(QFile::encodeName(Url.toLocalFile())), Path);
    }
  }
}

TEST(FileUrl, RelativePathIsTakenFromTheCurrentFolder) {
  // getcwd returns null when the buffer is too small; the assertion stops the test rather than
  // comparing against garbage.
  char Cwd[4096];
  ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
  EXPECT_EQ(BytesOfUrl(FileUrl(u"rel name.txt")), std::string(Cwd) + "/rel name.txt");
}

TEST(FileDragData, HoldsTheUrlsInTheGivenOrder) {
  // Deliberately not sorted, and one path is not valid UTF-8, so the test catches both reordering
  // and lossy conversion.
  const std::vector<WideString> Paths = {u"/z/last.txt", W("/a/bad\xFF name"), u"/m/-rf",
                                         u"/a/first.txt"};
  const std::unique_ptr<QMimeData> Data = CreateFileDragData(Paths);
  ASSERT_TRUE(Data->hasUrls());
  const QList<QUrl> Urls = Data->urls();
  ASSERT_EQ(Urls.size(), static_cast<qsizetype>(Paths.size()));
  for (std::size_t I = 0; I < Paths.size(); ++I)
    EXPECT_EQ(BytesOfUrl(Urls[static_cast<qsizetype>(I)]), WideToNarrow(Paths[I])) << I;
  // What a receiver reads: text/uri-list, one URL a line, in order.
  ASSERT_TRUE(Data->hasFormat(QStringLiteral("text/uri-list")));
  const std::string List = Bytes(Data->data(QStringLiteral("text/uri-list")));
  std::string Expected;
  for (const WideString& Path : Paths)
    Expected += FileUrlFromPath(WideToNarrow(Path)) + "\r\n";
  EXPECT_EQ(List, Expected);
}

TEST(TrashTexts, ConfirmationWording) {
  // Twelve paths /d/f1 to /d/f12, to show the count is printed in full rather than capped.
  std::vector<WideString> Twelve;
  for (int I = 1; I <= 12; ++I)
    Twelve.push_back(u"/d/f" + W(std::to_string(I)));
  struct TCase {
    const char* Name;
    std::vector<WideString> Paths;
    WideString Question;
  } Cases[] = {
      {"one file", {u"/home/u/a.txt"}, u"Move \u201Ca.txt\u201D to the trash?"},
      {"one folder with a trailing separator",
       {u"/home/u/docs/"},
       u"Move \u201Cdocs\u201D to the trash?"},
      {"three items", {u"/a/x.txt", u"/b/y", u"/c/z.doc"}, u"Move 3 items to the trash?"},
      {"twelve items", Twelve, u"Move 12 items to the trash?"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(TrashQuestion(Case.Paths), Case.Question);
  }
  // The root has no last component, so it is shown whole; a bare name with no separator is shown
  // as it is.
  EXPECT_EQ(DisplayName(u"/"), u"/");
  EXPECT_EQ(DisplayName(u"name"), u"name");
}

TEST(TrashTexts, FailureWording) {
  // The reason is passed through unchanged; the summary quotes only the last path component, while
  // the details give the full path.
  const std::vector<TTrashFailure> One = {{u"/d/a.txt", "Cannot find the item (gone)"}};
  EXPECT_EQ(TrashFailureSummary(One), u"\u201Ca.txt\u201D could not be moved to the trash.");
  EXPECT_EQ(TrashFailureDetails(One), u"/d/a.txt: Cannot find the item (gone)");
  const std::vector<TTrashFailure> Two = {{u"/d/a", "one"}, {u"/e/b", "two"}};
  EXPECT_EQ(TrashFailureSummary(Two), u"2 items could not be moved to the trash.");
  // The details put one "path: reason" line per failure, joined by newlines with none after the
  // last.
  EXPECT_EQ(TrashFailureDetails(Two), u"/d/a: one\n/e/b: two");
}

// The parts of a confirmation, whichever form it has.
struct TConfirmationView {
  WideString Question;
  std::vector<WideString> Listed;  // the several-item list's rows; the one item's path otherwise
  // Left null when no button of that role is found, so callers must check before use.
  QAbstractButton* Accept = nullptr;
  QAbstractButton* Cancel = nullptr;
};

// Reads a confirmation in either form: a QMessageBox for one item, or a dialog whose question
// label and path list are found by their object names.
TConfirmationView ViewOf(QWidget& Dialog) {
  TConfirmationView View;
  if (auto* Box = qobject_cast<QMessageBox*>(&Dialog)) {
    View.Question = FromQt(Box->text());
    // A message box lists its single item through the informative text, so Listed then always has
    // exactly one entry.
    View.Listed = {FromQt(Box->informativeText())};
    // If several buttons share a role, the last one wins.
    for (QAbstractButton* Button : Box->buttons()) {
      if (Box->buttonRole(Button) == QMessageBox::AcceptRole) View.Accept = Button;
      if (Box->buttonRole(Button) == QMessageBox::RejectRole) View.Cancel = Button;
    }
    return View;
  }
  // A missing child leaves its field empty, so a wrong dialog shows up as a failed comparison and
  // not as a crash.
  if (auto* Question = Dialog.findChild<QLabel*>(QLatin1String(TrashQuestionName)))
    View.Question = FromQt(Question->text());
  if (auto* List = Dialog.findChild<QListWidget*>(QLatin1String(TrashPathListName)))
    for (int I = 0; I < List->count(); ++I)
      View.Listed.push_back(FromQt(List->item(I)->text()));
  if (auto* Buttons = Dialog.findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* Button : Buttons->buttons()) {
      if (Buttons->buttonRole(Button) == QDialogButtonBox::AcceptRole) View.Accept = Button;
      if (Buttons->buttonRole(Button) == QDialogButtonBox::RejectRole) View.Cancel = Button;
    }
  }
  return View;
}

TEST(TrashConfirmation, OneItemShowsItsFullPathAsText) {
  // The name looks like markup, so any label left in rich-text mode would render it differently
  // from the expected text.
  const std::unique_ptr<QDialog> Dialog = CreateTrashConfirmation({u"/d/<b>bold<b>"});
  auto* Box = qobject_cast<QMessageBox*>(Dialog.get());
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(FromQt(Box->windowTitle()), u"Move to Trash");
  EXPECT_EQ(FromQt(Box->text()), u"Move \u201C<b>bold<b>\u201D to the trash?");
  EXPECT_EQ(FromQt(Box->informativeText()), u"/d/<b>bold<b>");
  for (QLabel* Label : Box->findChildren<QLabel*>()) {
    if (!Label->text().isEmpty()) {
      EXPECT_EQ(Label->textFormat(), Qt::PlainText) << Label->text().toStdString();
    }
  }
  const TConfirmationView View = ViewOf(*Box);
  // Exactly two buttons, so no extra action sneaks into the one-item box.
  ASSERT_EQ(Box->buttons().size(), 2);
  ASSERT_NE(View.Accept, nullptr);
  EXPECT_EQ(FromQt(View.Accept->text()), u"Move to Trash");
  // Cancel is both default and escape button, so Enter and Escape each decline.
  EXPECT_EQ(Box->defaultButton(), View.Cancel);
  EXPECT_EQ(FromQt(View.Cancel->text()), u"Cancel");
  EXPECT_EQ(Box->escapeButton(), View.Cancel);
}

// Several items: every full path is listed, also of items with the same name in different
// folders and of names that look like markup; a long list scrolls, Cancel is the default.
TEST(TrashConfirmation, SeveralItemsListEveryFullPath) {
  // Two items share a name, two look like markup or an entity, and one has invalid UTF-8; with 60
  // more the total is 65.
  std::vector<WideString> Paths = {u"/a/readme.txt", u"/b/readme.txt", u"/d/<b>bold<b>",
                                   u"/d/&amp;", W("/d/bad\xFF name")};
  for (int I = 0; I < 60; ++I)
    Paths.push_back(u"/very/long/folder/name/that/goes/on/" + W(std::to_string(I)) +
                    u"/readme.txt");
  const std::unique_ptr<QDialog> Dialog = CreateTrashConfirmation(Paths);
  // More than one item must give the list dialog, not the message box.
  ASSERT_EQ(qobject_cast<QMessageBox*>(Dialog.get()), nullptr);
  EXPECT_EQ(FromQt(Dialog->windowTitle()), u"Move to Trash");
  const TConfirmationView View = ViewOf(*Dialog);
  EXPECT_EQ(View.Question, u"Move 65 items to the trash?");
  EXPECT_EQ(View.Listed, Paths);
  ASSERT_NE(View.Accept, nullptr);
  ASSERT_NE(View.Cancel, nullptr);
  EXPECT_EQ(FromQt(View.Accept->text()), u"Move to Trash");
  EXPECT_EQ(FromQt(View.Cancel->text()), u"Cancel");
  auto* CancelButton = qobject_cast<QPushButton*>(View.Cancel);
  ASSERT_NE(CancelButton, nullptr);
  EXPECT_TRUE(CancelButton->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(View.Accept)->isDefault());

  Dialog->show();
  auto* List = Dialog->findChild<QListWidget*>(QLatin1String(TrashPathListName));
  ASSERT_NE(List, nullptr);
  // A scroll-bar maximum above zero means the rows overflow the list's viewport.
  EXPECT_GT(List->verticalScrollBar()->maximum(), 0) << "65 rows fit without scrolling";
  // The dialog must not grow with its rows; the list scrolls instead.
  EXPECT_LT(Dialog->height(), 2000);
  EXPECT_EQ(Dialog->focusWidget(), View.Cancel);  // Enter or Space alone moves nothing
  // Escape answers No.
  QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers synchronously, so the dialog's state can be checked straight after.
  QApplication::sendEvent(Dialog.get(), &Escape);
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_FALSE(TrashConfirmed(*Dialog));
}

// Answers the modal dialogs that the code under test opens, in turn: each answer gets the dialog
// once it is shown, checks it and closes it (PressRole for a message box).
class TDialogAnswers {
 public:
  using TAnswer = std::function<void(QWidget&)>;
  // A zero-interval timer fires on every pass of the event loop, including the nested loop of a
  // modal dialog, so answers run while the code under test waits for its dialog.
  explicit TDialogAnswers(std::vector<TAnswer> Answers) : FAnswers(std::move(Answers)) {
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
  }
  // How many dialogs have been handed to an answer; tests compare it to show that no expected
  // dialog was skipped.
  std::size_t Answered() const { return FNext; }

 private:
  void Poll() {
    QWidget* Modal = QApplication::activeModalWidget();
    // A dialog already handled may stay active while it closes; skipping it keeps one dialog from
    // taking two answers.
    if (Modal == nullptr || Modal == FLast || !Modal->isVisible()) return;
    FLast = Modal;
    // An extra dialog is closed after the failure, so the call under test returns instead of
    // hanging.
    if (FNext >= FAnswers.size()) {
      ADD_FAILURE() << "unexpected dialog: " << Modal->windowTitle().toStdString();
      Modal->close();
      return;
    }
    // The counter moves before the answer runs, so a dialog counts as answered even if an ASSERT
    // inside the answer returns early.
    FAnswers[FNext++](*Modal);
  }

  std::vector<TAnswer> FAnswers;
  std::size_t FNext = 0;
  // Guarded: a later dialog may be made at the address of one answered and freed before.
  QPointer<QWidget> FLast;
  // Declared last, so it is destroyed first and stops firing before the answers it calls are
  // freed.
  QTimer FTimer;
};

// Clicks the button of that role: a message box's, or a confirmation dialog's (whose button box
// roles have the same values).
void PressRole(QWidget& Modal, QMessageBox::ButtonRole Role) {
  // Worked out up front because the confirmation dialog's buttons are only reachable through
  // ViewOf.
  const TConfirmationView View = ViewOf(Modal);
  QAbstractButton* Button = nullptr;
  if (auto* Box = qobject_cast<QMessageBox*>(&Modal)) {
    for (QAbstractButton* Candidate : Box->buttons())
      if (Box->buttonRole(Candidate) == Role) Button = Candidate;
  } else if (Role == QMessageBox::AcceptRole) {
    Button = View.Accept;
  } else if (Role == QMessageBox::RejectRole) {
    Button = View.Cancel;
  }
  // With no button to click, the dialog is closed so the waiting call still returns.
  if (Button == nullptr) {
    ADD_FAILURE() << "no button of role " << Role;
    Modal.close();
    return;
  }
  Button->click();
}

// The result is dereferenced without a check; callers use it only where a QMessageBox is the
// expected dialog.
QMessageBox& AsBox(QWidget& Modal) {
  return *qobject_cast<QMessageBox*>(&Modal);
}

// Points XDG_DATA_HOME into the temporary tree, so the trash is Tree/data/Trash; DataHome is
// declared after Tree because it uses Tree's path.
class ShellDeleteTest : public ::testing::Test {
 protected:
  TTempTree Tree;
  TScopedEnv DataHome{"XDG_DATA_HOME", Tree.Narrow("data")};
};

TEST_F(ShellDeleteTest, ConfirmedItemsGoToTheTrash) {
  const std::string A = Tree.File("items/a b.txt");
  const std::string Folder = Tree.File("items/dir/inner.txt");
  TDialogAnswers Answers({[&](QWidget& Modal) {
    const TConfirmationView View = ViewOf(Modal);
    EXPECT_EQ(View.Question, u"Move 2 items to the trash?");
    // The folder is listed by its own path, not its contents, and in the order given.
    EXPECT_EQ(View.Listed, (std::vector<WideString>{W(A), W(Tree.Narrow("items/dir"))}));
    PressRole(Modal, QMessageBox::AcceptRole);
  }});
  EXPECT_TRUE(QtShellDelete({W(A), W(Tree.Narrow("items/dir"))}));
  EXPECT_EQ(Answers.Answered(), 1u);
  EXPECT_FALSE(Exists(A));
  EXPECT_FALSE(Exists(Tree.Narrow("items/dir")));
  // The trash keeps items under files/ by name, and a folder keeps its contents.
  EXPECT_TRUE(Exists(Tree.Narrow("data/Trash/files/a b.txt")));
  EXPECT_TRUE(Exists(Tree.Narrow("data/Trash/files/dir/inner.txt")));
}

TEST_F(ShellDeleteTest, DeclinedLeavesEverything) {
  const std::string A = Tree.File("items/a.txt");
  const std::string B = Tree.File("items/sub/a.txt");
  TDialogAnswers Answers({[](QWidget& Modal) {
                            EXPECT_EQ(ViewOf(Modal).Question,
                                      u"Move \u201Ca.txt\u201D to the trash?");
                            PressRole(Modal, QMessageBox::RejectRole);
                          },
                          [&](QWidget& Modal) {
                            // B is listed before A, matching the order passed in, not sorted.
                            EXPECT_EQ(ViewOf(Modal).Listed, (std::vector<WideString>{W(B), W(A)}));
                            PressRole(Modal, QMessageBox::RejectRole);
                          }});
  EXPECT_FALSE(QtShellDelete({W(A)}));
  EXPECT_FALSE(QtShellDelete({W(B), W(A)}));
  EXPECT_EQ(Answers.Answered(), 2u);
  EXPECT_TRUE(Exists(A));
  EXPECT_TRUE(Exists(B));
  // Declining creates no trash folder at all.
  EXPECT_FALSE(Exists(Tree.Narrow("data/Trash")));
}

TEST_F(ShellDeleteTest, ItemsThatStayAreNamedInOneMessage) {
  const std::string A = Tree.File("items/a.txt");
  const std::string Missing = Tree.Narrow("items/missing.txt");
  const std::string B = Tree.File("items/b.txt");
  std::u16string Report;
  // The first answer confirms; the second reads the failure report that follows.
  TDialogAnswers Answers({[](QWidget& Modal) { PressRole(Modal, QMessageBox::AcceptRole); },
                          [&](QWidget& Modal) {
                            QMessageBox& Box = AsBox(Modal);
                            Report = FromQt(Box.text()) + u"\n" + FromQt(Box.informativeText());
                            PressRole(Modal, QMessageBox::AcceptRole);  // its OK button
                          }});
  // The call still returns true although one of the three items stayed.
  EXPECT_TRUE(QtShellDelete({W(A), W(Missing), W(B)}));
  EXPECT_EQ(Answers.Answered(), 2u);
  EXPECT_FALSE(Exists(A));
  EXPECT_FALSE(Exists(B));
  // rfind with position 0 is a prefix test; the reason may carry more text after "Cannot find the
  // item".
  EXPECT_EQ(Report.rfind(u"\u201Cmissing.txt\u201D could not be moved to the trash.\n" +
                             W(Missing) + u": Cannot find the item",
                         0),
            0u)
      << WideToNarrow(Report);
}

TEST(FolderPicker, GivesTheChosenFolderOrNothing) {
  TTempTree Tree;
  const std::string Chosen = Tree.Folder("chosen folder");
  Tree.File("chosen folder/a file.txt");
  // Points the dialog at the tree and selects the folder, so the result does not depend on where
  // the dialog opens.
  auto Choose = [&](QWidget& Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(&Modal);
    ASSERT_NE(Dialog, nullptr) << "not a file dialog";
    EXPECT_EQ(FromQt(Dialog->windowTitle()), u"Select Folder to search");
    EXPECT_EQ(Dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(Dialog->testOption(QFileDialog::ShowDirsOnly));
    Dialog->setDirectory(QString::fromStdString(Tree.Narrow()));
    Dialog->selectFile(QString::fromStdString(Chosen));
    static_cast<QDialog*>(Dialog)->accept();  // QFileDialog::accept checks the selection
  };
  auto Cancel = [](QWidget& Modal) { qobject_cast<QDialog*>(&Modal)->reject(); };

  // Starts with a marker value, so a cancelled pick can be shown to leave the path untouched.
  WideString Path = u"unchanged";
  {
    // Each block owns its TDialogAnswers, so its timer is stopped before the next block starts
    // with a fresh list.
    TDialogAnswers Answers({Cancel});
    EXPECT_FALSE(QtBrowseForFolder(Path));
    EXPECT_EQ(Answers.Answered(), 1u);
  }
  EXPECT_EQ(Path, u"unchanged");
  {
    TDialogAnswers Answers({Choose});
    EXPECT_TRUE(QtBrowseForFolder(Path));
    EXPECT_EQ(Answers.Answered(), 1u);
  }
  EXPECT_EQ(WideToNarrow(Path), Chosen);
}

TEST(QtMessage, ShowsTheTextAsAWarningWithOk) {
  // The message box title is expected to be the application's display name.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvantis Multi-file Search"));
  // Quotes and tags in the text check that it is shown literally, not as rich text.
  const WideString Text = u"No program is set up to open \"/d/<b>x</b>\".";
  TDialogAnswers Answers({[&](QWidget& Modal) {
    QMessageBox& Box = AsBox(Modal);
    EXPECT_EQ(FromQt(Box.text()), Text);
    EXPECT_EQ(Box.textFormat(), Qt::PlainText);
    EXPECT_EQ(Box.icon(), QMessageBox::Warning);
    EXPECT_EQ(FromQt(Box.windowTitle()), u"Corvantis Multi-file Search");
    EXPECT_EQ(Box.standardButtons(), QMessageBox::Ok);
    Box.button(QMessageBox::Ok)->click();
  }});
  QtShowMessage(Text);
  EXPECT_EQ(Answers.Answered(), 1u);
}

// Stands in for the desktop's opener: QDesktopServices hands file URLs to it.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> Opened;  // the bytes of each URL's path
 public slots:
  // Must be a slot: QDesktopServices invokes the handler by method name, which also needs Q_OBJECT
  // and the .moc include at the end.
  void Open(const QUrl& Url) { Opened.push_back(BytesOfUrl(Url)); }
};

// Open over fixture XDG folders: an item whose type no application is set up for is reported
// and not handed to the desktop; one with an application (also through a parent type) is.
class ShellOpenTest : public ::testing::Test {
 protected:
  // Creates empty config and applications folders, so no associations exist until a test writes a
  // desktop entry.
  void SetUp() override {
    Tree.Folder("config");
    Tree.Folder("data/applications");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Recorder, "Open");
  }
  // Unregistered so no later test can reach the recorder after the fixture is destroyed.
  void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  TTempTree Tree;
  TScopedEnv ConfigHome{"XDG_CONFIG_HOME", Tree.Narrow("config")};
  // The system-wide XDG lists point at folders that are never created, so applications installed
  // on the machine cannot satisfy a lookup.
  TScopedEnv ConfigDirs{"XDG_CONFIG_DIRS", Tree.Narrow("config-dirs")};
  TScopedEnv DataHome{"XDG_DATA_HOME", Tree.Narrow("data")};
  TScopedEnv DataDirs{"XDG_DATA_DIRS", Tree.Narrow("data-dirs")};
  // nullopt leaves XDG_CURRENT_DESKTOP unset, so no desktop-specific association files are
  // consulted.
  TScopedEnv Desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
  TUrlRecorder Recorder;
};

TEST_F(ShellOpenTest, ReportsWhatNoProgramOpens) {
  const std::string Notes = Tree.File("items/notes.txt", "Some plain text.\n");
  const std::string Makefile = Tree.File("items/Makefile", "all:\n");
  const std::string Folder = Tree.Folder("items/folder");
  const std::string Missing = Tree.Narrow("items/missing.txt");
  const WideString None;
  EXPECT_EQ(QtShellOpen(W(Notes), None), TOpenResult::NoProgram);
  EXPECT_EQ(QtShellOpen(W(Makefile), None), TOpenResult::NoProgram);
  EXPECT_EQ(QtShellOpen(W(Folder), None), TOpenResult::NoProgram);
  // A missing path gives NotFound rather than NoProgram, and nothing is handed to the recorder.
  EXPECT_EQ(QtShellOpen(W(Missing), None), TOpenResult::NotFound);
  EXPECT_TRUE(Recorder.Opened.empty());

  // An editor for plain text takes the text file and the makefile (a kind of plain text).
  Tree.File("data/applications/editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n"
            "MimeType=text/plain;\n");
  EXPECT_EQ(QtShellOpen(W(Notes), None), TOpenResult::Opened);
  // The makefile opens only because its type is a kind of text/plain, which the editor's entry
  // lists.
  EXPECT_EQ(QtShellOpen(W(Makefile), None), TOpenResult::Opened);
  // A folder is not text/plain, so the editor does not take it.
  EXPECT_EQ(QtShellOpen(W(Folder), None), TOpenResult::NoProgram);
  EXPECT_EQ(Recorder.Opened, (std::vector<std::string>{Notes, Makefile}));

  // An application for any data at all is not one for an image: every file type is a kind of
  // application/octet-stream.
  const std::string Image = Tree.File("items/picture.png", "\x89PNG\r\n\x1a\n");
  Tree.File("data/applications/hex.desktop",
            "[Desktop Entry]\nType=Application\nName=Hex\nExec=hex %f\n"
            "MimeType=application/octet-stream;\n");
  // Although an image is a kind of application/octet-stream, a handler for that type alone is not
  // counted as one for the image.
  EXPECT_EQ(QtShellOpen(W(Image), None), TOpenResult::NoProgram);
  // Still two: neither the folder nor the image was handed over.
  EXPECT_EQ(Recorder.Opened.size(), 2u);
}

TEST(PlatformShell, InstallsTheQtActions) {
  // Every hook is cleared first, so each equality below shows InstallPlatformShell set it and not
  // an earlier test.
  BrowseForFolder = nullptr;
  ShowMessage = nullptr;
  ShellOpen = nullptr;
  ShellDelete = nullptr;
  ShellDragFiles = nullptr;
  InstallPlatformShell();
  EXPECT_EQ(BrowseForFolder, &QtBrowseForFolder);
  EXPECT_EQ(ShowMessage, &QtShowMessage);
  EXPECT_EQ(ShellOpen, &QtShellOpen);
  EXPECT_EQ(ShellDelete, &QtShellDelete);
  EXPECT_EQ(ShellDragFiles, &QtShellDragFiles);
}

}  // namespace

#include "QtShellActions_test.moc"
