// Fixtures for the POSIX shell tests: a real folder tree made in a temp folder for one test and
// removed with it, a scoped environment variable, and small file-system probes on exact bytes.
// Header-only, as the helper sources of this folder are built for every platform.
#pragma once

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
#include <vector>

#include <gtest/gtest.h>

// A new empty folder below $TMPDIR (or /tmp), removed with its contents on destruction. Paths
// are narrow byte strings; Path("a/b") joins with '/'.
class TTempTree {
 public:
  TTempTree() {
    const char* Base = std::getenv("TMPDIR");
    std::string Template =
        std::string(Base != nullptr && Base[0] == '/' ? Base : "/tmp") + "/sf-shell-XXXXXX";
    if (mkdtemp(Template.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed for " << Template;
      return;
    }
    // The folder's real path, as the trash records it.
    char* Real = realpath(Template.c_str(), nullptr);
    FRoot = Real != nullptr ? Real : Template;
    std::free(Real);
  }
  ~TTempTree() {
    std::error_code Error;
    // Give back the rights that a test took away, so that everything can be removed.
    for (auto It = std::filesystem::recursive_directory_iterator(
             FRoot, std::filesystem::directory_options::skip_permission_denied, Error);
         !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error)) {
      if (It->is_directory(Error) && !It->is_symlink(Error)) chmod(It->path().c_str(), 0700);
    }
    std::filesystem::remove_all(FRoot, Error);
  }
  TTempTree(const TTempTree&) = delete;
  TTempTree& operator=(const TTempTree&) = delete;

  const std::string& Root() const { return FRoot; }
  std::string Path(const std::string& Relative) const { return FRoot + "/" + Relative; }

  // Makes a file with Content, and its missing parent folders.
  std::string File(const std::string& Relative, const std::string& Content = "content") const {
    const std::string Full = Path(Relative);
    MakeParents(Full);
    std::ofstream Out(Full, std::ios::binary);
    Out << Content;
    EXPECT_TRUE(Out.good()) << "cannot write " << Full;
    return Full;
  }
  std::string Folder(const std::string& Relative) const {
    const std::string Full = Path(Relative);
    std::error_code Error;
    std::filesystem::create_directories(Full, Error);
    EXPECT_FALSE(Error) << "cannot make " << Full;
    return Full;
  }
  std::string Link(const std::string& Relative, const std::string& Target) const {
    const std::string Full = Path(Relative);
    MakeParents(Full);
    EXPECT_EQ(symlink(Target.c_str(), Full.c_str()), 0) << "cannot link " << Full;
    return Full;
  }

 private:
  static void MakeParents(const std::string& Full) {
    std::error_code Error;
    std::filesystem::create_directories(std::filesystem::path(Full).parent_path(), Error);
  }

  std::string FRoot;
};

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
