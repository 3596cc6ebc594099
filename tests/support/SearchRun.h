// Runs of the real search thread for tests, and what a finished run leaves to read.
#pragma once

#include <utility>
#include <vector>

#include "engine/SearchThread.h"

// Waits for the worker as the window does: polls the running flag.
void WaitUntilEnded(TSearchThread& Search);
// The hits so far, in the order they were found.
std::vector<TFileFound> Hits(TSearchThread& Search);
// The folders the search could not list (or left empty by its rules) with their reasons, in walk
// order; only those a search kept (KeepListErrors).
std::vector<std::pair<NarrowString, NarrowString>> ListErrors(TSearchThread& Search);
// Searches Names below Folders with the platform's lister and Threads listing threads, and
// answers the hits once it has ended. A search that does not start fails the test.
std::vector<TFileFound> SearchTree(const TStringList& Names, const TStringList& Folders,
                                   int Threads = 0);
