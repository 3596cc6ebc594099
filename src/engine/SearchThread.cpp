#include "engine/SearchThread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/FileSystem.h"

// ---------------------------------------------------------------------------------------------
// Listing ahead
//
// The walker requests the folders that follow its position in walk order (along the Next links),
// from the next one on. Requests wait on a stack whose top is the nearest folder in walk order: a
// new request always lies before every older one that is not visited yet, as it is made from the
// run of folders right after the walker's position that were not requested. Listing threads take
// the nearest request but the top, which the walker is about to reach and would only wait for,
// so that they list just ahead of the walker, in about the order it needs the listings. The walker
// takes each folder's listing when it reaches the folder: done, it takes it at once; not started,
// it withdraws the request and lists the folder itself; still being listed, it waits for it. It
// lists no folder other than the one it is at, so a folder whose listing hangs holds up the walk
// no sooner than with one thread.
//
// Everything the walk decides (queue, progress, OnFolder, the lister's TakeListing) stays on the
// walking thread in walk order, so the walk is the same as with one thread. When the walk ends,
// the listing threads are told to end and left to finish the listing they are on: the walker
// never waits for them then.

namespace {

// How much the read-ahead may hold: requests not taken yet (waiting, being listed or done), and
// records in listings done and not taken yet (no listing starts above that). At the request
// limit, the farthest waiting requests make room for nearer ones.
constexpr std::size_t MaxRequests = 64;
constexpr std::size_t MaxHeldEntries = 1 << 17;
// A spare listing whose record list grew beyond this is freed rather than kept for reuse.
constexpr std::size_t MaxSpareRecords = 4096;
// A thread with nothing to do looks again this many times, a short pause in between (about a
// microsecond), before it sleeps: a small folder lists in a few microseconds, and a sleep with its
// wake-up costs more than that.
constexpr int SpinRounds = 32;

// Polls Ready up to SpinRounds times, pausing in between, or until it answers true.
template <class TReady>
void SpinFor(TReady Ready) {
  for (int Round = 0; Round < SpinRounds && !Ready(); ++Round) {
#if defined(__x86_64__) || defined(__i386__)
    for (int I = 0; I < 32; ++I)
      __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

struct TRequest {
  enum class TState { Waiting, Listing, Done };
  int32_t Index = -1;  // the folder's queue index
  WideString Path;
  TListing Listing;
  std::atomic<TState> State{TState::Waiting};  // written under the lock; polled without it
};

// Shared by the walker and its listing threads, each of which holds it to its end.
struct TReadAheadShared {
  explicit TReadAheadShared(std::shared_ptr<TFolderScanner> ALister) : Lister(std::move(ALister)) {}

  // Under Lock: whether a listing thread has something to take, mirrored in HasWork for the
  // threads that look without the lock.
  bool WorkReady() const { return Ended || (!Waiting.empty() && HeldEntries < MaxHeldEntries); }
  void Changed() {
    const bool Ready = WorkReady();
    HasWork.store(Ready, std::memory_order_release);
    if (Ready && Sleeping > 0) Work.notify_one();
  }
  // Under Lock: takes the request for a listing thread to list, the nearest waiting one but the
  // top (the top alone when it waits alone); null when none may be taken.
  std::shared_ptr<TRequest> TakeNext() {
    if (Waiting.empty() || HeldEntries >= MaxHeldEntries) return nullptr;
    const auto Taken = Waiting.size() >= 2 ? Waiting.end() - 2 : Waiting.begin();
    std::shared_ptr<TRequest> Request = std::move(*Taken);
    Waiting.erase(Taken);
    Request->State.store(TRequest::TState::Listing, std::memory_order_relaxed);
    Changed();
    return Request;
  }

  std::shared_ptr<TFolderScanner> Lister;
  std::mutex Lock;
  std::condition_variable Work;    // listing threads: a request waits, or the walk has ended
  std::condition_variable Listed;  // the walker: a listing is done
  std::vector<std::shared_ptr<TRequest>> Waiting;  // the nearest in walk order last
  std::size_t HeldEntries = 0;
  int Sleeping = 0;  // listing threads waiting on Work
  bool WalkerWaiting = false;
  bool Ended = false;
  std::atomic<bool> HasWork{false};
};

void ListingThread(std::shared_ptr<TReadAheadShared> Shared) {
  std::unique_lock<std::mutex> Lock(Shared->Lock);
  for (;;) {
    if (Shared->Ended) return;
    if (std::shared_ptr<TRequest> Request = Shared->TakeNext()) {
      Lock.unlock();
      Shared->Lister->ReadAhead(Request->Path, Request->Listing);
      Lock.lock();
      Request->State.store(TRequest::TState::Done, std::memory_order_release);
      Shared->HeldEntries += static_cast<std::size_t>(std::max(Request->Listing.Count, 0));
      Shared->Changed();
      if (Shared->WalkerWaiting) Shared->Listed.notify_one();
      continue;
    }
    Lock.unlock();
    SpinFor([&] { return Shared->HasWork.load(std::memory_order_acquire); });
    Lock.lock();
    ++Shared->Sleeping;
    Shared->Work.wait(Lock, [&] { return Shared->WorkReady(); });
    --Shared->Sleeping;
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
    FShared->HasWork.store(true, std::memory_order_release);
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
    if (!WaitFor(*Request)) {
      Recycle(std::move(Request));
      return false;
    }
    FWalker.FFolderScanner->TakeListing(Path, Request->Listing, FWalker.FItems, FWalker.FItemCount);
    Recycle(std::move(Request));
    return true;
  }

  // Requests the folders from Next, the folder the walker visits next, in walk order, up to the
  // first one requested already. The walker lists Next itself when no listing thread has begun
  // it by the time the walker gets there.
  void RequestAfter(int32_t Next) {
    const int32_t QueueSize = static_cast<int32_t>(FWalker.FQueue.size());
    if (Next < 0 || Next >= QueueSize) return;
    FRun.clear();
    for (int32_t Index = Next; Index >= 0 && Index < QueueSize && FRun.size() < MaxRequests &&
                               FRequested.find(Index) == FRequested.end();
         Index = FWalker.FQueue[Index]->Next)
      FRun.push_back(Index);
    // Next alone (a chain of single subfolders): a listing thread would only make the walker
    // wait for what it lists as fast itself.
    if (FRun.size() == 1 && FRun[0] == Next) FRun.clear();
    if (FRun.empty()) return;
    std::size_t Count = FRun.size();
    {
      // Room for the run: the farthest waiting requests give way to nearer ones.
      std::lock_guard<std::mutex> Lock(FShared->Lock);
      auto& Waiting = FShared->Waiting;
      std::size_t Withdrawn = 0;
      for (; FRequested.size() + Count > MaxRequests && Withdrawn < Waiting.size(); ++Withdrawn) {
        FRequested.erase(Waiting[Withdrawn]->Index);
        Recycle(std::move(Waiting[Withdrawn]));
      }
      Waiting.erase(Waiting.begin(), Waiting.begin() + static_cast<std::ptrdiff_t>(Withdrawn));
      Count = std::min(Count, MaxRequests - std::min(MaxRequests, FRequested.size()));
      if (Withdrawn > 0) FShared->Changed();
    }
    if (Count == 0) return;
    // Prepared in walk order, as the lister expects; stacked nearest last.
    FNew.clear();
    for (std::size_t I = 0; I < Count; ++I)
      FNew.push_back(Prepare(FRun[I]));
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    for (auto It = FNew.rbegin(); It != FNew.rend(); ++It)
      FShared->Waiting.push_back(std::move(*It));
    FShared->Changed();
  }

 private:
  // Waits until Request is listed; false, with the request withdrawn, when its listing had not
  // begun.
  bool WaitFor(TRequest& Request) {
    TReadAheadShared& Shared = *FShared;
    std::unique_lock<std::mutex> Lock(Shared.Lock);
    for (;;) {
      const TRequest::TState State = Request.State.load(std::memory_order_relaxed);
      if (State == TRequest::TState::Waiting) {
        auto& Waiting = Shared.Waiting;
        auto Found =
            std::find_if(Waiting.rbegin(), Waiting.rend(),
                         [&](const std::shared_ptr<TRequest>& R) { return R.get() == &Request; });
        Waiting.erase(std::next(Found).base());
        Shared.Changed();
        return false;
      }
      if (State == TRequest::TState::Done) break;
      Lock.unlock();
      SpinFor(
          [&] { return Request.State.load(std::memory_order_acquire) == TRequest::TState::Done; });
      Lock.lock();
      Shared.WalkerWaiting = true;
      Shared.Listed.wait(Lock, [&] {
        return Request.State.load(std::memory_order_relaxed) == TRequest::TState::Done;
      });
      Shared.WalkerWaiting = false;
    }
    Shared.HeldEntries -= static_cast<std::size_t>(std::max(Request.Listing.Count, 0));
    Shared.Changed();
    return true;
  }

  std::shared_ptr<TRequest> Prepare(int32_t Index) {
    std::shared_ptr<TRequest> Request;
    if (!FSpare.empty()) {
      Request = std::move(FSpare.back());
      FSpare.pop_back();
    } else {
      Request = std::make_shared<TRequest>();
    }
    const WideString& Path = FWalker.FQueue[Index]->Path;
    Request->Index = Index;
    Request->Path = Path;
    Request->State.store(TRequest::TState::Waiting, std::memory_order_relaxed);
    FWalker.FFolderScanner->PrepareReadAhead(Path, Request->Listing);
    FRequested.emplace(Index, Request);
    return Request;
  }

  // Keeps a request for reuse, unless a listing thread still holds it for an instant or it holds
  // many records.
  void Recycle(std::shared_ptr<TRequest> Request) {
    if (Request.use_count() == 1 && Request->Listing.Items.capacity() <= MaxSpareRecords)
      FSpare.push_back(std::move(Request));
  }

  TStructScanner& FWalker;
  std::shared_ptr<TReadAheadShared> FShared;
  int FThreads = 0;
  std::unordered_map<int32_t, std::shared_ptr<TRequest>> FRequested;
  std::vector<std::shared_ptr<TRequest>> FSpare;
  std::vector<int32_t> FRun;                    // RequestAfter's scratch
  std::vector<std::shared_ptr<TRequest>> FNew;  // RequestAfter's scratch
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
  if (Threads <= 0) Threads = static_cast<int>(std::min(std::thread::hardware_concurrency(), 256u));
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
  std::shared_ptr<const WideString> Folder;  // made at the folder's first hit, shared by the rest
  for (int32_t I = 0; I < ItemCount; ++I) {
    TFileItem& Item = Items[I];
    if (!FNames->Contains(Item.Name)) continue;
    Sender.CompleteItem(Item);
    if (!Folder) Folder = std::make_shared<const WideString>(Sender.CurrentFolder());
    TFileFound Found;
    Found.Name = Item.Name;
    Found.SetFolder(Folder);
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

const WideString& TFileFound::NoFolder() {
  static const WideString None;
  return None;
}

void MakeHitKey(const TFileFound& Hit, TResultColumn Column, THitKey& Key) {
  switch (Column) {
    case rcSize:
      Key.Size = Hit.Size;
      break;
    case rcLocation:
      WideToNarrow(Hit.Folder(), Key.Text);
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
