#include "engine/StructScanner.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/ReadAhead.h"

TStructScanner::TStructScanner() : TStructScanner(CreateFolderScanner()) {}

TStructScanner::TStructScanner(std::unique_ptr<TFolderScanner> FolderScanner)
    : FFolderScanner(std::move(FolderScanner)) {}

TStructScanner::~TStructScanner() = default;

void TStructScanner::SetFilter(TWalkFilter Filter) {
  Filter.Excluded.Build();  // here: the walk's threads only read it
  FFilter = std::make_shared<const TWalkFilter>(std::move(Filter));
}

void TStructScanner::Run() {
  const int32_t RootCount = static_cast<int32_t>(FRoots.size());
  if (RootCount == 0) return;
  std::vector<WideString> WideRoots;
  for (int32_t I = 0; I < RootCount; ++I) {
    WideRoots.push_back(NarrowToWide(FRoots[I]));
    FQueue.push_back(std::make_unique<TScanPath>(WideRoots.back(), I + 1));
  }
  FQueue.back()->Next = -1;
  if (!FFilter) FFilter = std::make_shared<const TWalkFilter>();
  const TWalkFilter& Filter = *FFilter;
  FFolderScanner->SetOneFileSystem(Filter.OneFileSystem);
  FFolderScanner->BeginWalk(WideRoots);

  // -jN: N - 1 listing threads from the start. By default the walk starts on this thread alone,
  // which is the fastest from a warm cache; once the storage makes its listings wait (a run of
  // slow ones), listing threads join: one per core, and more while they wait in turn.
  const bool Adaptive = FListingThreads <= 0 && FFolderScanner->CanReadAhead();
  std::unique_ptr<TReadAhead> Ahead;
  if (FListingThreads > 1 && FFolderScanner->CanReadAhead()) {
    Ahead = std::make_unique<TReadAhead>(FFolderScanner, IsWanted, FFilter, FQueue, RootCount, 0,
                                         FListingThreads - 1);
    if (!Ahead->Active()) Ahead.reset();
  }
  bool MayStart = Adaptive;
  int SlowRun = 0;
  SetWeights(0, RootCount, 1.0f / static_cast<float>(RootCount));

  bool Stop = false;
  int32_t Index = 0;
  while (Index >= 0 && Index < static_cast<int32_t>(FQueue.size()) && !Stop) {
    TScanPath& Q = *FQueue[Index];
    FCurrentFolder = Q.Path;
    FolderPrefix(Q.Path, FPrefix);
    // Whether the records are those a listing thread read, which dropped the excluded ones.
    bool Filtered = false;
    if (Index < RootCount) FFolderScanner->StartRoot();
    if (!Ahead && MayStart) {
      const auto Start = std::chrono::steady_clock::now();
      FFolderScanner->ListFolder(Q.Path, FItems, FItemCount);
      SlowRun =
          std::chrono::steady_clock::now() - Start > TReadAhead::SlowListing ? SlowRun + 1 : 0;
    } else if (!Ahead) {
      FFolderScanner->ListFolder(Q.Path, FItems, FItemCount);
    } else if (!Ahead->Take(Index, Q.Path, FItems, FItemCount, Filtered)) {
      const auto Start = std::chrono::steady_clock::now();
      FFolderScanner->ListFolder(Q.Path, FItems, FItemCount);
      Ahead->ListedItself(std::chrono::steady_clock::now() - Start);
    }
    if (!Filtered) DropExcluded();
    if (OnListError) {
      const NarrowString& Error = FFolderScanner->ListError();
      if (!Error.empty()) OnListError(Q.Path, Error);
    }

    // New subfolders form the run First..First+K-1, linked in listing order, and are threaded
    // in between this folder and its old successor: a depth-first walk in pre-order.
    // Past the deepest level the subfolders are entries like files: none is queued.
    const int32_t First = static_cast<int32_t>(FQueue.size());
    const bool Enter = Filter.EntersBelow(Q.Depth);
    int32_t K = 0;
    for (int32_t I = 0; Enter && I < FItemCount; ++I) {
      const TFileItem& Item = FItems[I];
      if (!Item.IsDirectory) continue;
      WideString Path;
      Path.reserve(FPrefix.size() + Item.Name.size());
      Path.assign(FPrefix).append(Item.Name);
      FQueue.push_back(std::make_unique<TScanPath>(std::move(Path), First + K + 1));
      FQueue.back()->Depth = Q.Depth + 1;
      ++K;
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
    if (Ahead) {
      Ahead->Queued(Index, First, K, Q.Next);
    } else if (MayStart && SlowRun >= TReadAhead::SlowRunToGrow) {
      MayStart = false;
      const int Threads =
          std::max(2, static_cast<int>(std::min(std::thread::hardware_concurrency(), 256u)));
      Ahead = std::make_unique<TReadAhead>(FFolderScanner, IsWanted, FFilter, FQueue, RootCount,
                                           Q.Next, Threads - 1, MaxListingThreads - Threads);
      if (!Ahead->Active()) Ahead.reset();
    }

    if (OnFolder) OnFolder(*this, FItems, FItemCount, Stop);

    const int32_t Visited = Index;
    Index = Q.Next;
    FQueue[Visited].reset();
  }
}

void TStructScanner::DropExcluded() {
  if (FFilter->Excluded.Size() == 0) return;
  int32_t Kept = 0;
  for (int32_t I = 0; I < FItemCount; ++I) {
    if (FFilter->Excludes(FItems[I].Name, FScratch)) continue;
    if (Kept != I) std::swap(FItems[Kept], FItems[I]);
    ++Kept;
  }
  FItemCount = Kept;
}

void TStructScanner::SetWeights(int32_t First, int32_t Count, float Weight) {
  for (int32_t I = First; I < First + Count; ++I)
    FQueue[I]->Weight = Weight;
}
