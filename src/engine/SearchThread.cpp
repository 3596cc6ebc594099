#include "engine/SearchThread.h"

#include <utility>

#include "platform/FileSystem.h"

// ---------------------------------------------------------------------------------------------
// TStructScanner

TStructScanner::TStructScanner() : TStructScanner(CreateFolderScanner()) {}

TStructScanner::TStructScanner(std::unique_ptr<TFolderScanner> FolderScanner)
    : FFolderScanner(std::move(FolderScanner)) {}

TStructScanner::~TStructScanner() = default;

void TStructScanner::Run() {
  const int32_t RootCount = static_cast<int32_t>(FRoots.size());
  if (RootCount == 0) return;
  std::vector<WideString> WideRoots;
  for (int32_t I = 0; I < RootCount; ++I) {
    WideRoots.push_back(NarrowToWide(FRoots[I]));
    FQueue.push_back(std::make_unique<TScanPath>(WideRoots.back(), I + 1));
  }
  FQueue.back()->Next = -1;
  FFolderScanner->BeginWalk(WideRoots);
  SetWeights(0, RootCount, 1.0f / static_cast<float>(RootCount));

  bool Stop = false;
  int32_t Index = 0;
  WideString Prefix;
  while (Index >= 0 && Index < static_cast<int32_t>(FQueue.size()) && !Stop) {
    TScanPath& Q = *FQueue[Index];
    FCurrentFolder = Q.Path;
    FolderPrefix(Q.Path, Prefix);
    ScanFolder(Q.Path, Stop);
    if (OnListError) {
      const NarrowString& Error = FFolderScanner->ListError();
      if (!Error.empty()) OnListError(Q.Path, Error);
    }

    // New subfolders form the run First..First+K-1, linked in listing order, and are threaded
    // in between this folder and its old successor: a depth-first walk in pre-order.
    const int32_t First = static_cast<int32_t>(FQueue.size());
    int32_t K = 0;
    for (int32_t I = 0; I < FItemCount; ++I) {
      TFileItem& Item = FItems[I];
      Item.FullPath.assign(Prefix).append(Item.Name);
      if (Item.IsDirectory) {
        FQueue.push_back(std::make_unique<TScanPath>(Item.FullPath, First + K + 1));
        ++K;
      }
    }
    if (K == 0) {
      // One writer (this thread): a load and a store make the 32-bit float sum.
      FProgress.store(FProgress.load(std::memory_order_relaxed) + Q.Weight,
                      std::memory_order_relaxed);
    } else {
      FQueue.back()->Next = Q.Next;
      Q.Next = First;
      // The share k + 1 is kept back and never added: progress ends below 1 on such a walk.
      const float W = Q.Weight / static_cast<float>(K + 1);
      SetWeights(First, K, W);
    }

    if (OnFolder) OnFolder(*this, FItems, FItemCount, Stop);

    const int32_t Visited = Index;
    Index = Q.Next;
    FQueue[Visited].reset();
  }
}

void TStructScanner::ScanFolder(const WideString& Path, bool& Stop) {
  Stop = false;
  FFolderScanner->ListFolder(Path, FItems, FItemCount);
}

void TStructScanner::SetWeights(int32_t First, int32_t Count, float Weight) {
  for (int32_t I = First; I < First + Count; ++I)
    FQueue[I]->Weight = Weight;
}

// ---------------------------------------------------------------------------------------------
// TSearchThread

TSearchThread::TSearchThread() : TSearchThread(CreateFolderScanner()) {}

TSearchThread::TSearchThread(std::unique_ptr<TFolderScanner> FolderScanner)
    : FNames(std::make_unique<TNameSet>()),
      FScanner(std::make_unique<TStructScanner>(std::move(FolderScanner))) {}

TSearchThread::~TSearchThread() {
  if (FWorker.joinable()) {
    {
      std::lock_guard<std::mutex> Lock(FSection);
      FCancelRequested = true;
    }
    FWorker.join();
  }
  ClearResults();
  FNames.reset();
  FScanner.reset();
}

