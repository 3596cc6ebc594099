// The search: a depth-first walk of folder trees (TStructScanner) run on a worker thread
// (TSearchThread) that keeps a TFileFound for every entry whose name is in the name set.
//
// Threads: the owner's thread (the window's main thread, or the command line's) calls every
// public operation of TSearchThread; the worker runs the walk and FolderScanned. They share the
// result list and the running and cancel flags, guarded by FSection, and the walker's progress,
// one atomic float. The worker never waits for the owner.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/FileFound.h"
#include "engine/HashTypes.h"
#include "engine/StructScanner.h"
#include "platform/Text.h"

// Which hits a search reports: every entry whose name matches, or only the folders (links to
// folders among them) or only the rest.
enum class TReportedKinds { All, Files, Folders };

class TSearchThread {
 public:
  TSearchThread();  // the platform's lister
  // With a lister of the caller's (tests inject scripted listers at this seam).
  explicit TSearchThread(std::unique_ptr<TFolderScanner> FolderScanner);
  // Stops a running worker and waits for it before anything is freed.
  ~TSearchThread();
  TSearchThread(const TSearchThread&) = delete;
  TSearchThread& operator=(const TSearchThread&) = delete;

  // Starts the search for Names (narrow; empty ones skipped; case-insensitive) below every
  // folder of Folders that exists (others left out silently). False, with no worker started,
  // when already started, or when no name or no existing folder remains. One search per object.
  bool Start(const TStringList& Names, const TStringList& Folders);
  // The same for the names of a set made by the caller (built here when it is not yet): false,
  // with no worker started, also when the set holds no name. The set is used up either way.
  bool Start(TNameSet Names, const TStringList& Folders);
  // The names searched for. After a successful Start the set is built and nothing changes it:
  // its const lookups may be used on the owner's thread while the worker runs.
  const TNameSet& Names() const { return *FNames; }
  // Asks the worker to stop after the folder it is listing and waits until it has ended.
  void Cancel();
  bool IsRunning();
  int32_t FoundCount();
  // The hit at Index in the order found; null when Index is out of range.
  const TFileFound* GetFound(int32_t Index);
  float Progress();

  // Before Start: the walker's listing threads (TStructScanner::SetListingThreads).
  void SetListingThreads(int Count) { FScanner->SetListingThreads(Count); }
  // Before Start: what the walk leaves out (TStructScanner::SetFilter).
  void SetWalkFilter(TWalkFilter Filter) { FScanner->SetFilter(std::move(Filter)); }
  // Before Start: which matching entries are hits. All by default.
  void SetReportedKinds(TReportedKinds Kinds) { FKinds = Kinds; }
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
  // Shared with the listing threads, which may still ask it after the walk has ended.
  std::shared_ptr<TNameSet> FNames;
  WideString FScratch;  // the worker's, for its lookups in FNames
  std::unique_ptr<TStructScanner> FScanner;
  bool FCancelRequested = false;
  bool FRunning = false;
  std::deque<TFileFound> FResults;  // stable addresses: GetFound hands out pointers
  bool FKeepListErrors = false;
  TReportedKinds FKinds = TReportedKinds::All;  // set before Start; read by the worker
  std::deque<TListErrorRecord> FListErrors;     // guarded by FSection
  std::thread FWorker;                          // created only by a successful Start
};
