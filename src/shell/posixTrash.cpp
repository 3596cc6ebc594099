#include "shell/posixTrash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "shell/posixFileUri.h"

namespace {

// Owns one file descriptor.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Fd) : FFd(Fd) {}
  ~TFileDescriptor() { Close(); }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Closes now; false when close reports an error (a write that did not reach the disk).
  bool Close() {
    if (FFd < 0) return true;
    const int Result = close(FFd);
    FFd = -1;
    return Result == 0;
  }

 private:
  int FFd;
};

constexpr std::size_t MaxNameBytes = 255;  // NAME_MAX of the common Linux file systems
constexpr const char* InfoSuffix = ".trashinfo";
constexpr int MaxAttempts = 10000;

NarrowString ErrorText(int Error) {
  return std::system_category().message(Error);
}

// Error is the errno value, saved by the caller before it builds What: building a string may
// change errno, and the order in which arguments are evaluated is not fixed.
TTrashResult Failure(int Error, const NarrowString& What) {
  return TTrashResult{false, What + " (" + ErrorText(Error) + ")"};
}

NarrowString Join(const NarrowString& Folder, const NarrowString& Name) {
  if (!Folder.empty() && Folder.back() == '/') return Folder + Name;
  return Folder + '/' + Name;
}

// The folder part of an absolute path without a trailing '/': "/" for "/x".
NarrowString ParentOf(const NarrowString& Path) {
  const auto Slash = Path.rfind('/');
  if (Slash == NarrowString::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

// mkdir -p with mode 0700 for every folder it creates.
bool MakeFolders(const NarrowString& Path, int& Error) {
  for (std::size_t End = 1; End <= Path.size(); ++End) {
    if (End != Path.size() && Path[End] != '/') continue;
    const NarrowString Part = Path.substr(0, End);
    if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) {
      Error = errno;
      return false;
    }
  }
  struct stat St {};
  if (stat(Path.c_str(), &St) != 0) {
    Error = errno;
    return false;
  }
  if (!S_ISDIR(St.st_mode)) {
    Error = ENOTDIR;
    return false;
  }
  return true;
}

// The device that a path lies on, or would lie on once created: that of its nearest existing
// ancestor.
bool DeviceOf(NarrowString Path, dev_t& Device) {
  for (;;) {
    struct stat St {};
    if (stat(Path.c_str(), &St) == 0) {
      Device = St.st_dev;
      return true;
    }
    if ((errno != ENOENT && errno != ENOTDIR) || Path == "/" || Path == ".") return false;
    Path = ParentOf(Path);
  }
}

// A folder of our own that is not a link: a trash may be used only when nobody else controls it.
bool IsOwnFolder(const NarrowString& Path, uid_t Uid) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == Uid;
}

// The name under which the item is stored in files/: its own name for the first attempt, then
// "name.2", "name.3", ... Long names are cut (at a UTF-8 character boundary) so that the
// .trashinfo name stays within the file system's limit; Path= keeps the full name.
NarrowString CandidateName(const NarrowString& Name, int Attempt) {
  NarrowString Suffix;
  if (Attempt > 1) {
    Suffix = std::to_string(Attempt);
    Suffix.insert(Suffix.begin(), '.');
  }
  const std::size_t Room =
      MaxNameBytes - std::char_traits<char>::length(InfoSuffix) - Suffix.size();
  if (Name.size() <= Room) return Name + Suffix;
  std::size_t Cut = Room;
  while (Cut > 0 && (static_cast<unsigned char>(Name[Cut]) & 0xC0) == 0x80)
    --Cut;
  return Name.substr(0, Cut) + Suffix;
}

bool WriteAll(int Fd, const NarrowString& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t Written = write(Fd, Text.data() + Done, Text.size() - Done);
    if (Written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<std::size_t>(Written);
  }
  return true;
}

// Renames without replacing anything that appeared at the target in the meantime; falls back to
// rename(2) on file systems that lack RENAME_NOREPLACE (the target was checked just before).
int RenameNoReplace(const NarrowString& From, int ToFolder, const NarrowString& ToName) {
  if (renameat2(AT_FDCWD, From.c_str(), ToFolder, ToName.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  return renameat(AT_FDCWD, From.c_str(), ToFolder, ToName.c_str());
}

}  // namespace

NarrowString HomeTrashDir() {
  const char* DataHome = std::getenv("XDG_DATA_HOME");
  if (DataHome != nullptr && DataHome[0] == '/') return Join(DataHome, "Trash");
  NarrowString Home;
  if (const char* Env = std::getenv("HOME"); Env != nullptr && Env[0] != 0) {
    Home = Env;
  } else {
    long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> Buffer(Size > 0 ? static_cast<std::size_t>(Size) : 16384);
    struct passwd Entry {};
    struct passwd* Found = nullptr;
    if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 &&
        Found != nullptr && Found->pw_dir != nullptr)
      Home = Found->pw_dir;
  }
  if (Home.empty()) return NarrowString();
  return Join(Home, ".local/share/Trash");
}

NarrowString MountTopDir(const NarrowString& RealFolder) {
  NarrowString Top = RealFolder;
  struct stat St {};
  if (stat(Top.c_str(), &St) != 0) return Top;
  while (Top != "/") {
    const NarrowString Parent = ParentOf(Top);
    struct stat ParentSt {};
    if (stat(Parent.c_str(), &ParentSt) != 0 || ParentSt.st_dev != St.st_dev) break;
    Top = Parent;
  }
  return Top;
}

