// The folder lister: lists the entries of one folder into reusable TFileItem records.
// TFolderScanner is the seam; CreateFolderScanner returns the platform's implementation
// (FindFirstFileExW on Windows, getdents on POSIX systems).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Text.h"

inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY_BIT = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT_BIT = 0x400;

// One directory entry as listed.
struct TFileItem {
  // Size value of a record whose listing did not carry the size; TFolderScanner::CompleteItem
  // reads it.
  static constexpr int64_t SizeUnknown = -1;

  WideString Name;           // as the system lists it
  bool IsDirectory = false;  // Attributes has the directory bit 0x10
  uint32_t Attributes = 0;   // 0x10 folder; 0x400 link (POSIX: nothing else is set)
  int64_t Size = 0;          // bytes; folders 0; SizeUnknown until completed (POSIX)
  // What the entry is, as the listing tells it (links followed; a link whose target is missing
  // is Missing). Windows lists folders and files only.
  TEntryKind Kind = TEntryKind::File;
  // Whether the walk's owner wants the entry (a hit), when a listing thread asked already
  // (TStructScanner::IsWanted): 1 or 0; -1 when nobody asked. Listers set -1.
  int8_t Wanted = -1;
};

using TFileItemList = std::vector<TFileItem>;

// The prefix of a folder path, to which an entry's name is appended to make its full path: the
// path and one separator, or the path itself when it already ends with one (C:\ or /). Formed on
// the wide text, so names outside the narrow code page survive.
inline void FolderPrefix(const WideString& Path, WideString& Prefix) {
  Prefix.assign(Path);
  if (Prefix.empty() || Prefix.back() != PathDelimiter) Prefix.push_back(PathDelimiter);
}

// What a lister keeps of a listing read ahead besides its records (a folder descriptor, say):
// made and read by that lister alone.
class TListingState {
 public:
  virtual ~TListingState() = default;
};

// A folder listed ahead of the walk, on a listing thread, for the walker to take in walk order.
struct TListing {
  TFileItemList Items;
  int32_t Count = 0;
  std::unique_ptr<TListingState> State;
};

// The walker asks for folders in its pre-order: each path is a root, or a subfolder of a folder
// along the walk (the folder last listed or one of its ancestors) that comes after the subfolders
// asked for before it. It may leave subfolders out (its filters: TWalkFilter): a lister that
// follows the walk must take the next path asked for as any later subfolder of a folder along
// the walk, not only the very next one.
class TFolderScanner {
 public:
  virtual ~TFolderScanner() = default;

  // Fills Items from index 0 with the entries of the folder Path other than "." and "..",
  // reusing the records already in the list and appending new ones when it is too short, and
  // sets Count to the number filled. Records beyond Count keep whatever they held. A folder that
  // cannot be listed (missing, denied, invalid path) gives Count 0. A failure on one entry drops
  // that entry alone. Never throws.
  virtual void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) = 0;

  // Reads what the last listing left out for one of its records: its Size when it is
  // SizeUnknown. Valid only until the next ListFolder. Called for the few records that need it
  // (hits), so that a listing costs no metadata read per entry. The default does nothing: a
  // lister whose listing carries every field needs no more.
  virtual void CompleteItem(TFileItem& Item) { (void)Item; }

  // The roots of the walk, as the walker will ask for them, before the first listing. A lister
  // that decides per walk what to enter (the POSIX one, for links) reads them; the default
  // ignores them.
  virtual void BeginWalk(const std::vector<WideString>& Roots) { (void)Roots; }

  // Before BeginWalk: when On, no folder on another device (file system, volume) than its root
  // is entered: such a folder, a mount point, stays an entry of its parent's listing and is
  // listed as empty, silently. The default ignores it: a lister that cannot tell devices apart
  // enters every folder.
  virtual void SetOneFileSystem(bool On) { (void)On; }
  // Called by the walker before it asks for each root (ListFolder or TakeListing): the next path
  // is a root, even when it names a subfolder of the walk so far that the walker left out. A
  // lister that does not follow the walk ignores it.
  virtual void StartRoot() {}

  // Why the last ListFolder gave no entries, or stopped short: one line such as "Permission
  // denied"; empty when the folder was listed whole (an empty folder included), or when the
  // lister cannot tell. Valid until the next ListFolder.
  virtual const NarrowString& ListError() const {
    static const NarrowString None;
    return None;
  }

  // Listing ahead. A lister that can list folders on other threads while the walk goes on
  // answers true; the walker then calls ReadAhead on its listing threads, concurrently with
  // each other and with its own calls, and TakeListing on the walking thread, in walk order,
  // in place of ListFolder for each folder it had read ahead. Whatever a lister decides from
  // the walk's order (which links to enter) it decides in TakeListing, so that the walk is the
  // same as with ListFolder alone. Both are called after BeginWalk.
  virtual bool CanReadAhead() const { return false; }
  // On the walking thread, when the walker requests Path to be read ahead, before any listing
  // thread sees the request: the lister may note in Listing.State what ReadAhead will need from
  // the walk (how to open the folder). Never throws.
  virtual void PrepareReadAhead(const WideString& Path, TListing& Listing) {
    (void)Path;
    (void)Listing;
  }
  // Lists Path into Listing (any thread). Never throws.
  virtual void ReadAhead(const WideString& Path, TListing& Listing) {
    (void)Path;
    Listing.Count = 0;
  }
  // After ReadAhead, on the same listing thread: what CompleteItem would do for Item, a record
  // of Listing, so that the walking thread need not (its size, read through the listing's own
  // folder). The default leaves it to CompleteItem. Never throws.
  virtual void CompleteAhead(TListing& Listing, TFileItem& Item) {
    (void)Listing;
    (void)Item;
  }
  // After ReadAhead of Parent, on the same listing thread: prepares Child to be read ahead as
  // the subfolder Path, the SubIndex-th folder among Parent's records, so that ReadAhead opens it
  // as the walk would (relative to the folder Parent read). False when that subfolder must not be
  // read ahead before the walk reaches it (a link: what it leads to is for the walk to judge).
  // The default reads it by its path. Never throws.
  virtual bool PrepareSubfolder(const TListing& Parent, std::size_t SubIndex,
                                const WideString& Path, TListing& Child) {
    (void)Parent;
    (void)SubIndex;
    (void)Path;
    (void)Child;
    return true;
  }
  // Takes the listing of Path made by ReadAhead as the folder's listing: its records go to
  // Items (swapped, so that Listing keeps records to reuse), Count is set, and ListError and
  // CompleteItem answer for it, as after ListFolder. True when the records are those read ahead;
  // false when the folder was listed afresh (then the subfolders read ahead below it are not
  // taken). Never throws.
  virtual bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                           int32_t& Count) {
    (void)Listing;
    ListFolder(Path, Items, Count);
    return false;
  }
};

// The platform's folder lister. The walker calls it once, in its constructor, and owns the result.
std::unique_ptr<TFolderScanner> CreateFolderScanner();
