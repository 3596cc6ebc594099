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
