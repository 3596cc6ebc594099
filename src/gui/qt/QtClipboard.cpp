// The clipboard on Qt.
#include <QClipboard>
#include <QGuiApplication>

#include "gui/Clipboard.h"

void PlatformClipboardSetText(const WideString& Text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;  // no display
  QString Plain(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
  Plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QGuiApplication::clipboard()->setText(Plain, QClipboard::Clipboard);
}
