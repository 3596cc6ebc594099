// Listing ahead of the walk, on listing threads, for a walker that takes the listings in its own
// order.
//
// The known frontier. Every folder the walk will visit gets a request as soon as it is known: a
// listing thread that has listed a folder makes the requests of that folder's subfolders at once
// (opened relative to the folder it just listed), so listings run ahead of the walker through the
// whole tree, not only among the folders the walker has queued. Listing threads take the waiting
// request nearest in walk order (pre-order, compared through each request's place in the tree),
// so that they list in about the order the walker needs the listings, and many requests are in
// flight where the storage makes every listing wait (a cold disk, a network share).
//
// The walker takes each folder's listing when it reaches the folder: done, it takes it at once;
// not started, it withdraws the request and lists the folder itself; still being listed, it waits
// for it. It lists no folder other than the one it is at, so a folder whose listing hangs holds
// up the walk no sooner than with one thread. When the walker has queued a folder's subfolders,
// it adopts the requests the listing thread made for them, in listing order and by path, when it
// took that folder's listing as it was read ahead; requests it cannot adopt (a folder it listed
// itself, a listing left empty by the walk's rules) are dropped, and it requests the subfolders
// itself. Everything the walk decides (queue, progress, OnFolder, the lister's TakeListing) stays
// on the walking thread in walk order, so the walk is the same as with one thread.
//
// Bounds: requests alive (waiting, being listed, or done and not taken) and records held in done
// listings are capped; past the caps, listing threads make no more requests and the walker asks
// for the nearest ones itself, withdrawing the farthest waiting ones to make room. When the walk
// ends, the listing threads are told to end and left to finish the listing they are on: the
// walker never waits for them then.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/StructScanner.h"
#include "engine/sysScanFolder.h"

// The walker's side of the read-ahead; lives on the walking thread for one walk, and is called
// on that thread only.
class TReadAhead {
 public:
  // How much the read-ahead may hold: requests alive (waiting, being listed, or done and not
  // taken) and records in listings done and not taken (no listing starts above that). A done
  // listing keeps its folder open for its subfolders' requests, so the first cap bounds the
  // descriptors too.
  static constexpr std::size_t MaxRequests = 256;
  static constexpr std::size_t MaxHeldEntries = 1 << 17;
  // A listing this long means storage that makes its readers wait (one from the cache takes a
  // few microseconds); a run of such listings in a row asks for more threads.
  static constexpr std::chrono::microseconds SlowListing{100};
  static constexpr int SlowRunToGrow = 3;

  // Starts Threads listing threads for the walk over Queue (the walker's queue, read on the
  // walking thread only; the roots are Queue[0, RootCount)) with Lister, from the queued folder
  // From on (the walk's first folder, or the next one of a walk under way) in walk order.
  // Wanted (optional) tells the listing threads which entries to complete (see
  // TStructScanner::IsWanted); Filter what they drop from their listings and which subfolders
  // they leave unread, as the walker does (TWalkFilter). Up to MoreThreads more threads are started
  // while the walker waits long for listings that are being made with every thread busy.
  TReadAhead(std::shared_ptr<TFolderScanner> Lister, std::function<bool(const TFileItem&)> Wanted,
             std::shared_ptr<const TWalkFilter> Filter, const TScanQueue& Queue, int32_t RootCount,
             int32_t From, int Threads, int MoreThreads = 0);
  // Tells the listing threads to end, and leaves them to finish the listing they are on.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // False when no listing thread could be started.
  bool Active() const { return FThreads > 0; }
  // Takes the listing of the folder at Index (whose path is Path) into Items and Count when it
  // was requested and its listing has begun; false otherwise, and the walker lists the folder
  // itself. Filtered: true when the records are those the listing thread read, without the
  // entries the filter excludes; false when they are the lister's own (listed afresh).
  bool Take(int32_t Index, const WideString& Path, TFileItemList& Items, int32_t& Count,
            bool& Filtered);
  // After the walker has visited the folder at Index and queued its Count subfolders at
  // Queue[First, First + Count), in listing order, with Next the folder it visits next: adopts
  // the requests listing threads made for them, and requests the queued folders ahead that have
  // none.
  void Queued(int32_t Index, int32_t First, int32_t Count, int32_t Next);
  // After the walker has listed a folder itself (Take answered false), in Took.
  void ListedItself(std::chrono::steady_clock::duration Took);

 private:
  struct TNode;
  struct TRequest;
  struct TShared;

  static void ListingThread(std::shared_ptr<TShared> Shared);
  bool StartThread();
  // Counts a wait for a listing (Slow: long, with every thread busy and requests waiting), and
  // starts one more thread after a run of slow ones.
  void NoteWait(bool Slow);
  // Waits until Request is listed; false, with the request withdrawn, when its listing had not
  // begun. Slow: the walker waited long while every thread was busy and requests waited.
  bool WaitFor(TRequest& Request, bool& Slow);
  // Requests the queued folders without a request among the first few from Next in walk order.
  void Refill(int32_t Next);
  // Makes and stacks the request of the queued folder at Index, at Node's place; false when the
  // caps leave no room.
  bool Request(int32_t Index, std::shared_ptr<const TNode> Node);

  std::shared_ptr<TFolderScanner> FLister;
  const TScanQueue& FQueue;
  std::shared_ptr<TShared> FShared;
  int FThreads = 0;
  const int32_t FRootCount;
  const int FMaxThreads;
  int FSlowRun = 0;              // slow waits for listings in a row
  std::vector<int32_t> FRefill;  // Refill's scratch
  // The queued folders not visited yet: their place in walk order, and their request if any.
  std::unordered_map<int32_t, std::shared_ptr<const TNode>> FNodes;
  std::unordered_map<int32_t, std::shared_ptr<TRequest>> FRequested;
  // The request whose listing the walker took last, until its subfolders are queued.
  std::shared_ptr<TRequest> FTaken;
  int32_t FTakenIndex = -1;
};
