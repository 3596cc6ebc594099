// The clipboard on Qt.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "gui/Clipboard.h"
#include "platform/QtText.h"
#include "platform/posixFileUri.h"

namespace {

QString PlainText(const WideString& Text) {
  QString Plain = ToQString(std::u16string_view(Text));
  Plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return Plain;
}

bool HaveDisplay() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

void PlatformClipboardSetText(const WideString& Text) {
  if (!HaveDisplay()) return;
  QGuiApplication::clipboard()->setText(PlainText(Text), QClipboard::Clipboard);
}

void PlatformClipboardSetFiles(const std::vector<WideString>& Paths) {
  if (!HaveDisplay()) return;
  // The URIs are made from the paths' exact bytes (QUrl would take them for UTF-8 and change a
  // name that is not). text/uri-list ends every line with CR LF (RFC 2483); GNOME's file
  // managers read their own list, which says whether the files were copied or cut.
  QByteArray UriList, Gnome("copy");
  for (const WideString& Path : Paths) {
    const NarrowString Url = FileUrlFromPath(WideToNarrow(Path));
    UriList.append(Url.data(), static_cast<qsizetype>(Url.size())).append("\r\n");
    Gnome.append('\n').append(Url.data(), static_cast<qsizetype>(Url.size()));
  }
  auto* Mime = new QMimeData;
  Mime->setData(QStringLiteral("text/uri-list"), UriList);
  Mime->setData(QStringLiteral("x-special/gnome-copied-files"), Gnome);
  Mime->setText(PlainText(PathLines(Paths)));
  QGuiApplication::clipboard()->setMimeData(Mime, QClipboard::Clipboard);  // takes it
}