TTrashResult TopDirTrash(const NarrowString& TopDir, uid_t Uid, NarrowString& TrashDir) {
  const NarrowString UidText = std::to_string(Uid);
  const NarrowString Shared = Join(TopDir, ".Trash");
  struct stat St {};
  if (lstat(Shared.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & S_ISVTX) != 0) {
    const NarrowString Mine = Join(Shared, UidText);
    mkdir(Mine.c_str(), 0700);  // whether it was there, or could be made, is checked next
    if (IsOwnFolder(Mine, Uid)) {
      TrashDir = Mine;
      return TTrashResult{true, {}};
    }
  }
  const NarrowString Own = Join(TopDir, ".Trash-" + UidText);
  if (mkdir(Own.c_str(), 0700) != 0 && errno != EEXIST) {
    const int Error = errno;
    return Failure(Error, "Cannot create the trash folder " + Own);
  }
  if (!IsOwnFolder(Own, Uid))
    return TTrashResult{false, "The trash folder " + Own + " is not a folder of this user"};
  TrashDir = Own;
  return TTrashResult{true, {}};
}

NarrowString TrashInfoText(const NarrowString& AbsPath, const std::tm& DeletionTime) {
  char Date[32];
  std::strftime(Date, sizeof Date, "%Y-%m-%dT%H:%M:%S", &DeletionTime);
  return "[Trash Info]\nPath=" + PercentEncodePath(AbsPath) + "\nDeletionDate=" + Date + "\n";
}

TTrashResult MoveIntoTrash(const NarrowString& TrashDir, const NarrowString& AbsPath) {
  const NarrowString FilesDir = Join(TrashDir, "files");
  const NarrowString InfoDir = Join(TrashDir, "info");
  for (const NarrowString* Dir : {&FilesDir, &InfoDir}) {
    if (mkdir(Dir->c_str(), 0700) != 0 && errno != EEXIST) {
      const int Error = errno;
      return Failure(Error, "Cannot create the trash folder " + *Dir);
    }
  }
  TFileDescriptor Files(open(FilesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Files.Valid()) {
    const int Error = errno;
    return Failure(Error, "Cannot open the trash folder " + FilesDir);
  }
  TFileDescriptor Info(open(InfoDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Info.Valid()) {
    const int Error = errno;
    return Failure(Error, "Cannot open the trash folder " + InfoDir);
  }

  const NarrowString Name = AbsPath.substr(AbsPath.rfind('/') + 1);
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  const NarrowString Text = TrashInfoText(AbsPath, Local);

  for (int Attempt = 1; Attempt <= MaxAttempts; ++Attempt) {
    const NarrowString Candidate = CandidateName(Name, Attempt);
    const NarrowString InfoName = Candidate + InfoSuffix;
    // Creating the .trashinfo exclusively reserves the name against other programs trashing
    // at the same time.
    TFileDescriptor InfoFile(openat(Info.Get(), InfoName.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!InfoFile.Valid()) {
      if (errno == EEXIST) continue;
      const int Error = errno;
      return Failure(Error, "Cannot write to the trash folder " + InfoDir);
    }
    struct stat St {};
    if (fstatat(Files.Get(), Candidate.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
      // An item left in files/ without its .trashinfo: keep it, take the next name.
      InfoFile.Close();
      unlinkat(Info.Get(), InfoName.c_str(), 0);
      continue;
    }
    if (!WriteAll(InfoFile.Get(), Text) || !InfoFile.Close()) {
      const int Error = errno;
      unlinkat(Info.Get(), InfoName.c_str(), 0);
      return Failure(Error, "Cannot write to the trash folder " + InfoDir);
    }
    if (RenameNoReplace(AbsPath, Files.Get(), Candidate) == 0) return TTrashResult{true, {}};
    const int Error = errno;
    unlinkat(Info.Get(), InfoName.c_str(), 0);
    if (Error == EEXIST) continue;
    return Failure(Error, "Cannot move the item into the trash folder " + FilesDir);
  }
  return TTrashResult{false, "No free name in the trash folder " + FilesDir};
}

TTrashResult TrashItem(const NarrowString& Path) {
  NarrowString Item = AbsolutePath(Path);
  if (Item.empty()) {
    const int Error = errno;
    return Failure(Error, "Cannot read the current folder");
  }
  while (Item.size() > 1 && Item.back() == '/')
    Item.pop_back();
  const NarrowString Name = Item.substr(Item.rfind('/') + 1);
  if (Name.empty() || Name == "." || Name == "..")
    return TTrashResult{false, "This item cannot be moved to the trash"};

  struct stat ItemSt {};
  if (lstat(Item.c_str(), &ItemSt) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot find the item");
  }

  // The folder without links, so that Path= in the .trashinfo is a plain absolute path and the
  // mount's top folder is found by walking up.
  std::unique_ptr<char, decltype(&std::free)> Real(realpath(ParentOf(Item).c_str(), nullptr),
                                                   &std::free);
  if (!Real) {
    const int Error = errno;
    return Failure(Error, "Cannot read the item's folder");
  }
  const NarrowString Folder(Real.get());
  const NarrowString AbsPath = Join(Folder, Name);
  struct stat FolderSt {};
  if (stat(Folder.c_str(), &FolderSt) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot read the item's folder");
  }

  const NarrowString Home = HomeTrashDir();
  dev_t HomeDevice{};
  if (!Home.empty() && DeviceOf(Home, HomeDevice) && HomeDevice == FolderSt.st_dev) {
    int Error = 0;
    if (!MakeFolders(Home, Error)) return Failure(Error, "Cannot create the trash folder " + Home);
    return MoveIntoTrash(Home, AbsPath);
  }
  NarrowString TrashDir;
  if (TTrashResult Found = TopDirTrash(MountTopDir(Folder), getuid(), TrashDir); !Found.Ok)
    return Found;
  return MoveIntoTrash(TrashDir, AbsPath);
}
