#include "engine/ReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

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

}  // namespace

struct TReadAhead::TRequest {
  enum class TState { Waiting, Listing, Done };
  int32_t Index = -1;  // the folder's queue index
  WideString Path;
  TListing Listing;
  std::atomic<TState> State{TState::Waiting};  // written under the lock; polled without it
};

// Shared by the walker and its listing threads, each of which holds it to its end.
struct TReadAhead::TShared {
  explicit TShared(std::shared_ptr<TFolderScanner> ALister) : Lister(std::move(ALister)) {}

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

void TReadAhead::ListingThread(std::shared_ptr<TShared> Shared) {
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

TReadAhead::TReadAhead(std::shared_ptr<TFolderScanner> Lister, const TScanQueue& Queue, int Threads)
    : FLister(Lister), FQueue(Queue), FShared(std::make_shared<TShared>(std::move(Lister))) {
  for (int I = 0; I < Threads; ++I) {
    try {
      std::thread(ListingThread, FShared).detach();
      ++FThreads;
    } catch (...) {
      break;  // no more threads to be had: fewer list ahead
    }
  }
}
TReadAhead::~TReadAhead() {
  std::lock_guard<std::mutex> Lock(FShared->Lock);
  FShared->Ended = true;
  FShared->Waiting.clear();
  FShared->HasWork.store(true, std::memory_order_release);
  FShared->Work.notify_all();
}
bool TReadAhead::Take(int32_t Index, const WideString& Path, TFileItemList& Items, int32_t& Count) {
  auto It = FRequested.find(Index);
  if (It == FRequested.end()) return false;
  std::shared_ptr<TRequest> Request = std::move(It->second);
  FRequested.erase(It);
  if (!WaitFor(*Request)) {
    Recycle(std::move(Request));
    return false;
  }
  FLister->TakeListing(Path, Request->Listing, Items, Count);
  Recycle(std::move(Request));
  return true;
}

void TReadAhead::RequestAfter(int32_t Next) {
  const int32_t QueueSize = static_cast<int32_t>(FQueue.size());
  if (Next < 0 || Next >= QueueSize) return;
  FRun.clear();
  for (int32_t Index = Next; Index >= 0 && Index < QueueSize && FRun.size() < MaxRequests &&
                             FRequested.find(Index) == FRequested.end();
       Index = FQueue[Index]->Next)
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

bool TReadAhead::WaitFor(TRequest& Request) {
  TShared& Shared = *FShared;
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

std::shared_ptr<TReadAhead::TRequest> TReadAhead::Prepare(int32_t Index) {
  std::shared_ptr<TRequest> Request;
  if (!FSpare.empty()) {
    Request = std::move(FSpare.back());
    FSpare.pop_back();
  } else {
    Request = std::make_shared<TRequest>();
  }
  const WideString& Path = FQueue[Index]->Path;
  Request->Index = Index;
  Request->Path = Path;
  Request->State.store(TRequest::TState::Waiting, std::memory_order_relaxed);
  FLister->PrepareReadAhead(Path, Request->Listing);
  FRequested.emplace(Index, Request);
  return Request;
}

void TReadAhead::Recycle(std::shared_ptr<TRequest> Request) {
  if (Request.use_count() == 1 && Request->Listing.Items.capacity() <= MaxSpareRecords)
    FSpare.push_back(std::move(Request));
}
