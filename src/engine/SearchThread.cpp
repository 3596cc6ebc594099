#include "engine/SearchThread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <unordered_map>
#include <utility>

#include "platform/FileSystem.h"

// ---------------------------------------------------------------------------------------------
// Listing ahead
//
// The walker requests the folders that follow the next one in walk order (along the Next links),
// a bounded number at a time; listing threads take the requests in that order and list them with
// the lister's ReadAhead. The walker takes each folder's listing when it reaches the folder:
// done, it takes it at once; still being listed, it waits for it; not started yet, it withdraws
// the request and lists the folder itself. Everything the walk decides (queue, progress,
// OnFolder, the lister's TakeListing) stays on the walking thread in walk order, so the walk is
// the same as with one thread. When the walk ends, the listing threads are told to end and left
// to finish the listing they are on: the walker never waits for them then.

namespace {

// How far ahead the walker requests, and how much the read-ahead may hold: listings requested
// and not taken yet, and records in listings done and not taken yet (a listing thread starts no
// new one above that).
constexpr int32_t LookAhead = 64;
constexpr std::size_t MaxRequests = 64;
constexpr std::size_t MaxHeldEntries = 1 << 17;
// A sleeping listing thread is woken once this many requests wait, not for each: a wake-up
// costs about what a small folder's listing does.
constexpr std::size_t WakeBatch = 8;
// A spare listing whose record list grew beyond this is freed rather than kept for reuse.
constexpr std::size_t MaxSpareRecords = 4096;

struct TRequest {
  enum class TState { Waiting, Listing, Done };
  WideString Path;
  TListing Listing;
  TState State = TState::Waiting;
};

// Shared by the walker and its listing threads, each of which holds it to its end.
struct TReadAheadShared {
  explicit TReadAheadShared(std::shared_ptr<TFolderScanner> ALister) : Lister(std::move(ALister)) {}
  std::shared_ptr<TFolderScanner> Lister;
  std::mutex Lock;
  std::condition_variable Work;    // listing threads: a request waits, or the walk has ended
  std::condition_variable Listed;  // the walker: a listing is done
  std::deque<std::shared_ptr<TRequest>> Waiting;  // in walk order
  std::size_t HeldEntries = 0;
  bool Ended = false;
};

void ListingThread(std::shared_ptr<TReadAheadShared> Shared) {
  std::unique_lock<std::mutex> Lock(Shared->Lock);
  for (;;) {
    Shared->Work.wait(Lock, [&] {
      return Shared->Ended || (!Shared->Waiting.empty() && Shared->HeldEntries < MaxHeldEntries);
    });
    if (Shared->Ended) return;
    std::shared_ptr<TRequest> Request = std::move(Shared->Waiting.front());
    Shared->Waiting.pop_front();
    Request->State = TRequest::TState::Listing;
    Lock.unlock();
    Shared->Lister->ReadAhead(Request->Path, Request->Listing);
    Lock.lock();
    Request->State = TRequest::TState::Done;
    Shared->HeldEntries += static_cast<std::size_t>(std::max(Request->Listing.Count, 0));
    Shared->Listed.notify_all();
  }
}

}  // namespace

// The walker's side of the read-ahead; lives on the walking thread for one Run.
class TStructScanner::TReadAhead {
 public:
  TReadAhead(TStructScanner& Walker, int Threads)
      : FWalker(Walker), FShared(std::make_shared<TReadAheadShared>(Walker.FFolderScanner)) {
    for (int I = 0; I < Threads; ++I) {
      try {
        std::thread(ListingThread, FShared).detach();
        ++FThreads;
      } catch (...) {
        break;  // no more threads to be had: fewer list ahead
      }
    }
  }
  ~TReadAhead() {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    FShared->Ended = true;
    FShared->Waiting.clear();
    FShared->Work.notify_all();
  }
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  bool Active() const { return FThreads > 0; }

