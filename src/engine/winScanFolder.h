// The Windows folder lister: FindFirstFileExW / FindNextFileW over "\\?\" paths.
//
// Paths. A root's full path (GetFullPathNameW of the prefix the walker forms of it) is taken once
// in its "\\?\" form ("\\?\UNC\server\share\..." for a share); a subfolder's path is its parent's
// with its name appended exactly as listed. So a folder whose name ends in a dot or a blank
// ("dup.", "x ") is listed as itself, not as "dup" or "x", and paths may pass MAX_PATH. The paths
// the walker forms and shows keep their own text, without the prefix. Every entry is listed,
// hidden and system ones included; the listing carries every field, so CompleteItem has nothing
// to add. The listing asks for the basic fields in large batches (FindFirstFileExW with
// FindExInfoBasic and FIND_FIRST_EX_LARGE_FETCH), or calls FindFirstFileW where that is refused.
// A folder that cannot be listed, or not whole, leaves the system's message in ListError.
//
// Links. A subfolder that the listing marks as a reparse point of a name-surrogate kind (a
// directory symbolic link, a junction, a mounted volume) is listed like any folder, with its
// attributes as listed (0x400 among them), and can be a hit, but it is walked only when its target,
// opened through the link, lies outside every root of the walk: final paths
// (GetFinalPathNameByHandleW) compared by whole components, without regard to case. A target inside
// a root is walked there anyway, so each entry is reported once. Other reparse points (cloud
// placeholders, deduplicated folders) are plain folders.
//
// Loops. The identity of a folder is its volume serial number and file index, read from a handle
// opened on it (links followed). It is read for a link's target and for every folder below an
// entered link, never for the plain folders outside any link's subtree, so a tree without links
// costs one listing per folder and nothing more. In one root's walk a folder is walked at most
// once through links: a link target, or a folder below one, that was walked already that way is
// listed as empty. A link to the folder that lists it or to one of its ancestors, or a folder
// below a link that is one of its own ancestors, is listed as empty as well, and ListError says
// "File system loop detected"; the other skips are silent. The ancestors' identities are read
// when first needed and kept while they stay on the walk. Folders reached without a link are
// never guarded: a root given twice, or a folder and its subfolder both given, are walked once per
// mention.
//
// One file system (SetOneFileSystem): a folder on another volume than its root's is listed as
// empty, silently. Only a reparse point leads to another volume, so only the folders whose
// identity the link guard reads are compared; the root's volume is read when it starts.
//
// The walk. The lister follows the walker's pre-order: every path it is asked for is either a
// later subfolder of a folder along the current walk (that folder's prefix + one name; the
// walker may leave subfolders out) or a new root, which starts the link guard anew. It keeps, per
// level of the walk, offsets into one path buffer and the level's subfolders, so the work per
// folder stays linear in the path's length.
//
// Listing ahead. Listing threads list folders by their "\\?\" paths, formed as the walk forms
// them: a requested subfolder's from its parent's on the walk (PrepareReadAhead) or from the
// listing that found it (PrepareSubfolder), a root's from its text. Subfolders that are links are
// never read ahead from a listing: the walk judges them first. TakeListing applies the link
// guard on the walking thread, in walk order, and takes the records only when they were listed
// from the very path ListFolder would list; else it lists the folder itself. So the walk is the
// same with listing threads as without.
//
// ListFolder, BeginWalk, PrepareReadAhead and TakeListing on the walking thread; ReadAhead and
// PrepareSubfolder on any thread, touching only the listing they are given.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/sysScanFolder.h"

class TWinFolderScanner final : public TFolderScanner {
 public:
  void BeginWalk(const std::vector<WideString>& Roots) override;
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
  const NarrowString& ListError() const override { return FError; }
  void SetOneFileSystem(bool On) override { FOneFileSystem = On; }
  void StartRoot() override { FNextIsRoot = true; }

  bool CanReadAhead() const override { return true; }
  void PrepareReadAhead(const WideString& Path, TListing& Listing) override;
  void ReadAhead(const WideString& Path, TListing& Listing) override;
  bool PrepareSubfolder(const TListing& Parent, std::size_t SubIndex, const WideString& Path,
                        TListing& Child) override;
  bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override;

