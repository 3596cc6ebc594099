// POSIX path helpers shared by the existence tests and the folder lister (Linux only).
//
// Paths of any length: a path longer than PATH_MAX is opened in steps with openat, each step a
// run of whole components shorter than PATH_MAX, so a folder nested deeper than the system's
// path limit can still be listed and tested. Links are followed in every component, as open()
// follows them.
#pragma once

#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// Owns one file descriptor; closes it on destruction. Move-only.
class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int Fd) : FFd(Fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
  TUniqueFd& operator=(TUniqueFd&& Other) noexcept {
    if (this != &Other) Reset(std::exchange(Other.FFd, -1));
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Gives up ownership: the caller closes the descriptor (to see close's own result).
  int Release() { return std::exchange(FFd, -1); }
  void Reset(int Fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }

 private:
  int FFd = -1;
};

// openat(AT_FDCWD, Path, Flags) for a path of any length. O_CLOEXEC is added. Returns -1 with
// errno set on failure (ENAMETOOLONG only when one component alone is too long).
int OpenAnyPath(const std::string& Path, int Flags);

// stat() for a path of any length, links followed. False when the path names nothing.
bool StatAnyPath(const std::string& Path, struct stat& Info);

// Whether two stats describe one file: the same device and inode (links, bind mounts and
// renames give one file several paths).
inline bool SameFile(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// The real path of what the open descriptor Fd refers to (the kernel's own answer, through
// /proc/self/fd), links resolved. False when it cannot be told (no /proc, or a path too long).
bool RealPathOfFd(int Fd, std::string& Out);
