// The Linux folder lister: getdents64 on a folder descriptor, the listing's own entry types, and
// a metadata read (fstatat relative to the folder) only where the listing cannot tell: a link,
// an entry of unknown type, and the size of a record that CompleteItem is asked about.
//
// Links are followed: a link to a folder is listed as a folder (attributes 0x410, size 0) and
// walked; a link to anything else as a file (0x400, the target's size); a link whose target is
// missing as a file of size 0 (0x400).
//
// Link cycles. A link to the folder being listed or to one of its ancestors is a loop and is never
// entered (as find -L and fd --follow do). Besides, within the walk of one root, a folder is never
// entered twice through links: the lister keeps the (device, inode) of every link target it has
// reported as a folder. A later link to the same target is still reported as a folder (it can be a
// hit), but its path is noted, and when the walker asks for that exact path the listing yields
// nothing. Folders reached without a link are never guarded, so a root given twice, or a folder and
// its subfolder both given, are walked once per mention. The lister tells a new root from a
// subfolder by following the walker's pre-order: it counts, per level, the folders it reported that
// have not been listed yet; a listing asked for when none is pending starts a new root and clears
// the guard.
//
// One thread at a time (the walking thread).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/sysScanFolder.h"
#include "platform/posixPath.h"

class TPosixFolderScanner final : public TFolderScanner {
 public:
  TPosixFolderScanner();
  ~TPosixFolderScanner() override;

  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
  // Reads the size of a record of the last listing through the folder descriptor kept open
  // from that listing.
  void CompleteItem(TFileItem& Item) override;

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

  void ReadEntries(const WideString& Path, TFileItemList& Items, int32_t& Count);
  // Fills Item for an entry whose type the listing did not settle (a link, or unknown). False
  // when the entry can no longer be read.
  bool FillFromStat(int Folder, const char* Name, bool KnownLink, const WideString& Path,
                    TFileItem& Item);
  void GuardLinkedFolder(const TFileId& Target, const WideString& Path, const WideString& Name);
  // Keeps the per-level count of reported folders in step with the walk; true for a new root.
  bool EnterFolder();

  static constexpr std::size_t BufferSize = 64 * 1024;

  TUniqueFd FFolder;  // the last listed folder, for CompleteItem
  std::unique_ptr<char[]> FBuffer;
  NarrowString FNarrow;
  std::unordered_set<TFileId, TFileIdHash> FLinkTargets;
  std::unordered_set<WideString> FGuardedPaths;
  std::vector<int32_t> FPendingFolders;
  // The folder that owns each level of FPendingFolders: the ancestors of the folder being listed.
  std::vector<TFileId> FLevelIds;
  TFileId FListedId{};  // the folder being listed ({0, 0} when it could not be opened)
};