 private:
  struct TFileId {
    DWORD Volume;
    uint64_t Index;
    bool operator==(const TFileId&) const = default;
  };
  struct TFileIdHash {
    std::size_t operator()(const TFileId& Id) const noexcept {
      return static_cast<std::size_t>(Id.Index * 0x9E3779B97F4A7C15ull ^ Id.Volume);
    }
  };
  // A subfolder of a listing, in listing order (the walker's order too).
  struct TChild {
    uint32_t NameOffset;  // into FNames
    uint32_t NameLength;
    bool IsLink;
  };
  enum class TIdState : uint8_t { Unread, Known, Unreadable };
  // One folder along the walk: the folder being listed and each of its ancestors.
  struct TLevel {
    std::size_t ShownEnd;     // FShown[0, ShownEnd): the prefix the walker forms of the folder
    std::size_t LongEnd;      // FLong[0, LongEnd): its "\\?\" prefix, ending with a separator
    std::size_t LongNameEnd;  // FLong[0, LongNameEnd): the "\\?\" path that opens the folder
    std::size_t ChildBegin;   // its subfolders: FChildren[ChildBegin, ChildEnd)
    std::size_t ChildEnd;
    std::size_t Next;        // the next subfolder the walker will ask for
    std::size_t NamesBegin;  // where its subfolders' names start in FNames
    bool Guarded;            // entered through a link, or below one: subfolders are checked
    TIdState IdState;
    TFileId Id;
  };

  // Matches Path with a later subfolder of a level along the walk, nearest level first, and pops
  // the levels above that one: true, with that child. False when Path is no such subfolder, or
  // StartRoot said so (a new root), with the walk's state cleared.
  bool EnterFolder(const WideString& Path, TChild& Child);
  // Pushes the level of Path and sets FShown and FLong to its paths, FLong without a separator
  // of the lister's own yet.
  TLevel& PushLevel(const WideString& Path, const TChild* Child);
  // Enters Path on the walk: pushes its level and applies the link guard. Null when the folder
  // is not to be listed (ListError may say why).
  TLevel* BeginFolder(const WideString& Path);
  // With one file system: notes the volume of the root just pushed as Level (FLong names it).
  void NoteRoot(TLevel& Level);
  // Applies the link guard to a folder entered as Child: false when it is not to be listed.
  bool Admit(TLevel& Level, const TChild& Child);
  // Lists the folder of Level (the top) into Items and records its subfolders.
  void ListLevel(TLevel& Level, TFileItemList& Items, int32_t& Count);
  // Records a subfolder of the level being listed, named as Item.
  void AddChild(const TFileItem& Item, bool IsLink);
  // True when Id names one of the first Depth levels of the walk.
  bool IsAncestor(const TFileId& Id, std::size_t Depth);
  bool TargetInsideRoots(HANDLE Target);
  void SetError(DWORD Code);

  NarrowString FError;
  bool FOneFileSystem = false;
  bool FNextIsRoot = false;
  bool FRootVolumeKnown = false;
  DWORD FRootVolume = 0;  // the volume of the root being walked, with FOneFileSystem
  std::vector<WideString> FRootFinalPaths;  // set by BeginWalk
  std::unordered_set<TFileId, TFileIdHash> FWalked;
  std::vector<TLevel> FLevels;  // FLevels[0, FDepth) along the walk; slots kept for reuse
  std::size_t FDepth = 0;
  std::vector<TChild> FChildren;  // the subfolders of every level, the deepest level's last
  WideString FNames;              // their names, back to back
  WideString FShown;              // the current folder's prefix as the walker forms it
  WideString FLong;               // the current folder's "\\?\" path
  WideString FScratch;
  WideString FFinal;
};

// Copies one listed entry into Item: Attributes, Name (at most 260 characters), IsDirectory and
// Kind from the directory bit, Size from its high and low halves.
void FillFileItem(const WIN32_FIND_DATAW& Data, TFileItem& Item);

// The "\\?\" form of the full path of Path: "\\?\C:\dir", "\\?\UNC\server\share\dir". A path in
// that form already is kept as it is; a device path ("\\.\...") keeps its own form; the text
// itself when the full path cannot be formed.
WideString LongPathForm(const WideString& Path);
