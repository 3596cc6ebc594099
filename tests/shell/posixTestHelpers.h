// Fixtures for the POSIX shell tests: the shared temp tree, a scoped environment variable, and
// small file-system probes on exact bytes.
// Header-only, as the helper sources of this folder are built for every platform.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempTree.h"

// Sets (or, with no value, unsets) an environment variable for the scope's lifetime.
class TScopedEnv {
 public:
  TScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  ~TScopedEnv() {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

// True when something (a link counts as itself) has that name.
inline bool Exists(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0;
}

inline bool IsLink(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The names in a folder, sorted; empty when it cannot be read.
inline std::vector<std::string> ListFolder(const std::string& Path) {
  std::vector<std::string> Names;
  std::error_code Error;
  for (std::filesystem::directory_iterator It(Path, Error), End; !Error && It != End;
       It.increment(Error))
    Names.push_back(It->path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A chain of Levels nested folders named Name below Root, made with mkdirat/openat so that its
// bottom lies deeper than PATH_MAX, with entries added at the bottom. Removed again on
// destruction, bottom first (std::filesystem cannot remove paths that long).
class TDeepChain {
 public:
  TDeepChain(const std::string& Root, const std::string& Name, int Levels)
      : FName(Name), FLevels(Levels), FBottom(Root) {
    int Fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int I = 0; I < Levels && Fd >= 0; ++I) {
      ::mkdirat(Fd, Name.c_str(), 0755);
      const int Next = ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(Fd);
      Fd = Next;
      FBottom += "/" + Name;
    }
    EXPECT_GE(Fd, 0) << "cannot make the chain below " << Root;
    FFd = Fd;
  }
  ~TDeepChain() {
    if (FFd < 0) return;
    for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It)
      ::unlinkat(FFd, It->first.c_str(), It->second ? AT_REMOVEDIR : 0);
    int Fd = FFd;
    for (int Depth = FLevels; Depth > 0 && Fd >= 0; --Depth) {
      const int Up = ::openat(Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(Fd);
      Fd = Up;
      if (Fd >= 0) ::unlinkat(Fd, FName.c_str(), AT_REMOVEDIR);
    }
    if (Fd >= 0) ::close(Fd);
  }
  TDeepChain(const TDeepChain&) = delete;
  TDeepChain& operator=(const TDeepChain&) = delete;

  // The full path of the bottom folder, or of an entry in it.
  const std::string& Bottom() const { return FBottom; }
  std::string Path(const std::string& Entry) const { return FBottom + "/" + Entry; }

  // Make a file, an empty folder or a FIFO at the bottom; each returns the entry's full path.
  std::string File(const std::string& Entry, const std::string& Content) {
    const int Fd = ::openat(FFd, Entry.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(Fd, 0) << "cannot make " << Entry;
    if (Fd >= 0) {
      EXPECT_EQ(::write(Fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
      ::close(Fd);
      FEntries.emplace_back(Entry, false);
    }
    return Path(Entry);
  }
  std::string Folder(const std::string& Entry) {
    EXPECT_EQ(::mkdirat(FFd, Entry.c_str(), 0755), 0) << "cannot make " << Entry;
    FEntries.emplace_back(Entry, true);
    return Path(Entry);
  }
  std::string Fifo(const std::string& Entry) {
    EXPECT_EQ(::mkfifoat(FFd, Entry.c_str(), 0600), 0) << "cannot make " << Entry;
    FEntries.emplace_back(Entry, false);
    return Path(Entry);
  }

 private:
  std::string FName;
  int FLevels;
  std::string FBottom;
  int FFd = -1;                                        // the bottom folder
  std::vector<std::pair<std::string, bool>> FEntries;  // made at the bottom; true: a folder
};
