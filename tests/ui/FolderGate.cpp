/*
 * Holds scanner threads at each folder until the test lets them through. Enter counts an arrival
 * and waits; Allow admits a number of folders, Open admits all of them, and Drain sends every
 * waiter back with a refusal.
 */
#include "FolderGate.h"

bool TFolderGate::Enter() {
  std::unique_lock Lock(FLock);
  ++FArrivals;
  FChanged.notify_all();
  FChanged.wait(Lock, [&] { return FOpen || FDraining || FAllowed > 0; });
  if (FDraining) return false;
  // Only a closed gate spends a permit; an open one lets folders through without using any.
  if (!FOpen) --FAllowed;
  return true;
}

void TFolderGate::Allow(int Folders) {
  std::lock_guard Lock(FLock);
  FAllowed += Folders;
  FChanged.notify_all();
}

void TFolderGate::Open() {
  std::lock_guard Lock(FLock);
  FOpen = true;
  FChanged.notify_all();
}

void TFolderGate::Drain() {
  std::lock_guard Lock(FLock);
  FDraining = true;
  FChanged.notify_all();
}

int TFolderGate::Arrivals() {
  std::lock_guard Lock(FLock);
  return FArrivals;
}

TGatedScanner::TGatedScanner(std::shared_ptr<TFolderGate> Gate)
    : FGate(std::move(Gate)), FInner(CreateFolderScanner()) {}

void TGatedScanner::ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) {
  if (!FGate->Enter()) {
    // A refused folder is listed as empty, and the real scanner is never called.
    Count = 0;
    return;
  }
  FInner->ListFolder(Path, Items, Count);
}

void TGatedScanner::CompleteItem(TFileItem& Item) {
  FInner->CompleteItem(Item);
}