bool TSearchThread::Start(const TStringList& Names, const TStringList& Folders) {
  // One search per object: a worker that ran once is never started again.
  if (FWorker.joinable() || IsRunning() || Names.empty() || Folders.empty()) return false;

  FNames->Clear();
  FNames->Reserve(Names.size());
  bool AnyName = false;
  WideString Name;
  for (const NarrowString& Item : Names) {
    if (Item.empty()) continue;
    NarrowToWide(Item, Name);
    FNames->Add(Name);
    AnyName = true;
  }
  if (!AnyName) return false;
  FNames->Build();  // on this thread: the worker only reads the set

  TStringList& Roots = FScanner->Roots();
  Roots.clear();
  for (const NarrowString& Folder : Folders) {
    if (DirectoryExistsNarrow(Folder)) Roots.push_back(Folder);
  }
  if (Roots.empty()) return false;

  if (FKeepListErrors) {
    FScanner->OnListError = [this](const WideString& Path, const NarrowString& Reason) {
      TListErrorRecord Record{Path, Reason};
      std::lock_guard<std::mutex> Lock(FSection);
      FListErrors.push_back(std::move(Record));
    };
  }
  FScanner->OnFolder = [this](TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount,
                              bool& Stop) { FolderScanned(Sender, Items, ItemCount, Stop); };

  {
    std::lock_guard<std::mutex> Lock(FSection);
    FCancelRequested = false;
  }
  SetRunning(true);
  try {
    FWorker = std::thread(&TSearchThread::Execute, this);
  } catch (...) {  // no thread to be had: nothing runs
    SetRunning(false);
    return false;
  }
  return true;
}

void TSearchThread::Cancel() {
  {
    std::lock_guard<std::mutex> Lock(FSection);
    FCancelRequested = true;
  }
  if (FWorker.joinable()) FWorker.join();
}

bool TSearchThread::IsRunning() {
  std::lock_guard<std::mutex> Lock(FSection);
  return FRunning;
}

int32_t TSearchThread::FoundCount() {
  std::lock_guard<std::mutex> Lock(FSection);
  return static_cast<int32_t>(FResults.size());
}

const TFileFound* TSearchThread::GetFound(int32_t Index) {
  std::lock_guard<std::mutex> Lock(FSection);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FResults.size()) return nullptr;
  return &FResults[static_cast<std::size_t>(Index)];
}

int32_t TSearchThread::ListErrorCount() {
  std::lock_guard<std::mutex> Lock(FSection);
  return static_cast<int32_t>(FListErrors.size());
}

bool TSearchThread::GetListError(int32_t Index, WideString& Path, NarrowString& Reason) {
  std::lock_guard<std::mutex> Lock(FSection);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FListErrors.size()) return false;
  Path = FListErrors[static_cast<std::size_t>(Index)].Path;
  Reason = FListErrors[static_cast<std::size_t>(Index)].Reason;
  return true;
}

float TSearchThread::Progress() {
  std::lock_guard<std::mutex> Lock(FSection);
  return FScanner->Progress();
}

// The worker's body. Nothing leaves it: a walk that fails (out of memory, say) ends the search
// with the hits found so far, and the running flag is cleared in every case.
void TSearchThread::Execute() {
  try {
    FScanner->Run();
  } catch (...) {
  }
  SetRunning(false);
}

void TSearchThread::SetRunning(bool Value) {
  std::lock_guard<std::mutex> Lock(FSection);
  FRunning = Value;
}

// On the worker, after each folder. Records are built outside the lock; the lock is held for
// one append per hit and once for the cancel flag.
void TSearchThread::FolderScanned(TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount,
                                  bool& Stop) {
  for (int32_t I = 0; I < ItemCount; ++I) {
    TFileItem& Item = Items[I];
    if (!FNames->Contains(Item.Name)) continue;
    Sender.CompleteItem(Item);
    TFileFound Found;
    Found.Name = Item.Name;
    Found.Folder = Sender.CurrentFolder();
    Found.FullPath = Item.FullPath;
    Found.Attributes = Item.Attributes;
    Found.Size = Item.Size;
    Found.IsDirectory = Item.IsDirectory;
    std::lock_guard<std::mutex> Lock(FSection);
    FResults.push_back(std::move(Found));
  }
  std::lock_guard<std::mutex> Lock(FSection);
  Stop = FCancelRequested;
}

void TSearchThread::ClearResults() {
  std::lock_guard<std::mutex> Lock(FSection);
  FResults.clear();
}
