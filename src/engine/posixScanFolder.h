// The Linux folder lister: getdents64 on a folder descriptor, the listing's own entry types, and
// a metadata read (fstatat relative to the folder) only where the listing cannot tell: a link,
// an entry of unknown type, and the size of a record that CompleteItem is asked about.
//
// Opening. The lister follows the walker's pre-order: it keeps the folders along the walk (the
// ancestors of the folder being listed) with their listings' subfolders, and opens a subfolder
// relative to its parent's descriptor, by its name alone, while the parent is still open. The
// last MaxOpenLevels levels keep their descriptors; a folder whose parent was closed (a very deep
// tree) is opened by its whole path, in steps past PATH_MAX. A plain subfolder is opened without
// following links, so one swapped for a link after its parent's listing is not entered.
//
// Links to folders are listed as folders (attributes 0x410, size 0), so they can be hits, but
// entered only when their target lies outside every root of the walk, compared by real path: a
// target inside a root is walked there anyway, so each entry is reported once (searching "/" does
// not report /usr/lib again below /lib, nor walk other processes' folders through
// /proc/<pid>/cwd). A root that is itself a link keeps its text; its real path is its target's.
// A link to anything else is a file (0x400, the target's size); a link whose target is missing a
// file of size 0 (0x400).
//
// Link cycles. Of the links that lead out of the roots, a target is entered once per root (by
// device and inode), and a link to the folder being listed or to one of its ancestors is never
// entered (as find -L and fd --follow do). A folder that is one of its own ancestors (a bind
// mount) is listed as empty. A folder's inode comes from its own listing's "." entry; its device
// is read (fstat on its descriptor) only when an inode matches, so the guard costs no metadata
// read per folder and stays exact across mount points. Folders reached without a link are never
// guarded otherwise: a root given twice, or a folder and its subfolder both given, are walked
// once per mention.
//
// One thread at a time (the walking thread), but for ReadAhead (see there).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/sysScanFolder.h"
#include "platform/posixPath.h"

class TPosixFolderScanner final : public TFolderScanner {
 public:
  // Levels of the walk whose descriptors stay open for their subfolders' openat.
  static constexpr std::size_t MaxOpenLevels = 48;

  TPosixFolderScanner();
  ~TPosixFolderScanner() override;

  void BeginWalk(const std::vector<WideString>& Roots) override;
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
  // Reads the size of a record of the last listing through the folder descriptor kept open
  // from that listing.
  void CompleteItem(TFileItem& Item) override;
  const NarrowString& ListError() const override { return FError; }

  // Listing ahead: ReadAhead opens the folder by its whole path and reads it with what needs no
  // walk state (entry types, link targets and whether they lie in a root); TakeListing then
  // decides on the walking thread what ListFolder decides. A plain subfolder whose listing turns
  // out to be of another folder than its parent listed (swapped for a link since, or a mount
  // point) is listed again there as ListFolder lists it.
  bool CanReadAhead() const override { return true; }
  void PrepareReadAhead(const WideString& Path, TListing& Listing) override;
  void ReadAhead(const WideString& Path, TListing& Listing) override;
  void TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override;

 private:
  struct TFileId {
    dev_t Device;
    ino_t Inode;
    bool operator==(const TFileId&) const = default;
  };
  struct TFileIdHash {
    std::size_t operator()(const TFileId& Id) const noexcept {
      return std::hash<uint64_t>()(static_cast<uint64_t>(Id.Inode) * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(Id.Device));
    }
  };
  // How the walk treats a subfolder of a listing.
  enum class TChildKind : uint8_t { Plain, Link, Skip };
  struct TChild {
    uint32_t NameOffset;  // into the level's Names
    uint32_t NameLength;
    TChildKind Kind;
    ino_t Inode;  // as the parent's listing gave it
  };
  // A subfolder as a listing found it, before the walk's state is applied.
  struct TSubfolder {
    uint32_t NameOffset;
    uint32_t NameLength;
    ino_t Inode;
    bool IsLink;
    bool Inside;     // a link whose target lies in a root
    TFileId Target;  // a link's target
  };
  // What a listing read without the walk's state holds besides its records.
  struct TRawListing final : TListingState {
    // Set by PrepareReadAhead for ReadAhead: open Name relative to Parent, as Kind says.
    bool Prepared = false;
    std::shared_ptr<TUniqueFd> Parent;
    std::string Name;
    TChildKind Kind = TChildKind::Plain;
    TUniqueFd Fd;
    bool Opened = false;
    bool SeenDot = false;
    ino_t DotInode = 0;
    std::string Names;  // the subfolders' narrow names, back to back
    std::vector<TSubfolder> Subfolders;
    NarrowString Error;
    void Reset();
  };
  // One folder along the walk: the folder being listed and each of its ancestors.
  struct TLevel {
    WideString Prefix;  // the folder's path prefix, as the walker forms its subfolders' paths
    // Open while the level is among the last MaxOpenLevels; shared with the listings read ahead
    // of its subfolders, which open them relative to it.
    std::shared_ptr<TUniqueFd> Fd;
    ino_t Inode = 0;
    dev_t Device = 0;
    bool DeviceKnown = false;
    bool Valid = false;            // the folder could be opened and its inode is known
    std::vector<TChild> Children;  // its subfolders in listing order, the walker's order too
    std::string Names;             // their narrow names, back to back
    std::size_t Next = 0;          // the next child the walker will ask for
    std::size_t Requested = 0;     // the next child PrepareReadAhead expects
  };

  // Pops the levels whose subfolders are all done and matches Path with the next subfolder of
  // the level left on top: true, with that child, its name in FNarrow and the parent's
  // descriptor (-1 when closed). False when Path is no such subfolder: a new root.
  bool EnterFolder(const WideString& Path, TChild& Child, int& ParentFd);
  TLevel& PushLevel(const WideString& Path);
  // ListFolder's listing once the folder's place in the walk is known.
  void ListHere(const WideString& Path, const TChild* Child, int ParentFd, TLevel& Level,
                TFileItemList& Items, int32_t& Count);
  // Reads the open folder Raw.Fd into Items and Raw; any thread.
  void ReadRaw(TRawListing& Raw, TFileItemList& Items, int32_t& Count, char* Buffer) const;
  // Applies the walk's state to a listing read: the loop guard and which links to enter.
  void Apply(TLevel& Level, TRawListing& Raw, int32_t& Count);
  // Fills Item for an entry whose type the listing did not settle (a link, or unknown), with
  // Info the target's metadata. False when the entry can no longer be read.
  static bool FillFromStat(int Folder, const char* Name, bool KnownLink, TFileItem& Item,
                           struct stat& Info, bool& IsLink);
  // True when the real path of the folder that the link Name leads to lies in a root.
  bool TargetInsideRoots(int Folder, const char* Name) const;
  // True when Id names one of the first Depth levels.
  bool IsLevel(const TFileId& Id, std::size_t Depth);
  bool LevelDevice(TLevel& Level, dev_t& Device);

  static constexpr std::size_t BufferSize = 64 * 1024;

  std::unique_ptr<char[]> FBuffer;
  NarrowString FNarrow;
  NarrowString FError;
  TRawListing FRaw;                         // ListFolder's own
  std::vector<std::string> FRootRealPaths;  // read by every listing thread; set by BeginWalk
  std::unordered_set<TFileId, TFileIdHash> FLinkTargets;
  std::vector<TLevel> FLevels;  // FLevels[0 .. FDepth) along the walk; slots kept for reuse
  std::size_t FDepth = 0;
  int FCurrentFd = -1;  // the last listed folder's descriptor, for CompleteItem
};
