// Listing ahead of the walk, on listing threads, for a walker that takes the listings in its own
// order.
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
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/StructScanner.h"
#include "engine/sysScanFolder.h"

// The walker's side of the read-ahead; lives on the walking thread for one walk, and is called
// on that thread only.
class TReadAhead {
 public:
  // Starts Threads listing threads for the walk over Queue (the walker's queue, read on the
  // walking thread only) with Lister.
  TReadAhead(std::shared_ptr<TFolderScanner> Lister, const TScanQueue& Queue, int Threads);
  // Tells the listing threads to end, and leaves them to finish the listing they are on.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // False when no listing thread could be started.
  bool Active() const { return FThreads > 0; }
  // Takes the listing of the folder at Index (whose path is Path) into Items and Count when it
  // was requested and its listing has begun; false otherwise, and the walker lists the folder
  // itself.
  bool Take(int32_t Index, const WideString& Path, TFileItemList& Items, int32_t& Count);
  // Requests the folders from Next, the folder the walker visits next, in walk order, up to the
  // first one requested already. The walker lists Next itself when no listing thread has begun
  // it by the time the walker gets there.
  void RequestAfter(int32_t Next);

 private:
  struct TRequest;
  struct TShared;

  static void ListingThread(std::shared_ptr<TShared> Shared);
  // Waits until Request is listed; false, with the request withdrawn, when its listing had not
  // begun.
  bool WaitFor(TRequest& Request);
  std::shared_ptr<TRequest> Prepare(int32_t Index);
  // Keeps a request for reuse, unless a listing thread still holds it for an instant or it holds
  // many records.
  void Recycle(std::shared_ptr<TRequest> Request);

  std::shared_ptr<TFolderScanner> FLister;
  const TScanQueue& FQueue;
  std::shared_ptr<TShared> FShared;
  int FThreads = 0;
  std::unordered_map<int32_t, std::shared_ptr<TRequest>> FRequested;
  std::vector<std::shared_ptr<TRequest>> FSpare;
  std::vector<int32_t> FRun;                    // RequestAfter's scratch
  std::vector<std::shared_ptr<TRequest>> FNew;  // RequestAfter's scratch
};
