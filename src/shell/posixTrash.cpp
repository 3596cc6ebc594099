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
#include <vector>

#include "platform/PathName.h"
#include "platform/SystemError.h"
#include "shell/posixFileUri.h"

namespace {

constexpr std::size_t MaxNameBytes = 255;  // NAME_MAX of the common Linux file systems
constexpr const char* InfoSuffix = ".trashinfo";
constexpr int MaxAttempts = 10000;
// Bounds the walk up from a folder to the root (a corrupted file system could loop).
constexpr int MaxDepth = 1 << 16;

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Error is the errno value, saved by the caller before it builds What: building a string may
// change errno, and the order in which arguments are evaluated is not fixed.
TTrashResult Failure(int Error, const NarrowString& What) {
  return TTrashResult{false, What + " (" + ErrnoText(Error) + ")"};
}

TTrashResult Refusal(const NarrowString& What) {
  return TTrashResult{false, What};
}

TTrashResult Success() {
  return TTrashResult{true, {}};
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

// Why the open folder Fd may not hold this user's trash, or empty when it may: it must be a
// folder of Uid that nobody else can write to, so that nobody else can put or replace anything
// in it.
NarrowString OwnFolderProblem(int Fd, uid_t Uid, struct stat& St) {
  if (fstat(Fd, &St) != 0) return "cannot be read";
  if (!S_ISDIR(St.st_mode)) return "is not a folder";
  if (St.st_uid != Uid) return "belongs to another user";
  if ((St.st_mode & S_IWOTH) != 0) return "can be written to by other users";
  return NarrowString();
}

// Opens (making it first when missing, mode 0700) the folder Name inside the open folder
// Parent, without following a link, and checks it as OwnFolderProblem does. Path is Name's path
// for messages.
TTrashResult OpenOwnFolderAt(int Parent, const NarrowString& Name, const NarrowString& Path,
                             uid_t Uid, TUniqueFd& Folder) {
  if (mkdirat(Parent, Name.c_str(), 0700) != 0 && errno != EEXIST) {
    const int Error = errno;
    return Failure(Error, "Cannot create the trash folder " + Path);
  }
  Folder.Reset(openat(Parent, Name.c_str(), FolderFlags));
  if (!Folder.Valid()) {
    const int Error = errno;
    if (Error == ELOOP || Error == ENOTDIR)
      return Refusal("The trash folder " + Path + " is not a folder of this user");
    return Failure(Error, "Cannot open the trash folder " + Path);
  }
  struct stat St {};
  if (const NarrowString Problem = OwnFolderProblem(Folder.Get(), Uid, St); !Problem.empty()) {
    Folder.Reset();
    return Refusal("The trash folder " + Path + " " + Problem);
  }
  return Success();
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

// True when the open folder Fd is Target or lies below it: walks up through "..". False also
// when the walk cannot go on (a folder that cannot be searched); callers check both ways.
bool IsAtOrBelow(int Fd, const struct stat& Target) {
  TUniqueFd Current(fcntl(Fd, F_DUPFD_CLOEXEC, 0));
  for (int Depth = 0; Current.Valid() && Depth < MaxDepth; ++Depth) {
    struct stat St {};
    if (fstat(Current.Get(), &St) != 0) return false;
    if (SameFile(St, Target)) return true;
    TUniqueFd Parent(openat(Current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat ParentSt {};
    if (!Parent.Valid() || fstat(Parent.Get(), &ParentSt) != 0) return false;
    if (SameFile(ParentSt, St)) return false;  // the root
    Current = std::move(Parent);
  }
  return false;
}

// The length of the valid UTF-8 sequence at the start of Text, 1 for a byte that starts none:
// the narrow text conversion turns each such sequence into one character, so a cut between
// two of them keeps every character whole.
std::size_t CharacterLength(std::string_view Text) {
  const WideString First = NarrowToWide(Text.substr(0, 4));
  if (First.empty()) return 1;
  const std::size_t Units = First[0] >= 0xD800 && First[0] <= 0xDBFF && First.size() > 1 ? 2 : 1;
  return WideToNarrow(std::u16string_view(First).substr(0, Units)).size();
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

// Renames without replacing anything that appeared at the target in the meantime.
int RenameNoReplace(int FromFolder, const char* FromName, int ToFolder, const char* ToName) {
  if (renameat2(FromFolder, FromName, ToFolder, ToName, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  return RenameWithoutReplacing(FromFolder, FromName, ToFolder, ToName);
}

}  // namespace

int RenameWithoutReplacing(int FromFolder, const char* FromName, int ToFolder, const char* ToName) {
  struct stat St {};
  if (fstatat(FromFolder, FromName, &St, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(St.st_mode)) {
    // rename(2) replaces an empty folder with a folder: the one made here, exclusively.
    if (mkdirat(ToFolder, ToName, 0700) != 0) return -1;
    if (renameat(FromFolder, FromName, ToFolder, ToName) == 0) return 0;
    const int Error = errno;
    unlinkat(ToFolder, ToName, AT_REMOVEDIR);
    errno = Error;
    return -1;
  }
  // A hard link never replaces; a link is linked as itself (no AT_SYMLINK_FOLLOW).
  if (linkat(FromFolder, FromName, ToFolder, ToName, 0) != 0) return -1;
  if (unlinkat(FromFolder, FromName, 0) == 0) return 0;
  const int Error = errno;
  unlinkat(ToFolder, ToName, 0);
  errno = Error;
  return -1;
}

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

TTrashResult OpenHomeTrash(const NarrowString& Dir, uid_t Uid, TTrashFolder& Trash) {
  int Error = 0;
  if (!MakeFolders(Dir, Error)) return Failure(Error, "Cannot create the trash folder " + Dir);
  Trash.Path = Dir;
  Trash.Fd.Reset(open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Trash.Fd.Valid()) {
    Error = errno;
    return Failure(Error, "Cannot open the trash folder " + Dir);
  }
  struct stat St {};
  if (const NarrowString Problem = OwnFolderProblem(Trash.Fd.Get(), Uid, St); !Problem.empty()) {
    Trash.Fd.Reset();
    return Refusal("The trash folder " + Dir + " " + Problem);
  }
  return Success();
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

TTrashResult OpenTopDirTrash(const NarrowString& TopDir, uid_t Uid, TTrashFolder& Trash) {
  TUniqueFd Top(open(TopDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Top.Valid()) {
    const int Error = errno;
    return Failure(Error, "Cannot open the folder " + TopDir);
  }
  const NarrowString UidText = std::to_string(Uid);

  // The shared trash: a real folder with the sticky bit, so that others cannot take away or
  // replace this user's folder in it unless they own it; whoever owns it still can, which the
  // checks on the descriptors make harmless.
  const NarrowString SharedPath = Join(TopDir, ".Trash");
  TUniqueFd Shared(openat(Top.Get(), ".Trash", FolderFlags));
  struct stat SharedSt {};
  if (Shared.Valid() && fstat(Shared.Get(), &SharedSt) == 0 && S_ISDIR(SharedSt.st_mode) &&
      (SharedSt.st_mode & S_ISVTX) != 0) {
    TUniqueFd Mine;
    if (OpenOwnFolderAt(Shared.Get(), UidText, Join(SharedPath, UidText), Uid, Mine).Ok) {
      Trash.Fd = std::move(Mine);
      Trash.Path = Join(SharedPath, UidText);
      return Success();
    }
  }

  const NarrowString OwnName = ".Trash-" + UidText;
  const NarrowString OwnPath = Join(TopDir, OwnName);
  TUniqueFd Own;
  if (TTrashResult Opened = OpenOwnFolderAt(Top.Get(), OwnName, OwnPath, Uid, Own); !Opened.Ok)
    return Opened;
  Trash.Fd = std::move(Own);
  Trash.Path = OwnPath;
  return Success();
}

NarrowString TrashInfoText(const NarrowString& AbsPath, const std::tm& DeletionTime) {
  char Date[32];
  std::strftime(Date, sizeof Date, "%Y-%m-%dT%H:%M:%S", &DeletionTime);
  return "[Trash Info]\nPath=" + PercentEncodePath(AbsPath) + "\nDeletionDate=" + Date + "\n";
}

NarrowString TrashStoredName(const NarrowString& Name, int Attempt) {
  NarrowString Suffix;
  if (Attempt > 1) {
    Suffix = std::to_string(Attempt);
    Suffix.insert(Suffix.begin(), '.');
  }
  const std::size_t Room =
      MaxNameBytes - std::char_traits<char>::length(InfoSuffix) - Suffix.size();
  if (Name.size() <= Room) return Name + Suffix;
  // The longest run of whole characters that fits, and at least the first character.
  std::size_t Cut = CharacterLength(Name);
  for (;;) {
    const std::size_t Next = Cut + CharacterLength(std::string_view(Name).substr(Cut));
    if (Next > Room) break;
    Cut = Next;
  }
  return Name.substr(0, Cut) + Suffix;
}

TTrashResult OpenTrashItem(const NarrowString& Path, TTrashItem& Item) {
  NarrowString Abs = AbsolutePath(Path);
  if (Abs.empty()) {
    const int Error = errno;
    return Failure(Error, "Cannot read the current folder");
  }
  while (Abs.size() > 1 && Abs.back() == '/')
    Abs.pop_back();
  const NarrowString Name(LastPathComponent(Abs));
  if (Name.empty() || Name == "." || Name == "..")
    return Refusal("This item cannot be moved to the trash");
  const NarrowString Parent = ParentOf(Abs);

  // O_PATH: moving an item needs search and write rights on its folder, not read rights.
  Item.Folder.Reset(OpenAnyPath(Parent, O_PATH | O_DIRECTORY));
  if (!Item.Folder.Valid()) {
    const int Error = errno;
    return Failure(Error,
                   Error == ENOENT ? "Cannot find the item" : "Cannot read the item's folder");
  }
  struct stat St {};
  if (fstatat(Item.Folder.Get(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot find the item");
  }
  // The folder without links, so that Path= in the .trashinfo is a plain absolute path and the
  // mount's top folder is found by walking up; it must still name the folder held open.
  std::unique_ptr<char, decltype(&std::free)> Real(realpath(Parent.c_str(), nullptr), &std::free);
  struct stat FolderSt {
  }, RealSt{};
  if (!Real || stat(Real.get(), &RealSt) != 0 || fstat(Item.Folder.Get(), &FolderSt) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot read the item's folder");
  }
  if (!SameFile(FolderSt, RealSt))
    return Refusal("The item's folder was moved while it was being trashed");
  Item.Name = Name;
  Item.AbsPath = Join(Real.get(), Name);
  return Success();
}

TTrashResult MoveIntoTrash(const TTrashFolder& Trash, const TTrashItem& Item) {
  // Trashing the trash, or a part of it, would move the records of other items into files/ or
  // leave them without their item; trashing a folder that holds the trash cannot work.
  struct stat TrashSt {
  }, ItemSt{};
  if (fstat(Trash.Fd.Get(), &TrashSt) != 0 ||
      fstatat(Item.Folder.Get(), Item.Name.c_str(), &ItemSt, AT_SYMLINK_NOFOLLOW) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot find the item");
  }
  if (SameFile(ItemSt, TrashSt) || IsAtOrBelow(Item.Folder.Get(), TrashSt))
    return Refusal("The trash folder " + Trash.Path + " and what it holds cannot be trashed");
  if (S_ISDIR(ItemSt.st_mode) && IsAtOrBelow(Trash.Fd.Get(), ItemSt))
    return Refusal("This folder holds the trash folder " + Trash.Path +
                   ": it cannot be moved into it");

  const uid_t Uid = TrashSt.st_uid;  // checked to be this user when the trash was opened
  const NarrowString FilesPath = Join(Trash.Path, "files");
  const NarrowString InfoPath = Join(Trash.Path, "info");
  TUniqueFd Files, Info;
  if (TTrashResult Opened = OpenOwnFolderAt(Trash.Fd.Get(), "files", FilesPath, Uid, Files);
      !Opened.Ok)
    return Opened;
  if (TTrashResult Opened = OpenOwnFolderAt(Trash.Fd.Get(), "info", InfoPath, Uid, Info);
      !Opened.Ok)
    return Opened;

  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  const NarrowString Text = TrashInfoText(Item.AbsPath, Local);

  for (int Attempt = 1; Attempt <= MaxAttempts; ++Attempt) {
    const NarrowString Candidate = TrashStoredName(Item.Name, Attempt);
    const NarrowString InfoName = Candidate + InfoSuffix;
    // Creating the .trashinfo exclusively reserves the name against other programs trashing
    // at the same time.
    TUniqueFd InfoFile(openat(Info.Get(), InfoName.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!InfoFile.Valid()) {
      if (errno == EEXIST) continue;
      const int Error = errno;
      return Failure(Error, "Cannot write to the trash folder " + InfoPath);
    }
    struct stat St {};
    if (fstatat(Files.Get(), Candidate.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
      // An item left in files/ without its .trashinfo: keep it, take the next name.
      InfoFile.Reset();
      unlinkat(Info.Get(), InfoName.c_str(), 0);
      continue;
    }
    const bool Written = WriteAll(InfoFile.Get(), Text);
    const int WriteError = errno;
    const bool Closed = close(InfoFile.Release()) == 0;
    if (!Written || !Closed) {
      const int Error = !Written ? WriteError : errno;
      unlinkat(Info.Get(), InfoName.c_str(), 0);
      return Failure(Error, "Cannot write to the trash folder " + InfoPath);
    }
    if (RenameNoReplace(Item.Folder.Get(), Item.Name.c_str(), Files.Get(), Candidate.c_str()) == 0)
      return Success();
    const int Error = errno;
    unlinkat(Info.Get(), InfoName.c_str(), 0);
    if (Error == EEXIST) continue;
    return Failure(Error, "Cannot move the item into the trash folder " + FilesPath);
  }
  return Refusal("No free name in the trash folder " + FilesPath);
}

TTrashResult TrashItem(const NarrowString& Path) {
  TTrashItem Item;
  if (TTrashResult Found = OpenTrashItem(Path, Item); !Found.Ok) return Found;
  struct stat FolderSt {};
  if (fstat(Item.Folder.Get(), &FolderSt) != 0) {
    const int Error = errno;
    return Failure(Error, "Cannot read the item's folder");
  }

  TTrashFolder Trash;
  const NarrowString Home = HomeTrashDir();
  dev_t HomeDevice{};
  if (!Home.empty() && DeviceOf(Home, HomeDevice) && HomeDevice == FolderSt.st_dev) {
    if (TTrashResult Opened = OpenHomeTrash(Home, getuid(), Trash); !Opened.Ok) return Opened;
  } else if (TTrashResult Opened =
                 OpenTopDirTrash(MountTopDir(ParentOf(Item.AbsPath)), getuid(), Trash);
             !Opened.Ok) {
    return Opened;
  }
  return MoveIntoTrash(Trash, Item);
}
