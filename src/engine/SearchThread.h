// The search: a depth-first walk of folder trees (TStructScanner) run on a worker thread
// (TSearchThread) that keeps a TFileFound for every entry whose name is in the name set.
//
// Threads: the owner's thread (the window's main thread, or the command line's) calls every
// public operation of TSearchThread; the worker runs the walk and FolderScanned. They share the
// result list and the running and cancel flags, guarded by a lock, and the walker's progress,
// one atomic float. The worker never waits for the owner, and the owner waits for the worker a
// moment at most: a listing that does not return (a share that stopped answering) leaves the
// worker stuck in the system, so Cancel and the destructor let go of it after a short grace. An
// abandoned worker adds nothing more, keeps what it uses alive on its own, and ends whenever its
// listing returns; the process may exit before.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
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
  // Stops a running worker: waits for it for the grace at most, then lets go of it.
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
  const TNameSet& Names() const;
  // Asks the worker to stop after the folder it is listing and waits until it has ended, for
  // CancelGrace at most: a worker still listing then is let go, and adds no hit, error or
  // progress from then on. Either way the search has ended when Cancel returns (IsRunning false,
  // the hits final).
  void Cancel();
  static constexpr std::chrono::milliseconds CancelGrace{200};
  bool IsRunning();
  int32_t FoundCount();
  // The hit at Index in the order found; null when Index is out of range.
  const TFileFound* GetFound(int32_t Index);
  float Progress();

  // Before Start: the walker's listing threads (TStructScanner::SetListingThreads).
  void SetListingThreads(int Count);
  // Before Start: what the walk leaves out (TStructScanner::SetFilter).
  void SetWalkFilter(TWalkFilter Filter);
  // Before Start: which matching entries are hits. All by default.
  void SetReportedKinds(TReportedKinds Kinds);
  // Before Start: keeps a record of each folder that could not be listed, or not whole, for
  // ListErrorCount and GetListError (the command line's --show-errors). Off by default.
  void KeepListErrors(bool Keep);
  int32_t ListErrorCount();
  // The error at Index, in walk order: the folder's path and the system's reason. False when
  // Index is out of range.
  bool GetListError(int32_t Index, WideString& Path, NarrowString& Reason);

 private:
  // What the worker uses: shared by the owner and the worker, so that a worker let go of keeps
  // it alive until it ends.
  struct TState;

  // Waits for the worker to end, for CancelGrace at most: true when it ended (joined).
  bool WaitForWorker();

  std::shared_ptr<TState> F;
  std::thread FWorker;  // created only by a successful Start
};
