#include "engine/ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/Cpu.h"

namespace {

// How far past its position the walker looks for queued folders without a request.
constexpr int32_t RefillReach = 64;
// Spare requests kept for reuse, with their records: a few dozen serve the threads' turnover;
// more would only hold memory. One whose record list grew beyond MaxSpareRecords is freed.
constexpr std::size_t MaxSpareRequests = 32;
constexpr std::size_t MaxSpareRecords = 4096;
// A thread with nothing to do looks again this many times, a short pause in between (about a
// microsecond), before it sleeps: a small folder lists in a few microseconds, and a sleep with its
// wake-up costs more than that. Only while the threads do not outnumber the cores: a spinning
// thread would take a core from the walker.
constexpr int SpinRounds = 32;

template <class TReady>
void SpinFor(TReady Ready) {
  for (int Round = 0; Round < SpinRounds && !Ready(); ++Round)
    SpinPause();
}

}  // namespace

// A folder's place in the walk: the Index-th subfolder of Parent's folder (or the Index-th root).
// Pre-order compares two places by their paths from the roots.
struct TReadAhead::TNode {
  std::shared_ptr<const TNode> Parent;
  uint32_t Index = 0;
  uint32_t Depth = 0;

  // True when A comes before B in walk order.
  static bool Before(const TNode* A, const TNode* B) {
    // An ancestor comes before its descendants: compare at the same depth, then by the indices
    // where the paths part.
    bool AShallower = false;
    while (A->Depth > B->Depth)
      A = A->Parent.get();
    while (B->Depth > A->Depth) {
      B = B->Parent.get();
      AShallower = true;
    }
    if (A == B) return AShallower;
    while (A->Parent != B->Parent) {
      A = A->Parent.get();
      B = B->Parent.get();
    }
    return A->Index < B->Index;
  }
};

struct TReadAhead::TRequest {
  enum class TState { Waiting, Listing, Done };
  std::shared_ptr<const TNode> Node;
  int32_t Index = -1;  // the folder's queue index, once the walker has queued the folder
  int32_t Depth = 0;   // below its root, as TScanPath::Depth
  WideString Path;
  TListing Listing;
  std::atomic<TState> State{TState::Waiting};  // written under the lock; polled without it
  bool Dropped = false;                        // under the lock: the walker will never take it
  std::weak_ptr<TRequest> Self;                // to find it among the waiting ones
  // Made by the listing thread with the listing, for the subfolders among its records in their
  // order (null for one not read ahead); read by the walker once the request is done.
  std::vector<std::shared_ptr<TRequest>> Children;
};

// Shared by the walker and its listing threads, each of which holds it to its end.
struct TReadAhead::TShared {
  struct TNearer {
    bool operator()(const std::shared_ptr<TRequest>& A, const std::shared_ptr<TRequest>& B) const {
      // Two requests at one place (one dropped, one made anew) keep an order of their own.
      if (TNode::Before(A->Node.get(), B->Node.get())) return true;
      if (TNode::Before(B->Node.get(), A->Node.get())) return false;
      return A.get() < B.get();
    }
  };

  TShared(std::shared_ptr<TFolderScanner> ALister, std::function<bool(const TFileItem&)> AWanted,
          std::shared_ptr<const TWalkFilter> AFilter)
      : Lister(std::move(ALister)), Wanted(std::move(AWanted)), Filter(std::move(AFilter)) {}

