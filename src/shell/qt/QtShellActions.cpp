#include "shell/qt/QtShellActions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "shell/posixFileUri.h"
#include "shell/posixTrash.h"
#include "shell/qt/TrashTexts.h"
#include "shell/sysDialogs.h"

namespace {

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
  // On the heap with a parent, as Qt asks; guarded because Qt may already have disposed of it
  // when exec returns.
  QPointer<QDrag> Drag = new QDrag(Source);
  Drag->setMimeData(CreateFileDragData(Paths).release());
  Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  if (Drag) Drag->deleteLater();
}
