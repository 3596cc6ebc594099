// The Linux shell actions on Qt: folder picker, open, move to trash and drag out. Main (GUI)
// thread only, with a QApplication alive. Paths are exact wide paths: every URL is built from
// the path's exact bytes, so any name (spaces, quotes, ';', '$', a leading '-', bytes that are not
// UTF-8) names the same file for the receiver.
#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QUrl>

#include "platform/Text.h"
#include "shell/ShellActions.h"
#include "shell/qt/TrashTexts.h"

class QDialog;
class QMessageBox;
class QMimeData;

// The file URL of a path (made absolute against the current folder), percent-encoded from its
// bytes. Invalid when the current folder cannot be read for a relative path.
QUrl FileUrl(const WideString& Path);

// The URLs of the paths, in the given order.
QList<QUrl> FileUrls(const std::vector<WideString>& Paths);

// The data that a drag of the paths offers: the file URLs as text/uri-list, in the given order.
std::unique_ptr<QMimeData> CreateFileDragData(const std::vector<WideString>& Paths);

// The confirmation before moving the paths to the trash (not shown yet), titled TrashTitle, with
// the question of TrashQuestion. One item: a message box with the item's full path below the
// question. Several: a dialog that lists every full path, one per row, in a list
// (TrashPathListName) that scrolls when it is long, since items of the same name in different
// folders are common among search results. Either way the accept button is labelled
// TrashAcceptLabel and Cancel is the default and the escape button.
std::unique_ptr<QDialog> CreateTrashConfirmation(const std::vector<WideString>& Paths);

// True when the user accepted the confirmation (after exec).
bool TrashConfirmed(const QDialog& Confirmation);

// The object names of the several-item confirmation's question label and path list.
inline constexpr char TrashQuestionName[] = "trashQuestion";
inline constexpr char TrashPathListName[] = "trashPaths";

// The message naming the items that could not be moved to the trash, with the reasons.
std::unique_ptr<QMessageBox> CreateTrashFailureReport(const std::vector<TTrashFailure>& Failures);

// The message box of ShowMessage (not shown yet): a warning titled with the application's
// display name, Text as plain text, and an OK button.
std::unique_ptr<QMessageBox> CreateMessage(const WideString& Text);

// The platform actions that InstallPlatformShell stores into the slots.
bool QtBrowseForFolder(WideString& Path);
void QtShowMessage(const WideString& Text);
// Opens Path through the desktop (QDesktopServices::openUrl on its file URL). Since the desktop
// reports no missing program (its opener starts and fails on its own), the associations are
// looked up first (posixMimeApps.h): an item of a type that no application is set up for gives
// NoProgram and is not handed over. A path that names nothing gives NotFound.
TOpenResult QtShellOpen(const WideString& Path, const WideString& Folder);
bool QtShellDelete(const std::vector<WideString>& Paths);
// QFileDialog::getSaveFileName over the active window, CSV files first in its filter.
bool QtSaveFileDialog(const WideString& Title, WideString& Path);
// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show
// the items selected in their folders; when no file manager answers, opens the folder of the
// first item (QDesktopServices). False when neither worked.
bool QtShellShowInFolder(const std::vector<WideString>& Paths);
void QtShellDragFiles(const std::vector<WideString>& Paths);
