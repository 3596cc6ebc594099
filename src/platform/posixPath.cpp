#include "platform/posixPath.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>

namespace {

// Intermediate folders need only search permission, as they do for a plain open().
constexpr int StepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

int OpenAnyPath(const std::string& Path, int Flags) {
  Flags |= O_CLOEXEC;
  if (Path.size() < PATH_MAX) return ::openat(AT_FDCWD, Path.c_str(), Flags);

  TUniqueFd Dir;  // invalid: relative to the working folder
  std::size_t Pos = 0;
  std::string Step;
  while (Path.size() - Pos >= PATH_MAX) {
    // The longest run of whole components that stays below PATH_MAX.
    std::size_t Cut = Path.rfind('/', Pos + PATH_MAX - 2);
    if (Cut == std::string::npos || Cut < Pos) {
      errno = ENAMETOOLONG;
      return -1;
    }
    if (Cut == Pos && Pos != 0) {  // a component of PATH_MAX bytes or more
      errno = ENAMETOOLONG;
      return -1;
    }
    const char* StepName = "/";
    if (Cut != Pos) {
      Step.assign(Path, Pos, Cut - Pos);
      StepName = Step.c_str();
    }
    int Fd = ::openat(Dir.Valid() ? Dir.Get() : AT_FDCWD, StepName, StepFlags);
    if (Fd < 0) return -1;
    Dir.Reset(Fd);
    Pos = Cut + 1;
    while (Pos < Path.size() && Path[Pos] == '/')
      ++Pos;
  }
  // A path that ends with separators leaves an empty rest: the folder reached itself.
  return ::openat(Dir.Get(), Pos < Path.size() ? Path.c_str() + Pos : ".", Flags);
}

bool StatAnyPath(const std::string& Path, struct stat& Info) {
  if (Path.size() < PATH_MAX) return ::stat(Path.c_str(), &Info) == 0;
  TUniqueFd Fd(OpenAnyPath(Path, O_PATH));
  return Fd.Valid() && ::fstat(Fd.Get(), &Info) == 0;
}

bool RealPathOfFd(int Fd, std::string& Out) {
  const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
  for (std::size_t Size = 256; Size <= 64 * 1024; Size *= 4) {
    Out.resize(Size);
    const ssize_t Length = ::readlink(Link.c_str(), Out.data(), Size);
    if (Length < 0) return false;
    if (static_cast<std::size_t>(Length) < Size) {
      Out.resize(static_cast<std::size_t>(Length));
      // Only an absolute path is a real path ("anon_inode:..." and the like are not).
      return !Out.empty() && Out[0] == '/';
    }
  }
  return false;
}
