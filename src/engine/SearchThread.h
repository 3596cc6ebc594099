// The search: a depth-first walk of folder trees (TStructScanner) run on a worker thread
// (TSearchThread) that keeps a TFileFound for every entry whose name is in the name set.
//
// Threads: the owner's thread (the window's main thread, or the command line's) calls every
// public operation of TSearchThread; the worker runs the walk and FolderScanned. They share the
// result list and the running and cancel flags, guarded by FSection, and the walker's progress,
// one atomic float. The worker never waits for the owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/HashTypes.h"
#include "engine/sysScanFolder.h"
#include "platform/Text.h"

// One hit. Complete before it enters the result list and never changed afterwards, so the owner
// reads its fields without a lock. Valid until its TSearchThread is destroyed.
struct TFileFound {
  WideString Name;      // as listed (its case as stored)
  WideString FullPath;  // Folder + separator + Name (no separator added after a trailing one)
  uint32_t Attributes = 0;
  int64_t Size = 0;
  bool IsDirectory = false;

  // The folder being listed: a root's own text, or a full path. One text is shared by the hits
  // of a folder (a search may keep a million hits in a few folders).
  const WideString& Folder() const { return FFolder ? *FFolder : NoFolder(); }
  void SetFolder(std::shared_ptr<const WideString> Folder) { FFolder = std::move(Folder); }
  void SetFolder(WideString Folder) {
    FFolder = std::make_shared<const WideString>(std::move(Folder));
  }

 private:
  static const WideString& NoFolder();
  std::shared_ptr<const WideString> FFolder;
};

// The columns of a list of hits, left to right (the window's result list, the command line's
// --sort keys), and the one ordering of hits by a column:
//   Name, Type   byte order of the narrow forms of Name (the type text is never compared)
//   Location     byte order of the narrow forms of Folder
//   Size         signed 64-bit order of Size
// Byte order compares unsigned bytes; at the first difference the smaller byte goes first, else
// the shorter string: ordinal, case-sensitive, locale-free ("B.txt" before "a.txt").
enum TResultColumn : int32_t { rcName = 0, rcLocation = 1, rcSize = 2, rcType = 3 };

// A hit's sort key for a column, made once so that a sort does not convert per comparison.
struct THitKey {
  NarrowString Text;  // Name, Location, Type
  int64_t Size = 0;   // Size
};
void MakeHitKey(const TFileFound& Hit, TResultColumn Column, THitKey& Key);
// -1, 0 or +1 as A goes before, with or after B in ascending order by Column.
int CompareHitKeys(const THitKey& A, const THitKey& B, TResultColumn Column);
// The same for two hits, with two scratch keys that the caller keeps between calls.
int CompareHits(const TFileFound& A, const TFileFound& B, TResultColumn Column, THitKey& KeyA,
                THitKey& KeyB);

