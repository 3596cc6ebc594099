#include "shell/qt/QtShellActions.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QDrag>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/FileSystem.h"
#include "shell/posixFileUri.h"
#include "shell/posixTrash.h"
#include "shell/qt/TrashTexts.h"
#include "shell/sysDialogs.h"

namespace {

// How long a drag that ended in a drop waits at most for the receiver to move the items away, and
// how often it looks.
constexpr int MoveFinishedTimeoutMs = 2000;
constexpr int MoveFinishedPollMs = 20;

QString ToQString(const WideString& Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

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

std::unique_ptr<QMessageBox> CreateTrashConfirmation(const std::vector<WideString>& Paths) {
  auto Box = std::make_unique<QMessageBox>(QApplication::activeWindow());
  Box->setIcon(QMessageBox::Question);
  Box->setWindowTitle(ToQString(TrashTitle));
  SetPlainTexts(*Box, TrashQuestion(Paths), TrashDetails(Paths));
  Box->addButton(ToQString(TrashAcceptLabel), QMessageBox::AcceptRole);
  QPushButton* Cancel = Box->addButton(ToQString(TrashCancelLabel), QMessageBox::RejectRole);
  Box->setDefaultButton(Cancel);
  Box->setEscapeButton(Cancel);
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

void QtShellOpen(const WideString& Path, const WideString& /*Folder*/) {
  // The desktop starts the associated program itself, in a folder of its own choosing; the URL
  // is handed over as one argument, never through a shell.
  const QUrl Url = FileUrl(Path);
  if (Url.isValid()) QDesktopServices::openUrl(Url);
}

bool QtShellDelete(const std::vector<WideString>& Paths) {
  if (Paths.empty()) return false;
  {
    const std::unique_ptr<QMessageBox> Confirm = CreateTrashConfirmation(Paths);
    Confirm->exec();
    if (Confirm->buttonRole(Confirm->clickedButton()) != QMessageBox::AcceptRole) return false;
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
