// The walker: a depth-first walk of folder trees over an append-only queue, listing each folder
// with the platform's folder lister (sysScanFolder) and handing its entries to its owner once
// per folder, in walk order, with listing threads that list ahead (ReadAhead).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/HashTypes.h"
#include "engine/sysScanFolder.h"
#include "platform/Text.h"

// One folder of the walk's queue.
struct TScanPath {
  TScanPath(WideString APath, int32_t ANext) : Path(std::move(APath)), Next(ANext) {}
  WideString Path;
  float Weight = 0.0f;  // the folder's share of the whole walk
  int32_t Next;         // queue index of the folder to visit after this one; -1 ends the walk
  int32_t Depth = 0;    // below its root: 0 for a root, 1 for a root's subfolder
};

// What a walk leaves out, so that it costs nothing: the folders left out are neither listed by
// the walker nor read ahead by a listing thread. Set by the owner before Run, and read, never
// changed, by the walking thread and the listing threads.
struct TWalkFilter {
  // Entries whose whole name is one of these, compared as the names searched for are (without
  // regard to case), are dropped from every listing: never handed to OnFolder, never entered.
  // Built (TNameSet::Build) by SetFilter.
  TNameSet Excluded{};
  // The deepest entries handed over: a root's entries are at depth 1, so 1 lists the roots
  // alone, 2 the roots and their subfolders. 0: no limit.
  int32_t MaxDepth = 0;
  // No folder on another device (file system) than its root is entered; the folder itself is
  // still an entry of its parent's listing. Applied by the lister (TFolderScanner::
  // SetOneFileSystem), since it alone knows what a folder was opened as.
  bool OneFileSystem = false;

  // Whether an entry named Name is dropped; Scratch is the caller's buffer (one per thread).
  bool Excludes(std::u16string_view Name, WideString& Scratch) const {
    return Excluded.Size() > 0 && Excluded.Find(Name, Scratch) != TNameSet::NotFound;
  }
  // Whether the subfolders of a folder at Depth are entered.
  bool EntersBelow(int32_t Depth) const { return MaxDepth <= 0 || Depth + 1 < MaxDepth; }

  bool operator==(const TWalkFilter&) const = default;
};

// The walk's queue: a slot per folder queued, in the order queued; visited ones null.
using TScanQueue = std::vector<std::unique_ptr<TScanPath>>;

class TStructScanner;

// Called on the walking thread, in walk order, for a folder that could not be listed, or not
// whole (denied, vanished, a path too long): its path and the system's reason.
using TListErrorEvent = std::function<void(const WideString& Path, const NarrowString& Reason)>;

// Called after each folder on the walking thread: the walker, its records, the number of valid
// records at the front, and the walk's stop flag, which the callback may raise.
using TFolderScannedEvent = std::function<void(TStructScanner& Sender, TFileItemList& Items,
                                               int32_t ItemCount, bool& Stop)>;

// The walker. Walks every root tree depth-first in pre-order (a folder, then each subfolder with
// its whole subtree in listing order), without recursion, over an append-only queue whose order
// lives in the Next links. A folder that cannot be listed yields no entries; nothing is reported
// and nothing is thrown. One walker runs one walk.
class TStructScanner {
 public:
  TStructScanner();  // uses CreateFolderScanner()
  explicit TStructScanner(std::unique_ptr<TFolderScanner> FolderScanner);
  ~TStructScanner();
  TStructScanner(const TStructScanner&) = delete;
  TStructScanner& operator=(const TStructScanner&) = delete;

  // The root folders, narrow text, filled by the owner before Run.
  TStringList& Roots() { return FRoots; }
  // Walks every root until the walk ends or OnFolder raises the stop flag. Called once, with at
  // least one root, on the walking thread.
  void Run();
  // Before Run: the number of threads that list folders, the walking thread included: 1 lists
  // every folder on the walking thread; N > 1 lets N - 1 more threads list the folders queued
  // ahead in walk order while the walker goes on (when the lister can, CanReadAhead), with the
  // same visits, entries, progress and OnFolder calls in the same order. 0, the default: the
  // walking thread alone while listings come fast (a warm cache), and once they make it wait (a
  // cold disk, a network share), one thread per core (at least 2) and more, up to
  // MaxListingThreads, while they wait in turn.
  void SetListingThreads(int Count) { FListingThreads = Count; }
  static constexpr int MaxListingThreads = 32;
  // Before Run: what the walk leaves out (see TWalkFilter). None by default.
  void SetFilter(TWalkFilter Filter);

  // The part of the walk done, 0 to 1; only grows. Safe to call from any thread.
  float Progress() const { return FProgress.load(std::memory_order_relaxed); }
  // The Path of the folder being visited; read by OnFolder during its call.
  const WideString& CurrentFolder() const { return FCurrentFolder; }
  // Its prefix (FolderPrefix): a record's full path is the prefix followed by its Name.
  const WideString& CurrentPrefix() const { return FPrefix; }
  // Lets the lister fill in what its listing left out for a record of the current folder (see
  // TFolderScanner::CompleteItem). For OnFolder, during its call.
  void CompleteItem(TFileItem& Item) { FFolderScanner->CompleteItem(Item); }

  TFolderScannedEvent OnFolder;
  // Optional; set by the owner before Run. Called on the listing threads, concurrently, for
  // each entry they read ahead: true when the owner will want the entry's whole record (a hit),
  // which the listing thread then completes (TFolderScanner::CompleteAhead), so that a slow
  // metadata read does not wait on the walking thread. Item is a record as listed.
  std::function<bool(const TFileItem& Item)> IsWanted;
  TListErrorEvent OnListError;  // optional; set by the owner before Run

 private:
  // Sets the Weight of Count queue entries from First on.
  void SetWeights(int32_t First, int32_t Count, float Weight);
  // Drops the records that the filter excludes from FItems[0, FItemCount), keeping the others in
  // their order (the dropped ones stay beyond the count, to be reused).
  void DropExcluded();

  TStringList FRoots;
  TScanQueue FQueue;
  std::atomic<float> FProgress{0.0f};
  TFileItemList FItems;
  int32_t FItemCount = 0;
  // Shared with the listing threads, which may finish a listing after the walk has ended.
  std::shared_ptr<TFolderScanner> FFolderScanner;
  WideString FCurrentFolder;
  WideString FPrefix;
  int FListingThreads = 0;
  // Shared with the listing threads, like the lister.
  std::shared_ptr<const TWalkFilter> FFilter;
  WideString FScratch;  // the walking thread's, for the filter's lookups
};
