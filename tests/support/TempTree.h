// A small real folder tree made in a fresh folder under the system's temp folder for one test,
// and removed with everything in it when the object goes, after giving back the rights a test
// took away (so a test that made a folder unreadable still cleans up).
//
//   TTempTree Tree({"docs/", "docs/readme.txt", "empty/"});
//
// Relative paths use '/' and are relative to the root. A path ending with '/' is a folder; any
// other path given to the constructor or Add is a file whose content is its own relative path
// (so files differ in size). Missing parent folders are made on the way.
//
// Each path comes in four forms: Path, a std::filesystem::path for the standard library;
// Narrow, the system's narrow text with its separator, as the engine takes it (on POSIX the bytes
// of Relative unchanged, so names need not be valid UTF-8); Wide, the UTF-16 text the engine
// takes; Bytes, the root as UTF-8 and Relative's bytes unchanged, as a program whose narrow
// text is UTF-8 takes and prints it (searchfiles-cli on Windows; on POSIX the same as Narrow).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Text.h"

class TTempTree {
 public:
  explicit TTempTree(std::initializer_list<std::string_view> Paths = {});
  ~TTempTree();
  TTempTree(const TTempTree&) = delete;
  TTempTree& operator=(const TTempTree&) = delete;

  // Makes a folder (trailing '/') or a file with Content (empty: its own relative path).
  void Add(std::string_view Relative, std::string_view Content = {});
  // Makes a file holding exactly Content, or Size zero bytes, and answers its full path.
  NarrowString File(std::string_view Relative, std::string_view Content);
  NarrowString File(std::string_view Relative, std::uintmax_t Size = 0);
  // Makes a folder and its parents and answers its full path.
  NarrowString Folder(std::string_view Relative);
  // Makes a symbolic link at Relative holding Target as it is, and answers its full path.
  NarrowString Link(std::string_view Relative, std::string_view Target);
  // Moves the entry at FullPath into the tree's own "trash" folder, a slot of its own per item
  // (outside what a test searches when it searches Narrow("data") or the like), as a desktop
  // trash would. False when it could not be moved.
  bool MoveToTrash(const NarrowString& FullPath);

  // The root, a real path (no link on the way, as a trash records it).
  const std::filesystem::path& Root() const { return FRoot; }
  // The forms of Relative below the root; an empty Relative gives the root.
  std::filesystem::path Path(std::string_view Relative = {}) const;
  NarrowString Narrow(std::string_view Relative = {}) const;
  WideString Wide(std::string_view Relative = {}) const;
  std::string Bytes(std::string_view Relative = {}) const;

 private:
  std::filesystem::path FRoot;
  NarrowString FNarrowRoot;
  int FTrashed = 0;
};
