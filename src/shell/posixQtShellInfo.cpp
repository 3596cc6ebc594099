// Linux type descriptions from shared-mime-info, through QtCore's QMimeDatabase.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include "shell/sysShellUtils.h"

namespace {

// Does what QMimeDatabase::mimeTypeForFile does, but reaches the file by its exact bytes: Qt
// turns a name that is not valid UTF-8 into U+FFFD, so a QString path would name nothing. The
// type comes from the kind of entry (links followed), else from the name and the content.
class TMimeShellInfo final : public TSystemShellInfo {
 public:
  WideString GetTypeName(const WideString& Path) override {
    const QMimeType Type = TypeOf(WideToNarrow(Path));
    const QString Comment = Type.comment();
    return WideString(reinterpret_cast<const char16_t*>(Comment.utf16()),
                      static_cast<std::size_t>(Comment.size()));
  }

 private:
  QMimeType TypeOf(const NarrowString& Bytes) {
    // Only the name's glob patterns are matched against the decoded name, so the lossy
    // decoding of odd bytes cannot lead to another file.
    const QString Name =
        QFile::decodeName(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    struct stat St {};
    if (stat(Bytes.c_str(), &St) == 0) {
      if (S_ISDIR(St.st_mode)) return FDatabase.mimeTypeForName(QStringLiteral("inode/directory"));
      if (S_ISCHR(St.st_mode)) return FDatabase.mimeTypeForName(QStringLiteral("inode/chardevice"));
      if (S_ISBLK(St.st_mode))
        return FDatabase.mimeTypeForName(QStringLiteral("inode/blockdevice"));
      if (S_ISFIFO(St.st_mode)) return FDatabase.mimeTypeForName(QStringLiteral("inode/fifo"));
      if (S_ISSOCK(St.st_mode)) return FDatabase.mimeTypeForName(QStringLiteral("inode/socket"));
    }
    // O_NONBLOCK: a file that turned into a FIFO since the stat must not block the window.
    const int Fd = open(Bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0) return FDatabase.mimeTypeForFile(Name, QMimeDatabase::MatchExtension);
    QFile Content;
    // The QFile closes the descriptor when it is destroyed.
    if (!Content.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      close(Fd);
      return FDatabase.mimeTypeForFile(Name, QMimeDatabase::MatchExtension);
    }
    return FDatabase.mimeTypeForFileNameAndData(Name, &Content);
  }

  QMimeDatabase FDatabase;
};

}  // namespace

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TMimeShellInfo>();
}