  // Takes the listing of the folder at Index into the walker's records when it was requested and
  // its listing has begun; false otherwise, and the walker lists the folder itself.
  bool Take(int32_t Index, const WideString& Path) {
    auto It = FRequested.find(Index);
    if (It == FRequested.end()) return false;
    std::shared_ptr<TRequest> Request = std::move(It->second);
    FRequested.erase(It);
    {
      std::unique_lock<std::mutex> Lock(FShared->Lock);
      if (Request->State == TRequest::TState::Waiting) {
        auto& Waiting = FShared->Waiting;
        Waiting.erase(std::find(Waiting.begin(), Waiting.end(), Request));
        return false;
      }
      FShared->Listed.wait(Lock, [&] { return Request->State == TRequest::TState::Done; });
      FShared->HeldEntries -= static_cast<std::size_t>(std::max(Request->Listing.Count, 0));
      FShared->Work.notify_one();
    }
    FWalker.FFolderScanner->TakeListing(Path, Request->Listing, FWalker.FItems, FWalker.FItemCount);
    // Kept for reuse, with the walker's former records, unless a listing thread still holds it
    // for an instant or it holds many records.
    if (Request.use_count() == 1 && Request->Listing.Items.capacity() <= MaxSpareRecords)
      FSpare.push_back(std::move(Request));
    return true;
  }

  // Requests the folders that follow Next, the folder the walker visits next, in walk order.
  // Next itself is left to the walker, which reaches it before a listing thread could be done.
  void RequestAfter(int32_t Next) {
    int32_t Index = Next;
    for (int32_t Step = 0; Step < LookAhead && FRequested.size() < MaxRequests; ++Step) {
      if (Index < 0 || Index >= static_cast<int32_t>(FWalker.FQueue.size())) return;
      const TScanPath& Entry = *FWalker.FQueue[Index];
      if (Step > 0 && FRequested.find(Index) == FRequested.end()) Request(Index, Entry.Path);
      Index = Entry.Next;
    }
  }

 private:
  void Request(int32_t Index, const WideString& Path) {
    std::shared_ptr<TRequest> Request;
    if (!FSpare.empty()) {
      Request = std::move(FSpare.back());
      FSpare.pop_back();
    } else {
      Request = std::make_shared<TRequest>();
    }
    Request->Path = Path;
    Request->State = TRequest::TState::Waiting;
    FWalker.FFolderScanner->PrepareReadAhead(Path, Request->Listing);
    FRequested.emplace(Index, Request);
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    FShared->Waiting.push_back(std::move(Request));
    if (FShared->Waiting.size() >= WakeBatch) FShared->Work.notify_one();
  }

  TStructScanner& FWalker;
  std::shared_ptr<TReadAheadShared> FShared;
  int FThreads = 0;
  std::unordered_map<int32_t, std::shared_ptr<TRequest>> FRequested;
  std::vector<std::shared_ptr<TRequest>> FSpare;
};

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

  int Threads = FListingThreads;
  if (Threads <= 0) Threads = 1;
  std::unique_ptr<TReadAhead> Ahead;
  if (Threads > 1 && FFolderScanner->CanReadAhead()) {
    Ahead = std::make_unique<TReadAhead>(*this, Threads - 1);
    if (!Ahead->Active()) Ahead.reset();
  }
  SetWeights(0, RootCount, 1.0f / static_cast<float>(RootCount));

  bool Stop = false;
  int32_t Index = 0;
  WideString Prefix;
  while (Index >= 0 && Index < static_cast<int32_t>(FQueue.size()) && !Stop) {
    TScanPath& Q = *FQueue[Index];
    FCurrentFolder = Q.Path;
    FolderPrefix(Q.Path, Prefix);
    if (Ahead && Ahead->Take(Index, Q.Path))
      Stop = false;
    else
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
    if (Ahead) Ahead->RequestAfter(Q.Next);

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

// ---------------------------------------------------------------------------------------------
// Ordering of hits

void MakeHitKey(const TFileFound& Hit, TResultColumn Column, THitKey& Key) {
  switch (Column) {
    case rcSize:
      Key.Size = Hit.Size;
      break;
    case rcLocation:
      WideToNarrow(Hit.Folder, Key.Text);
      break;
    default:  // Name, and Type, which orders by name too
      WideToNarrow(Hit.Name, Key.Text);
      break;
  }
}

int CompareHitKeys(const THitKey& A, const THitKey& B, TResultColumn Column) {
  if (Column == rcSize) return (A.Size > B.Size) - (A.Size < B.Size);
  const int C = CompareBytes(A.Text, B.Text);
  return (C > 0) - (C < 0);
}

int CompareHits(const TFileFound& A, const TFileFound& B, TResultColumn Column, THitKey& KeyA,
                THitKey& KeyB) {
  MakeHitKey(A, Column, KeyA);
  MakeHitKey(B, Column, KeyB);
  return CompareHitKeys(KeyA, KeyB, Column);
}
