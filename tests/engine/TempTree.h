// A small real folder tree made in the temp folder for one test and removed with it.
//
//   TempTree Tree({"docs/", "docs/readme.txt", "empty/"});
//
// A path ending with '/' is a folder; any other path is a file whose content is its own path
// (so files differ in size). Missing parent folders are made on the way. Paths use '/' and are
// relative to the tree's root; Narrow() and Wide() give the platform's own form of them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Text.h"

class TempTree {
 public:
  explicit TempTree(std::initializer_list<std::string_view> Paths = {}) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> Serial{0};
    const auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (unsigned Attempt = 0;; ++Attempt) {
      FRoot = fs::temp_directory_path() /
              ("sf-tree-" + std::to_string(Stamp) + "-" + std::to_string(Serial++));
      std::error_code Error;
      if (fs::create_directory(FRoot, Error)) break;
      if (Attempt > 100) throw fs::filesystem_error("no temp folder", FRoot, Error);
    }
    FRoot.make_preferred();
    for (std::string_view Path : Paths)
      Add(Path);
  }
  ~TempTree() {
    std::error_code Error;
    // Give back permissions a test took away, so that everything can be removed.
    for (auto It = std::filesystem::recursive_directory_iterator(
             FRoot, std::filesystem::directory_options::skip_permission_denied, Error);
         !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error)) {
      std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, Error);
    }
    std::filesystem::remove_all(FRoot, Error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Makes a folder (trailing '/') or a file with Content (default: its own relative path).
  void Add(std::string_view Relative, std::string_view Content = {}) {
    namespace fs = std::filesystem;
    if (!Relative.empty() && Relative.back() == '/') {
      fs::create_directories(Path(Relative.substr(0, Relative.size() - 1)));
      return;
    }
    const fs::path File = Path(Relative);
    fs::create_directories(File.parent_path());
    std::ofstream Out(File, std::ios::binary);
    Out << (Content.empty() ? Relative : Content);
  }

  const std::filesystem::path& Root() const { return FRoot; }
  // The path of Relative (empty: the root), in the platform's preferred form.
  std::filesystem::path Path(std::string_view Relative = {}) const {
    std::filesystem::path Result = FRoot;
    if (!Relative.empty()) Result /= std::u8string(Relative.begin(), Relative.end());
    return Result.make_preferred();
  }
  WideString Wide(std::string_view Relative = {}) const { return Path(Relative).u16string(); }
  NarrowString Narrow(std::string_view Relative = {}) const { return WideToNarrow(Wide(Relative)); }

 private:
  std::filesystem::path FRoot;
};