  // Under Lock: whether a listing thread has something to take, mirrored in HasWork for the
  // threads that look without the lock.
  bool WorkReady() const { return Ended || (!Waiting.empty() && HeldEntries < MaxHeldEntries); }
  void Changed() {
    const bool Ready = WorkReady();
    HasWork.store(Ready, std::memory_order_release);
    AliveNow.store(Alive, std::memory_order_relaxed);
    if (Ready && Sleeping > 0) Work.notify_one();
  }
  // Under Lock: the request for a listing thread to list, the nearest waiting one but the first
  // (the first alone when it waits alone), which the walker is about to reach and would only
  // wait for; null when none may be taken.
  std::shared_ptr<TRequest> TakeNext() {
    if (Waiting.empty() || HeldEntries >= MaxHeldEntries) return nullptr;
    auto First = Waiting.begin();
    if (Waiting.size() >= 2) ++First;
    std::shared_ptr<TRequest> Request = *First;
    Waiting.erase(First);
    Request->State.store(TRequest::TState::Listing, std::memory_order_relaxed);
    Changed();
    return Request;
  }
  // A request to fill: the last of Spare (with its records) when there is one, else a new one.
  static std::shared_ptr<TRequest> NewRequest(std::vector<std::shared_ptr<TRequest>>& Spare) {
    if (!Spare.empty()) {
      std::shared_ptr<TRequest> Request = std::move(Spare.back());
      Spare.pop_back();
      return Request;
    }
    auto Request = std::make_shared<TRequest>();
    Request->Self = Request;
    return Request;
  }
  // Under Lock: keeps a request the walker has taken for reuse, unless another still holds it
  // or it holds many records.
  void Recycle(std::shared_ptr<TRequest> Request) {
    if (!Request || Request.use_count() != 1 || Spare.size() >= MaxSpareRequests ||
        Request->Listing.Items.capacity() > MaxSpareRecords)
      return;
    Request->Node.reset();
    Request->Index = -1;
    Request->Depth = 0;
    Request->Path.clear();
    Request->State.store(TRequest::TState::Waiting, std::memory_order_relaxed);
    Request->Dropped = false;
    Request->Children.clear();
    Request->Listing.Count = 0;
    Spare.push_back(std::move(Request));
  }
  // Under Lock: the requests made below Request will never be taken.
  void DropChildren(TRequest& Request) {
    for (const auto& Child : Request.Children)
      if (Child) Drop(*Child);
    Request.Children.clear();
  }
  // Under Lock: Request, and the requests made below it, will never be taken.
  void Drop(TRequest& Request) {
    if (Request.Dropped) return;
    Request.Dropped = true;
    switch (Request.State.load(std::memory_order_relaxed)) {
      case TRequest::TState::Waiting:
        Waiting.erase(Request.Self.lock());
        --Alive;
        break;
      case TRequest::TState::Done:
        HeldEntries -= static_cast<std::size_t>(std::max(Request.Listing.Count, 0));
        --Alive;
        DropChildren(Request);
        break;
      case TRequest::TState::Listing:
        break;  // its listing thread lets it go when done
    }
  }

  std::shared_ptr<TFolderScanner> Lister;
  const std::function<bool(const TFileItem&)> Wanted;
  const std::shared_ptr<const TWalkFilter> Filter;  // never null
  std::atomic<bool> Spin{false};                    // the threads do not outnumber the cores
  std::mutex Lock;
  std::condition_variable Work;    // listing threads: a request waits, or the walk has ended
  std::condition_variable Listed;  // the walker: a listing is done
  std::set<std::shared_ptr<TRequest>, TNearer> Waiting;  // nearest in walk order first
  std::vector<std::shared_ptr<TRequest>> Spare;          // taken ones, for reuse
  std::size_t Alive = 0;
  std::size_t HeldEntries = 0;
  int Sleeping = 0;  // listing threads waiting on Work
  bool WalkerWaiting = false;
  bool Ended = false;
  std::atomic<bool> HasWork{false};
  std::atomic<std::size_t> AliveNow{0};  // Alive, for a look without the lock
};

