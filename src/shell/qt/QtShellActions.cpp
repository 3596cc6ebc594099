#include "shell/qt/QtShellActions.h"

#include <algorithm>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/FileSystem.h"
#include "platform/QtText.h"
#include "shell/posixFileUri.h"
#include "shell/posixMimeApps.h"
#include "shell/posixTrash.h"
#include "shell/qt/TrashTexts.h"
#include "shell/sysDialogs.h"

namespace {

// How long a drag that ended in a drop waits at most for the receiver to move the items away, and
// how often it looks.
constexpr int MoveFinishedTimeoutMs = 2000;
constexpr int MoveFinishedPollMs = 20;

// Item names are shown as they are: a name that looks like markup must not be rendered as such.
// QMessageBox takes its informative text as rich text when it looks like some, whatever the
// main text's format, so its label is set to plain text as well.
void SetPlainTexts(QMessageBox& Box, const WideString& Text, const WideString& Details) {
  Box.setTextFormat(Qt::PlainText);
  Box.setText(ToQString(Text));
  Box.setInformativeText(ToQString(Details));
  for (QLabel* Label : Box.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    Label->setTextFormat(Qt::PlainText);
}

// The confirmation for several items: the question beside the question icon, every full path in
// a list that scrolls both ways, and the buttons of the one-item message box.
std::unique_ptr<QDialog> CreateTrashListConfirmation(const std::vector<WideString>& Paths) {
  auto Dialog = std::make_unique<QDialog>(QApplication::activeWindow());
  Dialog->setWindowTitle(ToQString(TrashTitle));
  Dialog->setSizeGripEnabled(true);
  auto* Layout = new QVBoxLayout(Dialog.get());

  auto* Top = new QHBoxLayout;
  auto* Icon = new QLabel;
  const int IconSize = Dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  Icon->setPixmap(
      Dialog->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(IconSize, IconSize));
  Icon->setAlignment(Qt::AlignTop);
  Top->addWidget(Icon);
  auto* Question = new QLabel;
  Question->setObjectName(QLatin1String(TrashQuestionName));
  Question->setTextFormat(Qt::PlainText);
  Question->setWordWrap(true);
  Question->setText(ToQString(TrashQuestion(Paths)));
  Top->addWidget(Question, 1);
  Layout->addLayout(Top);

  // Items are plain text: a name that looks like markup is shown as it is.
  auto* List = new QListWidget;
  List->setObjectName(QLatin1String(TrashPathListName));
  List->setSelectionMode(QAbstractItemView::NoSelection);
  List->setFocusPolicy(Qt::NoFocus);
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List->setTextElideMode(Qt::ElideNone);
  for (const WideString& Path : Paths)
    List->addItem(ToQString(Path));
  // Room for a dozen rows, and as wide as the longest path up to a bound.
  const int Rows = static_cast<int>(std::min<std::size_t>(Paths.size(), 12));
  List->setMinimumHeight(List->sizeHintForRow(0) * Rows + 2 * List->frameWidth());
  const int ScrollBar = Dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  List->setMinimumWidth(
      std::min(List->sizeHintForColumn(0) + 2 * List->frameWidth() + ScrollBar + 8, 720));
  Layout->addWidget(List, 1);

  // Made inside the dialog before its buttons, so that the default button and the focus are the
  // dialog's.
  auto* Buttons = new QDialogButtonBox(Dialog.get());
  Buttons->addButton(ToQString(TrashAcceptLabel), QDialogButtonBox::AcceptRole);
  QPushButton* Cancel =
      Buttons->addButton(ToQString(TrashCancelLabel), QDialogButtonBox::RejectRole);
  Cancel->setDefault(true);
  Cancel->setFocus();
  QObject::connect(Buttons, &QDialogButtonBox::accepted, Dialog.get(), &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog.get(), &QDialog::reject);
  Layout->addWidget(Buttons);
  return Dialog;
}

}  // namespace

QUrl FileUrl(const WideString& Path) {
  const NarrowString Absolute = AbsolutePath(WideToNarrow(Path));
  if (Absolute.empty()) return QUrl();
  // QUrl keeps the percent-encoded bytes as they are (also those that are not UTF-8), and its
  // encoded form, which receivers decode back to bytes, has no space or quote left in it.
  return QUrl::fromEncoded(QByteArray::fromStdString(FileUrlFromPath(Absolute)), QUrl::StrictMode);
}

QList<QUrl> FileUrls(const std::vector<WideString>& Paths) {
  QList<QUrl> Urls;
  Urls.reserve(static_cast<qsizetype>(Paths.size()));
  for (const WideString& Path : Paths) {
    QUrl Url = FileUrl(Path);
    if (Url.isValid()) Urls.append(std::move(Url));
  }
  return Urls;
}

std::unique_ptr<QMimeData> CreateFileDragData(const std::vector<WideString>& Paths) {
  auto Data = std::make_unique<QMimeData>();
  Data->setUrls(FileUrls(Paths));
  return Data;
}

std::unique_ptr<QDialog> CreateTrashConfirmation(const std::vector<WideString>& Paths) {
  if (Paths.size() != 1) return CreateTrashListConfirmation(Paths);
  auto Box = std::make_unique<QMessageBox>(QApplication::activeWindow());
  Box->setIcon(QMessageBox::Question);
  Box->setWindowTitle(ToQString(TrashTitle));
  SetPlainTexts(*Box, TrashQuestion(Paths), Paths[0]);
  Box->addButton(ToQString(TrashAcceptLabel), QMessageBox::AcceptRole);
  QPushButton* Cancel = Box->addButton(ToQString(TrashCancelLabel), QMessageBox::RejectRole);
  Box->setDefaultButton(Cancel);
  Box->setEscapeButton(Cancel);
  return Box;
}

bool TrashConfirmed(const QDialog& Confirmation) {
  // A message box with buttons of its own gives no dialog code: the button clicked tells.
  if (const auto* Box = qobject_cast<const QMessageBox*>(&Confirmation))
    return Box->clickedButton() != nullptr &&
           Box->buttonRole(Box->clickedButton()) == QMessageBox::AcceptRole;
  return Confirmation.result() == QDialog::Accepted;
}

std::unique_ptr<QMessageBox> CreateMessage(const WideString& Text) {
  auto Box = std::make_unique<QMessageBox>(QApplication::activeWindow());
  Box->setIcon(QMessageBox::Warning);
  Box->setWindowTitle(QGuiApplication::applicationDisplayName());
  Box->setTextFormat(Qt::PlainText);
  Box->setText(ToQString(Text));
  Box->setStandardButtons(QMessageBox::Ok);
  return Box;
}

std::unique_ptr<QMessageBox> CreateTrashFailureReport(const std::vector<TTrashFailure>& Failures) {
  auto Box = std::make_unique<QMessageBox>(QApplication::activeWindow());
  Box->setIcon(QMessageBox::Warning);
  Box->setWindowTitle(ToQString(TrashTitle));
  SetPlainTexts(*Box, TrashFailureSummary(Failures), TrashFailureDetails(Failures));
  Box->setStandardButtons(QMessageBox::Ok);
  return Box;
}

bool QtBrowseForFolder(WideString& Path) {
  // No owner window, as the picker is shown for the whole program; folders only.
  const QString Chosen = QFileDialog::getExistingDirectory(nullptr, ToQString(BrowseForFolderTitle),
                                                           QString(), QFileDialog::ShowDirsOnly);
  if (Chosen.isEmpty()) return false;
  const QByteArray Bytes = QFile::encodeName(Chosen);
  Path = NarrowToWide(std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size())));
  return true;
}

