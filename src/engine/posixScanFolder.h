// The Linux folder lister: getdents64 on a folder descriptor, the listing's own entry types, and
// a metadata read (fstatat relative to the folder) only where the listing cannot tell: a link,
// an entry of unknown type, and the size of a record that CompleteItem is asked about.
//
// Opening. The lister follows the walker's pre-order: it keeps the folders along the walk (the
// ancestors of the folder being listed) with their listings' subfolders, and opens a subfolder
// relative to its parent's descriptor, by its name alone, while the parent is still open. The
// last MaxOpenLevels levels keep their descriptors (see below for the others). A plain subfolder
// is opened without following links, so one swapped for a link after its parent's listing is not
// entered; a link is opened following it, and then judged by what was opened.
//
// Links to folders are listed as folders (attributes 0x410, size 0), so they can be hits. A link
// to anything else is a file (0x400, the target's size); a link whose target is missing a file of
// size 0 (0x400). A root that is itself a link keeps its text; its real path is its target's.
//
// Which folders are walked. Every decision is taken on the descriptor the folder was opened as,
// never on what a path named at an earlier moment, so a link swapped while the walk goes on can
// lead nowhere that the rules below forbid:
// - A link to a folder is walked only when its target lies outside every root of the walk (the
//   real path of the opened target): a target inside a root is walked there anyway, so searching
//   "/" does not report /usr/lib again below /lib.
// - Links that lie in procfs (/proc) are listed but never walked: they lead into other
//   processes' folders and into the walk's own open descriptors.
// - A folder that is one of its own ancestors in the walk (a link back up, a bind mount) is
//   listed as empty, and ListError says "File system loop detected".
// - Within one root's walk, a folder reached through a link is walked at most once, whatever link
//   leads to it: the identities (device and inode, from fstat) of the folders walked below links
//   are kept, and a folder met again, or a root met below a link, is listed as empty. Folders
//   reached without a link are never guarded otherwise: a root given twice, or a folder and its
//   subfolder both given, are walked once per mention.
// A folder's inode is first taken from its own listing's "." entry, and its identity is read
// (fstat on its descriptor) only when that inode matches an ancestor's, or below a link, so a
// plain tree costs no metadata read per folder. Some file systems (FUSE without real inode
// numbers) list one made-up inode for every entry: a match is always confirmed by device and
// inode from fstat.
//
// A folder whose parent's descriptor was closed (more than MaxOpenLevels levels up) is opened
// relative to its parent reopened by its whole path, and only when the reopened parent is the
// folder listed before (device and inode); otherwise it is skipped and ListError says "Folder
// replaced during the search".
//
// Memory stays linear in the depth of the walk: the levels keep offsets into one path buffer.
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
  // ListError's texts for the folders that the walk's own rules leave empty.
  static constexpr const char* LoopError = "File system loop detected";
  static constexpr const char* ReplacedError = "Folder replaced during the search";

  TPosixFolderScanner();
  ~TPosixFolderScanner() override;

  void SetOneFileSystem(bool On) override { FOneFileSystem = On; }
  void BeginWalk(const std::vector<WideString>& Roots) override;
  void StartRoot() override { FNextIsRoot = true; }
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
  // Reads the size of a record of the last listing through the folder descriptor kept open
  // from that listing.
  void CompleteItem(TFileItem& Item) override;
  const NarrowString& ListError() const override { return FError; }

  // Listing ahead: ReadAhead opens a subfolder relative to its parent's descriptor, as
  // ListFolder would, and reads its entries (types, and whether a link lies in procfs); a root
  // is opened by its text. TakeListing then applies the walk's rules on the walking thread, to
  // the descriptor that was read. A subfolder whose parent's descriptor was closed is not read
  // ahead: TakeListing lists it as ListFolder does.
  bool CanReadAhead() const override { return true; }
  void PrepareReadAhead(const WideString& Path, TListing& Listing) override;
  void ReadAhead(const WideString& Path, TListing& Listing) override;
  void CompleteAhead(TListing& Listing, TFileItem& Item) override;
  bool PrepareSubfolder(const TListing& Parent, std::size_t SubIndex, const WideString& Path,
                        TListing& Child) override;
  bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override;

 private:
  struct TFileId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFileId&) const = default;
  };
  struct TFileIdHash {
    std::size_t operator()(const TFileId& Id) const noexcept {
      return std::hash<uint64_t>()(static_cast<uint64_t>(Id.Inode) * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(Id.Device));
    }
  };
  // How the walk treats a subfolder of a listing: a plain folder, a link to a folder, or a link
  // that is never entered (one in procfs).
  enum class TChildKind : uint8_t { Plain, Link, Skip };
  struct TChild {
    uint32_t NameOffset;  // into the listing's (then the level's) Names
    uint32_t NameLength;
    TChildKind Kind;
  };
  // What a listing holds besides its records, before the walk's rules are applied to it.
  struct TRawListing final : TListingState {
    // Set by PrepareReadAhead for ReadAhead: open Name relative to Parent, as Kind says.
    bool Prepared = false;
    std::shared_ptr<TUniqueFd> Parent;
    std::string Name;
    TChildKind Kind = TChildKind::Plain;
    // One file system (SetOneFileSystem): the device of the folder's root, when known, so that
    // a listing thread leaves a folder on another device unread; kept, like the above, from
    // preparing the listing to its subfolders' preparing.
    bool RootDeviceKnown = false;
    dev_t RootDevice = 0;
    // One file system: the folder's identity, read by the listing thread that opened it.
    bool IdKnown = false;
    TFileId Id;
    std::shared_ptr<TUniqueFd> Fd;  // shared with the subfolders read ahead below it
    bool Opened = false;
    bool ViaParent = false;  // opened (or tried) relative to the parent's descriptor
    bool SeenDot = false;
    ino_t DotInode = 0;
    int OnProcFs = -1;  // whether the folder lies in procfs; -1 until asked
    std::string Names;  // the subfolders' narrow names, back to back
    std::vector<TChild> Subfolders;
    NarrowString Error;
    void Reset();
  };
  // One folder along the walk: the folder being listed and each of its ancestors.
  struct TLevel {
    // The folder's path prefix (as the walker forms its subfolders' paths) is FPath's first
    // PrefixEnd code units: every level's prefix is a prefix of the deepest one's.
    std::size_t PrefixEnd = 0;
    // Open while the level is among the last MaxOpenLevels; shared with the listings read ahead
    // of its subfolders, which open them relative to it.
    std::shared_ptr<TUniqueFd> Fd;
    bool SeenDot = false;
    ino_t DotInode = 0;    // as its listing's "." entry gave it
    bool IdKnown = false;  // Id read from the descriptor
    TFileId Id;
    bool ViaLink = false;          // reached through a link: a link's target or below one
    std::vector<TChild> Children;  // its subfolders in listing order, the walker's order too
    std::string Names;             // their narrow names, back to back
    std::size_t Next = 0;          // the next child the walker will ask for
    std::size_t Requested = 0;     // the next child PrepareReadAhead expects
  };

  // Matches Path with a subfolder not yet asked for of a level along the walk (the walker may
  // leave subfolders out) and pops the levels above that one: true, with that child and its name
  // in FNarrow. False when Path is no such subfolder, or StartRoot said so: a new root.
  bool EnterFolder(const WideString& Path, TChild& Child);
  // Pushes the level of Path, the child Child of the level on top (null for a root).
  TLevel& PushLevel(const WideString& Path, const TChild* Child);
  // The descriptor of the parent of the level on top, reopened by its path when it was closed
  // and still the same folder; -1 with FError set otherwise.
  int ParentFd();
  // ListFolder's listing once the folder's place in the walk is known.
  void ListHere(const WideString& Path, const TChild* Child, TLevel& Level, TFileItemList& Items,
                int32_t& Count);
  // Reads the open folder Raw.Fd into Items and Raw; any thread.
  void ReadRaw(TRawListing& Raw, TFileItemList& Items, int32_t& Count, char* Buffer) const;
  // Applies the walk's rules to a listing read into Level: false, with the listing to be taken
  // as empty, when the folder is not to be walked.
  bool Admit(TLevel& Level, const TChild* Child, TRawListing& Raw);
  // Keeps the listing's subfolders as the level's children.
  void AddChildren(TLevel& Level, TRawListing& Raw);
  // Fills Item for an entry whose type the listing did not settle (a link, or unknown). False
  // when the entry can no longer be read.
  static bool FillFromStat(int Folder, const char* Name, bool KnownLink, TFileItem& Item,
                           bool& IsLink);
  // True when the real path of the open folder Fd lies in a root.
  bool InsideRoots(int Fd) const;
  // One file system: true when the folder opened as Fd lies on another device than the root
  // being walked; Id gets its identity when it was read.
  bool OnOtherDevice(int Fd, TFileId& Id, bool& IdRead) const;
  // True when Level is one of its ancestors.
  bool IsOwnAncestor(TLevel& Level);
  // The level's identity, read once from its descriptor; false when it cannot be read.
  static bool LevelId(TLevel& Level, TFileId& Id);

  static constexpr std::size_t BufferSize = 64 * 1024;

  std::unique_ptr<char[]> FBuffer;
  NarrowString FNarrow;
  NarrowString FError;
  TRawListing FRaw;                         // ListFolder's own
  std::vector<std::string> FRootRealPaths;  // read by every listing thread; set by BeginWalk
  std::vector<TFileId> FRootIds;
  // Folders walked through links in this root's walk.
  std::unordered_set<TFileId, TFileIdHash> FWalked;
  WideString FPath;             // the prefix of the deepest level
  std::vector<TLevel> FLevels;  // FLevels[0 .. FDepth) along the walk; slots kept for reuse
  std::size_t FDepth = 0;
  int FCurrentFd = -1;  // the last listed folder's descriptor, for CompleteItem
  bool FNextIsRoot = false;
  bool FOneFileSystem = false;    // set before the walk; read by the listing threads too
  bool FRootDeviceKnown = false;  // the device of the root being walked, for FOneFileSystem
  dev_t FRootDevice = 0;
};