void TReadAhead::ListingThread(std::shared_ptr<TShared> Shared) {
  std::vector<std::shared_ptr<TRequest>> Children;
  std::vector<std::shared_ptr<TRequest>> Spare;  // taken from the shared ones, a few at a time
  WideString Prefix;
  WideString Scratch;  // for the filter's lookups
  const TWalkFilter& Filter = *Shared->Filter;
  std::unique_lock<std::mutex> Lock(Shared->Lock);
  for (;;) {
    if (Shared->Ended) return;
    if (std::shared_ptr<TRequest> Request = Shared->TakeNext()) {
      while (Spare.size() < 16 && !Shared->Spare.empty()) {
        Spare.push_back(std::move(Shared->Spare.back()));
        Shared->Spare.pop_back();
      }
      Lock.unlock();
      TListing& Listing = Request->Listing;
      Shared->Lister->ReadAhead(Request->Path, Listing);
      // The subfolders' requests, while the folder is at hand, as many as the caps leave room
      // for, the first ones first. Children follows the walker's subfolders: the folders among
      // the records the filter keeps; the lister counts every folder it listed (Sub).
      Children.clear();
      std::size_t Made = 0;
      const std::size_t Alive = Shared->AliveNow.load(std::memory_order_relaxed);
      const std::size_t Room = Alive < MaxRequests ? MaxRequests - Alive : 0;
      const bool Enter = Filter.EntersBelow(Request->Depth);
      try {
        FolderPrefix(Request->Path, Prefix);
        std::size_t Sub = 0;
        for (int32_t I = 0; I < Listing.Count && Enter && Made < Room; ++I) {
          const TFileItem& Item = Listing.Items[static_cast<std::size_t>(I)];
          if (!Item.IsDirectory) continue;
          const std::size_t ListerSub = Sub++;
          if (Filter.Excludes(Item.Name, Scratch)) continue;
          std::shared_ptr<TRequest> Child = TShared::NewRequest(Spare);
          Child->Node = std::make_shared<const TNode>(TNode{
              Request->Node, static_cast<uint32_t>(Children.size()), Request->Node->Depth + 1});
          Child->Depth = Request->Depth + 1;
          Child->Path.assign(Prefix).append(Item.Name);
          if (Shared->Lister->PrepareSubfolder(Listing, ListerSub, Child->Path, Child->Listing)) {
            Children.push_back(std::move(Child));
            ++Made;
          } else {
            Children.emplace_back();  // the unused request is freed
          }
        }
      } catch (...) {
        Children.clear();  // out of memory: the walker requests them itself
        Made = 0;
      }
      // The records the walker takes: without the excluded ones, those wanted completed.
      int32_t Kept = 0;
      for (int32_t I = 0; I < Listing.Count; ++I) {
        TFileItem& Item = Listing.Items[static_cast<std::size_t>(I)];
        if (Filter.Excludes(Item.Name, Scratch)) continue;
        if (Shared->Wanted) {
          Item.Wanted = Shared->Wanted(Item) ? 1 : 0;
          if (Item.Wanted == 1) Shared->Lister->CompleteAhead(Listing, Item);
        }
        if (Kept != I) std::swap(Listing.Items[static_cast<std::size_t>(Kept)], Item);
        ++Kept;
      }
      Listing.Count = Kept;
      Lock.lock();
      if (Request->Dropped) {
        --Shared->Alive;  // let go: its listing and subfolders are not needed
      } else {
        if (Made > 0 && Shared->Alive + Made <= MaxRequests) {
          for (const auto& Child : Children) {
            if (!Child) continue;
            Shared->Waiting.insert(Child);
            ++Shared->Alive;
          }
          Request->Children.swap(Children);
        }
        Request->State.store(TRequest::TState::Done, std::memory_order_release);
        Shared->HeldEntries += static_cast<std::size_t>(std::max(Listing.Count, 0));
      }
      Children.clear();
      Shared->Changed();
      if (Shared->WalkerWaiting) Shared->Listed.notify_one();
      continue;
    }
    if (Shared->Spin.load(std::memory_order_relaxed)) {
      Lock.unlock();
      SpinFor([&] { return Shared->HasWork.load(std::memory_order_acquire); });
      Lock.lock();
    }
    ++Shared->Sleeping;
    Shared->Work.wait(Lock, [&] { return Shared->WorkReady(); });
    --Shared->Sleeping;
  }
}

TReadAhead::TReadAhead(std::shared_ptr<TFolderScanner> Lister,
                       std::function<bool(const TFileItem&)> Wanted,
                       std::shared_ptr<const TWalkFilter> Filter, const TScanQueue& Queue,
                       int32_t RootCount, int32_t From, int Threads, int MoreThreads)
    : FLister(Lister),
      FQueue(Queue),
      FRootCount(RootCount),
      FMaxThreads(Threads + std::max(MoreThreads, 0)) {
  if (!Filter) Filter = std::make_shared<const TWalkFilter>();
  FShared = std::make_shared<TShared>(std::move(Lister), std::move(Wanted), std::move(Filter));
  for (int I = 0; I < Threads; ++I)
    if (!StartThread()) break;
  // The folders still to visit, in walk order, are the first places; what is found below them
  // comes after each in turn.
  uint32_t Place = 0;
  for (int32_t I = From; I >= 0 && I < static_cast<int32_t>(Queue.size()); I = Queue[I]->Next)
    FNodes.emplace(I, std::make_shared<const TNode>(TNode{nullptr, Place++, 0}));
  Refill(From);
}

