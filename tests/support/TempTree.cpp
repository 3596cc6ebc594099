/*
 * Makes a fresh randomly named folder under the temp directory, then writes every file, folder and
 * link below it through Path, which joins Relative onto the root as UTF-8. Narrow, Wide and Bytes
 * derive the other forms of the same path, using the narrow root cached at construction. The
 * destructor gives owner rights back across the tree before removing it, so entries a test locked
 * are still removed.
 */
#include "support/TempTree.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string NativeRelative(std::string_view Relative) {
  std::string Native(Relative);
  // Only '/' is swapped: on Windows "a/b" becomes "a\b", on POSIX it stays as it is; all other
  // bytes are copied unchanged.
  std::replace(Native.begin(), Native.end(), '/', static_cast<char>(fs::path::preferred_separator));
  return Native;
}

void WriteFile(const fs::path& File, std::string_view Content) {
  // Parents are made first, so a file deep in a new path is written in one call.
  fs::create_directories(File.parent_path());
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  // The stream state after the write catches both a failed open and a short write.
  if (!Out)
    throw fs::filesystem_error("cannot write", File, std::make_error_code(std::errc::io_error));
}

}  // namespace

TTempTree::TTempTree(std::initializer_list<std::string_view> Paths) {
  std::random_device Seed;
  std::mt19937_64 Random(Seed());
  const fs::path Base = fs::temp_directory_path();
  // create_directory answers false for a name that exists, so a collision just draws another
  // number; past about a hundred failed attempts it throws.
  for (int Attempt = 0; FRoot.empty(); ++Attempt) {
    const fs::path Candidate = Base / ("sf-tree-" + std::to_string(Random()));
    std::error_code Error;
    if (fs::create_directory(Candidate, Error)) {
      FRoot = Candidate;
    } else if (Attempt > 100) {
      throw fs::filesystem_error("no temp folder", Candidate, Error);
    }
  }
#ifndef _WIN32
  // A temp folder reached through a link (TMPDIR=/var/tmp -> ...) would give paths that differ
  // from those the code under test reports.
  FRoot = fs::canonical(FRoot);
#endif
  FRoot.make_preferred();
  // Cached once, so on POSIX Narrow appends raw bytes to it without converting anything.
  FNarrowRoot = WideToNarrow(FRoot.u16string());
  for (std::string_view Relative : Paths)
    Add(Relative);
}

TTempTree::~TTempTree() {
  std::error_code Error;
  // Rights are given back to each entry before the walk goes below it.
  for (auto It = fs::recursive_directory_iterator(
           FRoot, fs::directory_options::skip_permission_denied, Error);
       !Error && It != fs::recursive_directory_iterator(); It.increment(Error)) {
    // Links are skipped because permissions follows a link to its target, which may lie outside
    // the tree.
    if (!It->is_symlink(Error))
      fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Error);
  }
  // Errors are collected in Error rather than thrown, so the destructor never throws.
  fs::remove_all(FRoot, Error);
}

void TTempTree::Add(std::string_view Relative, std::string_view Content) {
  // A trailing '/' makes a folder: "docs/" calls Folder("docs").
  if (!Relative.empty() && Relative.back() == '/') {
    Folder(Relative.substr(0, Relative.size() - 1));
    return;
  }
  // Empty Content means the path itself, so "a.txt" holds the five bytes a.txt.
  WriteFile(Path(Relative), Content.empty() ? Relative : Content);
}

NarrowString TTempTree::File(std::string_view Relative, std::string_view Content) {
  WriteFile(Path(Relative), Content);
  return Narrow(Relative);
}

NarrowString TTempTree::File(std::string_view Relative, std::uintmax_t Size) {
  const fs::path Full = Path(Relative);
  WriteFile(Full, {});
  // The file is made empty first; resize_file then extends it with zero bytes to Size.
  if (Size > 0) fs::resize_file(Full, Size);
  return Narrow(Relative);
}

NarrowString TTempTree::Folder(std::string_view Relative) {
  fs::create_directories(Path(Relative));
  return Narrow(Relative);
}

NarrowString TTempTree::Link(std::string_view Relative, std::string_view Target) {
  const fs::path Full = Path(Relative);
  fs::create_directories(Full.parent_path());
  // Target is stored as given, relative or absolute, and is never joined to the root.
  fs::create_symlink(fs::path(std::u8string(Target.begin(), Target.end())), Full);
  return Narrow(Relative);
}

bool TTempTree::MoveToTrash(const NarrowString& FullPath) {
  // Each call takes the next numbered slot, trash/1, trash/2 and so on, so two items with the same
  // name never collide.
  const fs::path Slot = FRoot / "trash" / std::to_string(++FTrashed);
  std::error_code Error;
  fs::create_directories(Slot, Error);
  const fs::path From(NarrowToWide(FullPath));
  // rename overwrites Error, so the answer reflects only whether the move itself succeeded.
  fs::rename(From, Slot / From.filename(), Error);
  return !Error;
}

fs::path TTempTree::Path(std::string_view Relative) const {
  fs::path Result = FRoot;
  // Relative is read as UTF-8 through u8string, so a non-ASCII name names the same file on every
  // platform.
  if (!Relative.empty()) Result /= std::u8string(Relative.begin(), Relative.end());
  return Result.make_preferred();
}

NarrowString TTempTree::Narrow(std::string_view Relative) const {
  if (Relative.empty()) return FNarrowRoot;
#ifdef _WIN32
  // On Windows the narrow form is converted from the UTF-16 path, so it carries native separators.
  return WideToNarrow(Wide(Relative));
#else
  // On POSIX the raw bytes of Relative are appended, even when they are not valid UTF-8.
  return FNarrowRoot + '/' + std::string(Relative);
#endif
}

WideString TTempTree::Wide(std::string_view Relative) const {
#ifdef _WIN32
  return Path(Relative).u16string();
#else
  // On POSIX Wide is derived from Narrow, so it only converts what Narrow holds.
  return NarrowToWide(Narrow(Relative));
#endif
}

std::string TTempTree::Bytes(std::string_view Relative) const {
  const std::u8string Root = FRoot.u8string();
  std::string Result(Root.begin(), Root.end());
  // The root comes from u8string, while Relative keeps its bytes with only the separators changed.
  if (!Relative.empty())
    Result += static_cast<char>(fs::path::preferred_separator) + NativeRelative(Relative);
  return Result;
}
