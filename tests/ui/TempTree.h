// A small real folder tree for a test, made in a fresh folder under the system's temp folder and
// removed with everything in it when the object goes. Paths are narrow, in the system's narrow
// encoding, with the platform's separator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TTempTree {
 public:
  TTempTree();
  ~TTempTree();
  TTempTree(const TTempTree&) = delete;
  TTempTree& operator=(const TTempTree&) = delete;

  const std::string& Root() const { return FRootText; }
  // The full path of Relative ('/'-separated) below the root.
  std::string Path(std::string_view Relative) const;
  // Makes a file of Size bytes (its folders as needed) and returns its full path.
  std::string File(std::string_view Relative, std::uintmax_t Size = 0);
  // Makes a folder (and its parents) and returns its full path.
  std::string Folder(std::string_view Relative);
  // Moves the file or folder at FullPath into the tree's own "trash" folder (outside the part
  // a test searches when it searches Path("data") or the like), as a desktop trash would.
  // False when it could not be moved.
  bool MoveToTrash(const std::string& FullPath);

 private:
  std::filesystem::path FRoot;
  std::string FRootText;
  int FTrashed = 0;
};