void TReadAhead::ListedItself(std::chrono::steady_clock::duration Took) {
  if (FThreads >= FMaxThreads) return;
  bool Slow = Took > SlowListing;
  if (Slow) {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    Slow = FShared->Sleeping == 0 && !FShared->Waiting.empty();
  }
  NoteWait(Slow);
}

void TReadAhead::NoteWait(bool Slow) {
  // The walker waited long for listings, again and again, while every thread was busy and more
  // requests waited: the storage makes the threads wait, and one more thread keeps one more
  // request in flight. (A single long wait may only be a busy machine's.)
  FSlowRun = Slow ? FSlowRun + 1 : 0;
  if (FSlowRun >= SlowRunToGrow && FThreads < FMaxThreads) {
    StartThread();
    FSlowRun = 0;
  }
}

bool TReadAhead::StartThread() {
  try {
    std::thread(ListingThread, FShared).detach();
  } catch (...) {
    return false;  // no more threads to be had: fewer list ahead
  }
  ++FThreads;
  const unsigned Cores = std::thread::hardware_concurrency();
  FShared->Spin.store(Cores > 0 && static_cast<unsigned>(FThreads) < Cores,
                      std::memory_order_relaxed);
  return true;
}

TReadAhead::~TReadAhead() {
  std::lock_guard<std::mutex> Lock(FShared->Lock);
  FShared->Ended = true;
  FShared->Waiting.clear();
  FShared->HasWork.store(true, std::memory_order_release);
  FShared->Work.notify_all();
}

bool TReadAhead::Take(int32_t Index, const WideString& Path, TFileItemList& Items, int32_t& Count,
                      bool& Filtered) {
  Filtered = false;
  FTaken.reset();
  FTakenIndex = Index;
  auto It = FRequested.find(Index);
  if (It == FRequested.end()) return false;
  std::shared_ptr<TRequest> Taken = std::move(It->second);
  FRequested.erase(It);
  bool Slow = false;
  if (!WaitFor(*Taken, Slow)) return false;
  NoteWait(Slow);
  if (FLister->TakeListing(Path, Taken->Listing, Items, Count)) {
    Filtered = true;
    FTaken = std::move(Taken);
  } else if (!Taken->Children.empty()) {
    // Listed afresh: the subfolders read ahead may not be the ones the walk now has.
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    FShared->DropChildren(*Taken);
    FShared->Changed();
  }
  return true;
}

void TReadAhead::Queued(int32_t Index, int32_t First, int32_t Count, int32_t Next) {
  std::shared_ptr<const TNode> Node;
  if (auto It = FNodes.find(Index); It != FNodes.end()) {
    Node = std::move(It->second);
    FNodes.erase(It);
  }
  std::vector<std::shared_ptr<TRequest>> Children;
  if (FTaken && FTakenIndex == Index) Children.swap(FTaken->Children);
  if (FTaken) {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    FShared->Recycle(std::move(FTaken));
  }
  FTaken.reset();
  for (int32_t J = 0; Node && J < Count; ++J) {
    const int32_t Queued = First + J;
    // The listing thread's request, when it is of this very folder; its place becomes the
    // folder's, so that the requests made below it compare with the walker's.
    const std::size_t Sub = static_cast<std::size_t>(J);
    if (Sub < Children.size() && Children[Sub] && !Children[Sub]->Dropped &&
        Children[Sub]->Path == FQueue[Queued]->Path) {
      Children[Sub]->Index = Queued;
      FNodes.emplace(Queued, Children[Sub]->Node);
      FRequested[Queued] = std::move(Children[Sub]);
      continue;
    }
    FNodes.emplace(Queued, std::make_shared<const TNode>(
                               TNode{Node, static_cast<uint32_t>(J), Node->Depth + 1}));
  }
  if (std::any_of(Children.begin(), Children.end(), [](const auto& Child) { return !!Child; })) {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    for (const auto& Child : Children)
      if (Child) FShared->Drop(*Child);
    FShared->Changed();
  }
  Refill(Next);
}

