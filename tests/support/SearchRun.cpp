/*
 * Drives a real TSearchThread for tests: start it, poll until it has ended, then copy its hits and
 * listing errors out by index. Every reader here asks the search object itself, so they are meant
 * for after WaitUntilEnded.
 */
#include "support/SearchRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

void WaitUntilEnded(TSearchThread& Search) {
  // Polls every millisecond with no time limit, so a search that never ends hangs the test.
  while (Search.IsRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<TFileFound> Hits(TSearchThread& Search) {
  std::vector<TFileFound> Result;
  for (int32_t I = 0; I < Search.FoundCount(); ++I)
    Result.push_back(*Search.GetFound(I));
  return Result;
}

std::vector<std::pair<NarrowString, NarrowString>> ListErrors(TSearchThread& Search) {
  std::vector<std::pair<NarrowString, NarrowString>> Result;
  WideString Path;
  NarrowString Reason;
  // GetListError answers false past the last error, which ends the loop; Path and Reason are
  // refilled on each call.
  for (int32_t I = 0; Search.GetListError(I, Path, Reason); ++I)
    Result.emplace_back(WideToNarrow(Path), Reason);
  return Result;
}

std::vector<TFileFound> SearchTree(const TStringList& Names, const TStringList& Folders,
                                   int Threads) {
  TSearchThread Search;
  Search.SetListingThreads(Threads);
  // EXPECT, not ASSERT: a failed start is recorded, and the function still waits and answers
  // whatever hits there are.
  EXPECT_TRUE(Search.Start(Names, Folders));
  WaitUntilEnded(Search);
  return Hits(Search);
}