bool QtSaveFileDialog(const WideString& Title, WideString& Path) {
  const QByteArray Suggested(WideToNarrow(Path).c_str());
  const QString Chosen = QFileDialog::getSaveFileName(
      QApplication::activeWindow(), ToQString(Title), QFile::decodeName(Suggested),
      QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (Chosen.isEmpty()) return false;
  const QByteArray Bytes = QFile::encodeName(Chosen);
  Path = NarrowToWide(std::string_view(Bytes.constData(), static_cast<std::size_t>(Bytes.size())));
  return true;
}

bool QtShellShowInFolder(const std::vector<WideString>& Paths) {
  if (Paths.empty()) return false;
  QStringList Uris;
  for (const QUrl& Url : FileUrls(Paths))
    Uris.push_back(Url.toString(QUrl::FullyEncoded));
  QDBusMessage Call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  Call << Uris << QString();  // no startup notification id
  // The bus starts a file manager that is installed but not running; a short bound keeps the
  // window answering when none does.
  constexpr int ReplyTimeoutMs = 5000;
  const QDBusMessage Reply = QDBusConnection::sessionBus().call(Call, QDBus::Block, ReplyTimeoutMs);
  if (Reply.type() == QDBusMessage::ReplyMessage) return true;
  const WideString& First = Paths.front();
  const std::size_t Slash = First.find_last_of(u'/');
  const WideString Folder = Slash == WideString::npos ? WideString(u".")
                            : Slash == 0              ? WideString(u"/")
                                                      : First.substr(0, Slash);
  const QUrl Url = FileUrl(Folder);
  return Url.isValid() && QDesktopServices::openUrl(Url);
}

void QtShowMessage(const WideString& Text) {
  CreateMessage(Text)->exec();
}

TOpenResult QtShellOpen(const WideString& Path, const WideString& /*Folder*/) {
  if (EntryKindWide(Path) == TEntryKind::Missing) return TOpenResult::NotFound;
  if (!HasMimeHandler(MimeTypeNamesOf(Path), MimeAppDirsFromEnvironment()))
    return TOpenResult::NoProgram;
  // The desktop starts the associated program itself, in a folder of its own choosing; the URL
  // is handed over as one argument, never through a shell.
  const QUrl Url = FileUrl(Path);
  if (!Url.isValid() || !QDesktopServices::openUrl(Url)) return TOpenResult::Failed;
  return TOpenResult::Opened;
}

bool QtShellDelete(const std::vector<WideString>& Paths) {
  if (Paths.empty()) return false;
  {
    const std::unique_ptr<QDialog> Confirm = CreateTrashConfirmation(Paths);
    Confirm->exec();
    if (!TrashConfirmed(*Confirm)) return false;
  }
  std::vector<TTrashFailure> Failures;
  for (const WideString& Path : Paths) {
    TTrashResult Result = TrashItem(WideToNarrow(Path));
    if (!Result.Ok) Failures.push_back(TTrashFailure{Path, std::move(Result.Error)});
  }
  if (!Failures.empty()) {
    const std::unique_ptr<QMessageBox> Report = CreateTrashFailureReport(Failures);
    Report->exec();
  }
  return true;
}

void QtShellDragFiles(const std::vector<WideString>& Paths) {
  QObject* Source = QApplication::activeWindow();
  if (Source == nullptr) Source = QCoreApplication::instance();
  // On the heap with a parent, as Qt asks, and never deleted here: on X11 exec returns once the
  // drop is sent, but the receiver fetches the file list after that, from this object's data.
  auto* Drag = new QDrag(Source);
  Drag->setMimeData(CreateFileDragData(Paths).release());
  const Qt::DropAction Action =
      Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  if (Action == Qt::IgnoreAction) return;  // cancelled or refused: nothing moves
  // A receiver moves the items after the drop, while exec has already returned (and it may have
  // announced a copy, so the action is no guide), and the caller looks at which items are gone
  // when this returns: give the receiver a moment, handling events meanwhile, until every
  // dragged item is gone or the bound is reached.
  QEventLoop Finished;
  QElapsedTimer Waited;
  Waited.start();
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, &Finished, [&] {
    const bool AllGone = std::none_of(Paths.begin(), Paths.end(), [](const WideString& Path) {
      return FileExistsWide(Path) || FolderExistsWide(Path);
    });
    if (AllGone || Waited.hasExpired(MoveFinishedTimeoutMs)) Finished.quit();
  });
  Poll.start(MoveFinishedPollMs);
  Finished.exec();
}
