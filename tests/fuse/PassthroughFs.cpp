// passthrough_fs: a read-only FUSE view of a folder, served through libfuse's high-level API,
// for the tests and benchmarks of the walk on FUSE file systems.
//
//   passthrough_fs [--use-ino] [--delay-us N] SOURCE MOUNTPOINT
//
// It runs in the foreground, multi-threaded, until the mount point is unmounted
// (fusermount3 -u MOUNTPOINT: it exits with 0) or it gets SIGINT or SIGTERM (it unmounts and
// exits with libfuse's status for that).
// The kernel caches no entry, attribute or missing name (timeouts 0), so every access reaches
// this process.
//
// Inode numbers: by default the view gives what many FUSE file systems give, libfuse's
// made-up numbers: every listed entry (and ".") carries the same d_ino, while stat answers
// libfuse's node ids. --use-ino passes the source's own numbers, in listings and stat alike.
//
// --delay-us N sleeps N microseconds at the start of every lookup and getattr, opendir and
// readdir, to imitate the round trips of a network share.
#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set once before the file system starts; only read while it serves.
struct TOptions {
  int SourceFd = -1;
  bool UseIno = false;
  std::chrono::microseconds Delay{0};
} Options;

void Pause() {
  if (Options.Delay.count() > 0) std::this_thread::sleep_for(Options.Delay);
}

// FUSE paths start with '/'; the source is reached relative to its descriptor.
const char* Relative(const char* Path) {
  return Path[1] == '\0' ? "." : Path + 1;
}

void* Init(fuse_conn_info*, fuse_config* Config) {
  Config->entry_timeout = 0;
  Config->attr_timeout = 0;
  Config->negative_timeout = 0;
  Config->use_ino = Options.UseIno;
  Config->readdir_ino = 0;
  return nullptr;
}

int GetAttr(const char* Path, struct stat* Info, fuse_file_info* File) {
  Pause();
  const int Result = File != nullptr
                         ? ::fstat(static_cast<int>(File->fh), Info)
                         : ::fstatat(Options.SourceFd, Relative(Path), Info, AT_SYMLINK_NOFOLLOW);
  return Result == 0 ? 0 : -errno;
}

int ReadLink(const char* Path, char* Buffer, size_t Size) {
  if (Size == 0) return -EINVAL;
  const ssize_t Length = ::readlinkat(Options.SourceFd, Relative(Path), Buffer, Size - 1);
  if (Length < 0) return -errno;
  Buffer[Length] = '\0';
  return 0;
}

int OpenDir(const char* Path, fuse_file_info* File) {
  Pause();
  const int Fd = ::openat(Options.SourceFd, Relative(Path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return -errno;
  DIR* Folder = ::fdopendir(Fd);
  if (Folder == nullptr) {
    const int Error = errno;
    ::close(Fd);
    return -Error;
  }
  File->fh = reinterpret_cast<uint64_t>(Folder);
  return 0;
}

// Offsets are left to libfuse (offset 0 to the filler): it asks for the whole folder at once
// and again from the start after a rewind. libfuse serialises the calls on one handle.
int ReadDir(const char*, void* Buffer, fuse_fill_dir_t Fill, off_t, fuse_file_info* File,
            fuse_readdir_flags) {
  Pause();
  DIR* Folder = reinterpret_cast<DIR*>(File->fh);
  ::rewinddir(Folder);
  for (;;) {
    errno = 0;  // readdir's end and its errors differ only by errno
    const dirent* Entry = ::readdir(Folder);
    if (Entry == nullptr) return -errno;
    struct stat Info {};
    Info.st_ino = Entry->d_ino;
    Info.st_mode = static_cast<mode_t>(DTTOIF(Entry->d_type));
    if (Fill(Buffer, Entry->d_name, &Info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
      return -ENOMEM;
  }
}

int ReleaseDir(const char*, fuse_file_info* File) {
  ::closedir(reinterpret_cast<DIR*>(File->fh));
  return 0;
}

int Open(const char* Path, fuse_file_info* File) {
  if ((File->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int Fd = ::openat(Options.SourceFd, Relative(Path), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return -errno;
  File->fh = static_cast<uint64_t>(Fd);
  return 0;
}

int Read(const char*, char* Buffer, size_t Size, off_t Offset, fuse_file_info* File) {
  const ssize_t Got = ::pread(static_cast<int>(File->fh), Buffer, Size, Offset);
  return Got >= 0 ? static_cast<int>(Got) : -errno;
}

int Release(const char*, fuse_file_info* File) {
  ::close(static_cast<int>(File->fh));
  return 0;
}

int StatFs(const char*, struct statvfs* Info) {
  return ::fstatvfs(Options.SourceFd, Info) == 0 ? 0 : -errno;
}

int Usage(const char* Program) {
  std::fprintf(stderr, "usage: %s [--use-ino] [--delay-us N] SOURCE MOUNTPOINT\n", Program);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> Folders;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--use-ino") {
      Options.UseIno = true;
    } else if (Arg == "--delay-us" && I + 1 < argc) {
      char* End = nullptr;
      const long long Micros = std::strtoll(argv[++I], &End, 10);
      if (*argv[I] == '\0' || *End != '\0' || Micros < 0) return Usage(argv[0]);
      Options.Delay = std::chrono::microseconds(Micros);
    } else if (!Arg.empty() && Arg[0] != '-') {
      Folders.push_back(Arg);
    } else {
      return Usage(argv[0]);
    }
  }
  if (Folders.size() != 2) return Usage(argv[0]);
  Options.SourceFd = ::open(Folders[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Options.SourceFd < 0) {
    std::fprintf(stderr, "%s: cannot open '%s': %s\n", argv[0], Folders[0].c_str(),
                 std::strerror(errno));
    return 1;
  }

  fuse_operations Operations{};
  Operations.init = Init;
  Operations.getattr = GetAttr;
  Operations.readlink = ReadLink;
  Operations.opendir = OpenDir;
  Operations.readdir = ReadDir;
  Operations.releasedir = ReleaseDir;
  Operations.open = Open;
  Operations.read = Read;
  Operations.release = Release;
  Operations.statfs = StatFs;

  // Foreground and multi-threaded (libfuse's default without -s). auto_unmount: should this
  // process be killed, fusermount3 unmounts after it, so no dead mount stays behind.
  std::vector<char*> FuseArgs{argv[0], const_cast<char*>("-f"), const_cast<char*>("-o"),
                              const_cast<char*>("ro,auto_unmount,fsname=passthrough_fs"),
                              Folders[1].data()};
  return fuse_main(static_cast<int>(FuseArgs.size()), FuseArgs.data(), &Operations, nullptr);
}
