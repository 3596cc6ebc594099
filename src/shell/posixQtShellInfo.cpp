// Linux type descriptions from shared-mime-info, through QtCore's QMimeDatabase.
#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include "shell/sysShellUtils.h"

namespace {

class TMimeShellInfo final : public TSystemShellInfo {
 public:
  // The type is recognised from the file itself where the name does not settle it, and a folder
  // is "folder". The path reaches Qt from its exact bytes, so a name that is not valid UTF-8
  // still names the right file.
  WideString GetTypeName(const WideString& Path) override {
    const NarrowString Bytes = WideToNarrow(Path);
    const QString Name =
        QFile::decodeName(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    const QString Comment = FDatabase.mimeTypeForFile(Name).comment();
    return WideString(reinterpret_cast<const char16_t*>(Comment.utf16()),
                      static_cast<std::size_t>(Comment.size()));
  }

 private:
  QMimeDatabase FDatabase;
};

}  // namespace

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TMimeShellInfo>();
}
