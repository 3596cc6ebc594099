// A folder lister for tests that lets the search's worker list one folder at a time, so that a
// test decides exactly which folders are done before it fires a timer tick. It wraps the
// platform's real lister: the tree on disk is real, only the pace is the test's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/sysScanFolder.h"

// Shared by the test (main thread) and the lister (worker thread).
class TFolderGate {
 public:
  // Worker side, before each listing: counts the arrival and waits for a pass. False when the
  // gate drains: the folder is then to be listed as empty.
  bool Enter();

  // Test side.
  void Allow(int Folders);  // lets that many more listings through
  void Open();              // lets every listing through from now on
  // Lets every listing through as empty from now on, so that a walk still running ends at once
  // (its remaining folders yield nothing). Needed before a running search is cancelled or
  // destroyed while the worker waits here.
  void Drain();
  int Arrivals();  // listings asked for so far, the one waiting included

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FArrivals = 0;
  int FAllowed = 0;
  bool FOpen = false;
  bool FDraining = false;
};

class TGatedScanner : public TFolderScanner {
 public:
  explicit TGatedScanner(std::shared_ptr<TFolderGate> Gate);
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
  void CompleteItem(TFileItem& Item) override;

 private:
  std::shared_ptr<TFolderGate> FGate;
  std::unique_ptr<TFolderScanner> FInner;
};