void TReadAhead::Refill(int32_t Next) {
  // The queued folders just ahead of the walker that no listing thread has a request for: the
  // subfolders of folders the walker listed itself, those past the caps, and those withdrawn.
  // Every queued folder ahead but the next one has a request: nothing to look for.
  if (FNodes.size() <= FRequested.size() + 1) return;
  const int32_t QueueSize = static_cast<int32_t>(FQueue.size());
  FRefill.clear();
  int32_t Scanned = 0;
  for (int32_t Index = Next; Index >= 0 && Index < QueueSize && Scanned < RefillReach;
       Index = FQueue[Index]->Next, ++Scanned) {
    if (FRequested.count(Index) == 0 && FNodes.count(Index) != 0) FRefill.push_back(Index);
  }
  // The walker's next folder alone (a chain of single subfolders): a listing thread would only
  // make the walker wait for what it lists as fast itself.
  if (FRefill.size() == 1 && FRefill[0] == Next) return;
  for (const int32_t Index : FRefill)
    if (!Request(Index, FNodes[Index])) break;
}

bool TReadAhead::Request(int32_t Index, std::shared_ptr<const TNode> Node) {
  {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    if (FShared->Alive >= MaxRequests) {
      // At the cap, the farthest waiting request makes room for a nearer one.
      if (FShared->Waiting.empty()) return false;
      const std::shared_ptr<TRequest> Farthest = *std::prev(FShared->Waiting.end());
      if (!TNode::Before(Node.get(), Farthest->Node.get())) return false;
      if (Farthest->Index >= 0) FRequested.erase(Farthest->Index);
      FShared->Drop(*Farthest);
    }
  }
  std::shared_ptr<TRequest> Made;
  {
    std::lock_guard<std::mutex> Lock(FShared->Lock);
    Made = TShared::NewRequest(FShared->Spare);  // under the lock: the spares are shared
  }
  Made->Node = std::move(Node);
  Made->Index = Index;
  Made->Depth = FQueue[Index]->Depth;
  Made->Path = FQueue[Index]->Path;
  // A root is opened by its text; a subfolder as the lister's walk state says.
  if (Index >= FRootCount) FLister->PrepareReadAhead(Made->Path, Made->Listing);
  std::lock_guard<std::mutex> Lock(FShared->Lock);
  FShared->Waiting.insert(Made);
  ++FShared->Alive;
  FRequested[Index] = std::move(Made);
  FShared->Changed();
  return true;
}

bool TReadAhead::WaitFor(TRequest& Request, bool& Slow) {
  TShared& Shared = *FShared;
  const auto Start = std::chrono::steady_clock::now();
  bool Waited = false;
  std::unique_lock<std::mutex> Lock(Shared.Lock);
  for (;;) {
    const TRequest::TState State = Request.State.load(std::memory_order_relaxed);
    if (State == TRequest::TState::Waiting) {
      Shared.Drop(Request);
      Shared.Changed();
      return false;
    }
    if (State == TRequest::TState::Done) break;
    Waited = true;
    if (Shared.Spin.load(std::memory_order_relaxed)) {
      Lock.unlock();
      SpinFor(
          [&] { return Request.State.load(std::memory_order_acquire) == TRequest::TState::Done; });
      Lock.lock();
    }
    Shared.WalkerWaiting = true;
    Shared.Listed.wait(Lock, [&] {
      return Request.State.load(std::memory_order_relaxed) == TRequest::TState::Done;
    });
    Shared.WalkerWaiting = false;
  }
  Slow = Waited && Shared.Sleeping == 0 && !Shared.Waiting.empty() &&
         std::chrono::steady_clock::now() - Start > SlowListing;
  Shared.HeldEntries -= static_cast<std::size_t>(std::max(Request.Listing.Count, 0));
  --Shared.Alive;
  Shared.Changed();
  return true;
}
