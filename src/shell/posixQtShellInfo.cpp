// Linux type descriptions from shared-mime-info, through QtCore's QMimeDatabase.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include "platform/QtText.h"
#include "platform/posixPath.h"
#include "shell/posixMimeApps.h"
#include "shell/sysShellUtils.h"

namespace {

// O_NONBLOCK: a file with a lease held by another process is not waited for.
constexpr int ContentFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens for reading the file that Probe, a descriptor opened with O_PATH, holds: through its
// entry in /proc/self/fd, which leads to the descriptor's own file whatever its path names by
// now, so no other file (a device or a FIFO put in its place) is ever opened. -1 where /proc is
// not the kernel's (not mounted, or something else in its place).
int ReopenForReading(int Probe) {
  const TUniqueFd Table(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct statfs Fs {};
  if (!Table.Valid() || ::fstatfs(Table.Get(), &Fs) != 0 || Fs.f_type != PROC_SUPER_MAGIC)
    return -1;
  return ::openat(Table.Get(), std::to_string(Probe).c_str(), ContentFlags);
}

WideString ToWide(const QString& Text) {
  return WideString(Utf16Of(Text));
}

WideString Lowered(WideString Text) {
  LowerCaseWide(Text.data(), Text.size());
  return Text;
}

// Whether Text matches the glob Pattern as shared-mime-info writes them: '*' any run of
// characters, '?' one character, "[...]" one of a set (ranges "0-9", negated by a leading '!'
// or '^'), any other character itself. One code unit is one character.
bool GlobMatches(std::u16string_view Pattern, std::u16string_view Text) {
  // One pattern element at P against C; Next is where the element ends.
  const auto MatchOne = [&Pattern](std::size_t P, char16_t C, std::size_t& Next) {
    Next = P + 1;
    if (Pattern[P] == u'?') return true;
    if (Pattern[P] != u'[') return Pattern[P] == C;
    std::size_t I = P + 1;
    const bool Negated = I < Pattern.size() && (Pattern[I] == u'!' || Pattern[I] == u'^');
    if (Negated) ++I;
    bool In = false;
    // A ']' first in the set is one of its members.
    for (bool First = true; I < Pattern.size() && (First || Pattern[I] != u']'); First = false) {
      if (I + 2 < Pattern.size() && Pattern[I + 1] == u'-' && Pattern[I + 2] != u']') {
        In = In || (Pattern[I] <= C && C <= Pattern[I + 2]);
        I += 3;
      } else {
        In = In || Pattern[I] == C;
        ++I;
      }
    }
    if (I >= Pattern.size()) return Pattern[P] == C;  // no closing ']': a plain '['
    Next = I + 1;
    return In != Negated;
  };
  // The classic walk: on a mismatch, the last '*' takes one more character.
  std::size_t P = 0;
  std::size_t T = 0;
  std::size_t StarP = std::u16string_view::npos;
  std::size_t StarT = 0;
  while (T < Text.size()) {
    std::size_t Next = 0;
    if (P < Pattern.size() && Pattern[P] == u'*') {
      StarP = ++P;
      StarT = T;
    } else if (P < Pattern.size() && MatchOne(P, Text[T], Next)) {
      P = Next;
      ++T;
    } else if (StarP != std::u16string_view::npos) {
      P = StarP;
      T = ++StarT;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == u'*')
    ++P;
  return P == Pattern.size();
}

bool IsWildcard(char16_t C) {
  return C == u'*' || C == u'?' || C == u'[';
}

// The database's name patterns that a file name without an extension can match, lower-cased
// (names are compared without regard to case, as the type cache keys them): the literal names
// in a hash set, and the few wildcard patterns besides "*.ext" ones. A name without an extension
// never ends with ".ext" when "ext" holds none of the characters that end an extension's search
// ('/', '\', ':'), as its last dot would then start an extension: such patterns are left out.
class TNamePatterns {
 public:
  explicit TNamePatterns(const QMimeDatabase& Database) {
    for (const QMimeType& Type : Database.allMimeTypes()) {
      for (const QString& Text : Type.globPatterns()) {
        WideString Pattern = Lowered(ToWide(Text));
        const auto Wild = std::find_if(Pattern.begin(), Pattern.end(), IsWildcard);
        if (Wild == Pattern.end()) {
          FLiterals.insert(std::move(Pattern));
        } else if (!IsExtensionPattern(Pattern)) {
          FWildcards.push_back(std::move(Pattern));
        }
      }
    }
  }

  bool Matches(const WideString& Name) const {
    const WideString Lower = Lowered(Name);
    if (FLiterals.count(Lower) != 0) return true;
    for (const WideString& Pattern : FWildcards)
      if (GlobMatches(Pattern, Lower)) return true;
    return false;
  }

 private:
  static bool IsExtensionPattern(std::u16string_view Pattern) {
    if (Pattern.size() < 2 || Pattern[0] != u'*') return false;
    const std::u16string_view Suffix = Pattern.substr(1);
    if (std::find_if(Suffix.begin(), Suffix.end(), IsWildcard) != Suffix.end()) return false;
    const std::size_t Dot = Suffix.rfind(u'.');
    return Dot != std::u16string_view::npos &&
           Suffix.find_first_of(u"/\\:", Dot) == std::u16string_view::npos;
  }

  std::unordered_set<WideString> FLiterals;
  std::vector<WideString> FWildcards;
};

// Does what QMimeDatabase::mimeTypeForFile does, but reaches the file by its exact bytes and
// through descriptors, so that a path longer than PATH_MAX works too: Qt turns a name that is not
// valid UTF-8 into U+FFFD, so a QString path would name nothing, and it opens by path. The type
// comes from the kind of entry (links followed), else from the name and the content. Only the
// entry probed is ever opened for reading, and only when it is a regular file.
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
    // O_PATH reaches the entry without opening what it is: no read permission needed, and a
    // device or a FIFO is not opened (opening a device can act on it, and a FIFO may wait for a
    // writer).
    const TUniqueFd Probe(OpenAnyPath(Bytes, O_PATH));
    struct stat Probed {};
    if (!Probe.Valid() || fstat(Probe.Get(), &Probed) != 0) return ByName();
    if (S_ISDIR(Probed.st_mode)) return Named("inode/directory");
    if (S_ISCHR(Probed.st_mode)) return Named("inode/chardevice");
    if (S_ISBLK(Probed.st_mode)) return Named("inode/blockdevice");
    if (S_ISFIFO(Probed.st_mode)) return Named("inode/fifo");
    if (S_ISSOCK(Probed.st_mode)) return Named("inode/socket");
    if (!S_ISREG(Probed.st_mode)) return ByName();
    TUniqueFd Fd(ReopenForReading(Probe.Get()));
    struct stat Opened {};
    if (!Fd.Valid() || fstat(Fd.Get(), &Opened) != 0 || !S_ISREG(Opened.st_mode) ||
        !SameFile(Probed, Opened))
      return ByName();
    QFile Content;
    // From here on the QFile closes the descriptor when it is destroyed.
    if (!Content.open(Fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return ByName();
    Fd.Release();
    return FDatabase.mimeTypeForFileNameAndData(Name, &Content);
  }

  bool HasNamePattern(const WideString& Name) {
    if (!FPatterns) FPatterns.emplace(FDatabase);
    return FPatterns->Matches(Name);
  }

  // What the database gives a name that no pattern matches: its default type.
  QMimeType Unpatterned() { return Named("application/octet-stream"); }
  // The type of every entry of Kind, a folder or a special file.
  QMimeType OfKind(TEntryKind Kind) {
    switch (Kind) {
      case TEntryKind::Folder:
        return Named("inode/directory");
      case TEntryKind::CharDevice:
        return Named("inode/chardevice");
      case TEntryKind::BlockDevice:
        return Named("inode/blockdevice");
      case TEntryKind::Fifo:
        return Named("inode/fifo");
      case TEntryKind::Socket:
        return Named("inode/socket");
      default:
        return Unpatterned();
    }
  }

 private:
  QMimeType Named(const char* Name) { return FDatabase.mimeTypeForName(QLatin1String(Name)); }

  QMimeDatabase FDatabase;
  std::optional<TNamePatterns> FPatterns;  // made on first use
};

class TMimeShellInfo final : public TSystemShellInfo {
 public:
  WideString GetTypeName(const WideString& Path) override {
    return ToWide(FTyper.TypeOf(WideToNarrow(Path)).comment());
  }
  bool HasNamePattern(const WideString& Name) override { return FTyper.HasNamePattern(Name); }
  WideString GetUnpatternedTypeName() override { return ToWide(FTyper.Unpatterned().comment()); }
  WideString GetKindTypeName(TEntryKind Kind, const WideString&) override {
    return ToWide(FTyper.OfKind(Kind).comment());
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

const bool KeyFilesByWholeName = true;

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TMimeShellInfo>();
}
