// Linux type descriptions from shared-mime-info, through QtCore's QMimeDatabase.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include "platform/posixPath.h"
#include "shell/posixMimeApps.h"
#include "shell/sysShellUtils.h"

namespace {

#ifdef O_PATH
// Reaches the entry without opening what it is: no read permission needed, and a device or a
// FIFO is not opened (opening a device can act on it, and a FIFO may wait for a writer).
constexpr int ProbeFlags = O_PATH;
#else
constexpr int ProbeFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif
// O_NONBLOCK: a file that turned into a FIFO since the probe must not block the window.
constexpr int ContentFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

bool SameEntry(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Does what QMimeDatabase::mimeTypeForFile does, but reaches the file by its exact bytes and
// through descriptors, so that a path longer than PATH_MAX works too: Qt turns a name that is not
// valid UTF-8 into U+FFFD, so a QString path would name nothing, and it opens by path. The type
// comes from the kind of entry (links followed), else from the name and the content.
class TMimeTyper {
 public:
  QMimeType TypeOf(const NarrowString& Bytes) {
    // Only the name's glob patterns are matched against the decoded name, so the lossy
    // decoding of odd bytes cannot lead to another file.
    const QString Name =
        QFile::decodeName(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    const auto ByName = [&] {
      return FDatabase.mimeTypeForFile(Name, QMimeDatabase::MatchExtension);
    };
    struct stat Probed {};
    {
      TUniqueFd Probe(OpenAnyPath(Bytes, ProbeFlags));
      if (!Probe.Valid() || fstat(Probe.Get(), &Probed) != 0) return ByName();
    }
    if (S_ISDIR(Probed.st_mode)) return Named("inode/directory");
    if (S_ISCHR(Probed.st_mode)) return Named("inode/chardevice");
    if (S_ISBLK(Probed.st_mode)) return Named("inode/blockdevice");
    if (S_ISFIFO(Probed.st_mode)) return Named("inode/fifo");
    if (S_ISSOCK(Probed.st_mode)) return Named("inode/socket");
    // A regular file: open it for its content, and read only when the descriptor holds the
    // entry probed above (it may have been replaced in between).
    TUniqueFd Fd(OpenAnyPath(Bytes, ContentFlags));
    struct stat Opened {};
    if (!Fd.Valid() || fstat(Fd.Get(), &Opened) != 0 || !S_ISREG(Opened.st_mode) ||
        !SameEntry(Probed, Opened))
      return ByName();
    QFile Content;
    // From here on the QFile closes the descriptor when it is destroyed.
    if (!Content.open(Fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return ByName();
    Fd.Release();
    return FDatabase.mimeTypeForFileNameAndData(Name, &Content);
  }

 private:
  QMimeType Named(const char* Name) { return FDatabase.mimeTypeForName(QLatin1String(Name)); }

  QMimeDatabase FDatabase;
};

class TMimeShellInfo final : public TSystemShellInfo {
 public:
  WideString GetTypeName(const WideString& Path) override {
    const QString Comment = FTyper.TypeOf(WideToNarrow(Path)).comment();
    return WideString(reinterpret_cast<const char16_t*>(Comment.utf16()),
                      static_cast<std::size_t>(Comment.size()));
  }

 private:
  TMimeTyper FTyper;
};

NarrowString Latin1(const QString& Text) {
  return Text.toLatin1().toStdString();
}

}  // namespace

std::vector<NarrowString> MimeTypeNamesOf(const WideString& Path) {
  TMimeTyper Typer;
  const QMimeType Type = Typer.TypeOf(WideToNarrow(Path));
  std::vector<NarrowString> Names;
  if (!Type.isValid()) return Names;
  Names.push_back(Latin1(Type.name()));
  for (const QString& Alias : Type.aliases())
    Names.push_back(Latin1(Alias));
  // Every type of a file is at last a kind of application/octet-stream: an application for
  // that (a hex editor) opens anything, but is not what the user means to open a file with.
  for (const QString& Ancestor : Type.allAncestors())
    if (Ancestor != QLatin1String("application/octet-stream")) Names.push_back(Latin1(Ancestor));
  return Names;
}

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TMimeShellInfo>();
}
