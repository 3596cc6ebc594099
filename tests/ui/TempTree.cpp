/*
 * Makes a fresh, randomly named folder under the system temp folder, builds paths, files and
 * folders below it, and deletes the whole tree when the object is destroyed. The constructor picks
 * the root that every other member builds on. MoveToTrash keeps a running counter so each moved
 * item gets its own numbered slot.
 */
#include "TempTree.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TTempTree::TTempTree() {
  std::random_device Seed;
  std::mt19937_64 Random(Seed());
  const fs::path Base = fs::temp_directory_path();
  // A name that already exists makes create_directory return false, so a clash just tries again;
  // after 100 failures the constructor throws.
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    fs::path Candidate = Base / ("sf-ui-" + std::to_string(Random()));
    std::error_code Error;
    if (fs::create_directory(Candidate, Error)) {
      FRoot = Candidate;
      FRootText = FRoot.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TTempTree::~TTempTree() {
  std::error_code Error;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(FRoot, Error);
}

std::string TTempTree::Path(std::string_view Relative) const {
  return (FRoot / fs::path(Relative).make_preferred()).string();
}

std::string TTempTree::File(std::string_view Relative, std::uintmax_t Size) {
  const fs::path Full = FRoot / fs::path(Relative).make_preferred();
  fs::create_directories(Full.parent_path());
  { std::ofstream(Full, std::ios::binary | std::ios::trunc); }
  // The file is first created empty, then resize_file pads it with zero bytes up to Size.
  if (Size > 0) fs::resize_file(Full, Size);
  return Full.string();
}

std::string TTempTree::Folder(std::string_view Relative) {
  const fs::path Full = FRoot / fs::path(Relative).make_preferred();
  fs::create_directories(Full);
  return Full.string();
}

bool TTempTree::MoveToTrash(const std::string& FullPath) {
  const fs::path Trash = FRoot / "trash";
  std::error_code Error;
  fs::create_directories(Trash, Error);
  // A slot of its own per item, so that equal names never collide.
  const fs::path Slot = Trash / std::to_string(++FTrashed);
  fs::create_directory(Slot, Error);
  // Only the rename's outcome decides the result, because each call resets Error when it succeeds.
  fs::rename(fs::path(FullPath), Slot / fs::path(FullPath).filename(), Error);
  return !Error;
}