// One folder of the walk's queue.
struct TScanPath {
  TScanPath(WideString APath, int32_t ANext) : Path(std::move(APath)), Next(ANext) {}
  WideString Path;
  float Weight = 0.0f;  // the folder's share of the whole walk
  int32_t Next;         // queue index of the folder to visit after this one; -1 ends the walk
};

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
  virtual ~TStructScanner();
  TStructScanner(const TStructScanner&) = delete;
  TStructScanner& operator=(const TStructScanner&) = delete;

  // The root folders, narrow text, filled by the owner before Run.
  TStringList& Roots() { return FRoots; }
  // Walks every root until the walk ends or OnFolder raises the stop flag. Called once, with at
  // least one root, on the walking thread.
  void Run();
  // Clears Stop, then lists Path into FItems and sets FItemCount.
  virtual void ScanFolder(const WideString& Path, bool& Stop);
  // Sets the Weight of Count queue entries from First on; nothing for Count <= 0.
  void SetWeights(int32_t First, int32_t Count, float Weight);
  // Before Run: the number of threads that list folders, the walking thread included: 1 lists
  // every folder on the walking thread; N > 1 lets N - 1 more threads list the folders queued
  // next in walk order while the walker goes on (when the lister can, CanReadAhead), with the
  // same visits, entries, progress and OnFolder calls in the same order. 0, the default: one per
  // core of the machine (1 when it cannot be told).
  void SetListingThreads(int Count) { FListingThreads = Count; }

  // The part of the walk done, 0 to 1; only grows. Safe to call from any thread.
  float Progress() const { return FProgress.load(std::memory_order_relaxed); }
  // The Path of the folder being visited; read by OnFolder during its call.
  const WideString& CurrentFolder() const { return FCurrentFolder; }
  // Lets the lister fill in what its listing left out for a record of the current folder (see
  // TFolderScanner::CompleteItem). For OnFolder, during its call.
  void CompleteItem(TFileItem& Item) { FFolderScanner->CompleteItem(Item); }

  TFolderScannedEvent OnFolder;
  TListErrorEvent OnListError;  // optional; set by the owner before Run

 protected:
  TStringList FRoots;
  std::vector<std::unique_ptr<TScanPath>> FQueue;  // a slot per folder queued; visited ones null
  std::atomic<float> FProgress{0.0f};
  TFileItemList FItems;
  int32_t FItemCount = 0;
  // Shared with the listing threads, which may finish a listing after the walk has ended.
  std::shared_ptr<TFolderScanner> FFolderScanner;
  WideString FCurrentFolder;

 private:
  class TReadAhead;
  friend class TReadAhead;
  int FListingThreads = 0;
};

class TSearchThread {
 public:
  TSearchThread();  // the platform's lister
  // With a lister of the caller's (tests inject scripted listers at this seam).
  explicit TSearchThread(std::unique_ptr<TFolderScanner> FolderScanner);
  // Stops a running worker and waits for it before anything is freed.
  virtual ~TSearchThread();
  TSearchThread(const TSearchThread&) = delete;
  TSearchThread& operator=(const TSearchThread&) = delete;

  // Starts the search for Names (narrow; empty ones skipped; case-insensitive) below every
  // folder of Folders that exists (others left out silently). False, with no worker started,
  // when already started, or when no name or no existing folder remains. One search per object.
  bool Start(const TStringList& Names, const TStringList& Folders);
  // Asks the worker to stop after the folder it is listing and waits until it has ended.
  void Cancel();
  bool IsRunning();
  int32_t FoundCount();
  // The hit at Index in the order found; null when Index is out of range.
  const TFileFound* GetFound(int32_t Index);
  float Progress();

  // Before Start: the walker's listing threads (TStructScanner::SetListingThreads).
  void SetListingThreads(int Count) { FScanner->SetListingThreads(Count); }
  // Before Start: keeps a record of each folder that could not be listed, or not whole, for
  // ListErrorCount and GetListError (the command line's --show-errors). Off by default.
  void KeepListErrors(bool Keep) { FKeepListErrors = Keep; }
  int32_t ListErrorCount();
  // The error at Index, in walk order: the folder's path and the system's reason. False when
  // Index is out of range.
  bool GetListError(int32_t Index, WideString& Path, NarrowString& Reason);

 private:
  struct TListErrorRecord {
    WideString Path;
    NarrowString Reason;
  };

  void Execute();
  void SetRunning(bool Value);
  void FolderScanned(TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount, bool& Stop);
  void ClearResults();

  std::mutex FSection;
  std::unique_ptr<TNameSet> FNames;
  std::unique_ptr<TStructScanner> FScanner;
  bool FCancelRequested = false;
  bool FRunning = false;
  std::deque<TFileFound> FResults;  // stable addresses: GetFound hands out pointers
  bool FKeepListErrors = false;
  std::deque<TListErrorRecord> FListErrors;  // guarded by FSection
  std::thread FWorker;                       // created only by a successful Start
};
