// bench_engine: the engine's hot paths (the name hash, the name set lookup that runs for every
// listed entry, the names parser) and a whole search of a generated tree next to a bare
// single-threaded getdents64 walk of the same tree (Linux), which is the floor for any search.
//
// The tree (about 5,000 folders, 50,000 files) is made once per run below $SF_BENCH_DIR or the
// temp folder and removed at exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/HashTypes.h"
#include "engine/SearchThread.h"
#include "engine/SearchUtils.h"
#include "walk/BareWalk.h"

namespace {

WideString NameNumber(int I) {
  return NarrowToWide("file-" + std::to_string(I * 7919 % 100000) + ".txt");
}

// --- name hash and name set --------------------------------------------------------------------

void BM_HashKey(benchmark::State& State) {
  const WideString Key(static_cast<std::size_t>(State.range(0)), u'x');
  for (auto _ : State)
    benchmark::DoNotOptimize(HashKey(Key, THashTable::DefaultBucketCount));
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_HashKey)->Arg(8)->Arg(24)->Arg(64);

// Contains with a set of range(0) names; range(1) 1 looks up a stored name in another case, 0 a
// name that is not stored.
void BM_Contains(benchmark::State& State) {
  THashTable Names;
  const int Count = static_cast<int>(State.range(0));
  for (int I = 0; I < Count; ++I)
    Names.SetData(NameNumber(I), nullptr);
  WideString Key = State.range(1) ? u"FILE-" + NameNumber(Count / 2).substr(5) : u"index.js";
  for (auto _ : State)
    benchmark::DoNotOptimize(Names.Contains(Key));
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_Contains)
    ->ArgNames({"names", "hit"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({1000, 1})
    ->Args({1000, 0});

// The search's name set: building it from range(0) names, and Contains on it for names that are
// not in it (the common case: most listed entries are no hit). Lookups go over many different
// names, as a walk's do, so that a big set pays its cache misses here too.
void BM_NameSetBuild(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  std::vector<WideString> Keys;
  for (int I = 0; I < Count; ++I)
    Keys.push_back(u"name-" + NarrowToWide(std::to_string(I)) + u".dat");
  for (auto _ : State) {
    TNameSet Names;
    Names.Reserve(Keys.size());
    for (const WideString& Key : Keys)
      Names.Add(Key);
    Names.Build();
    benchmark::DoNotOptimize(Names.Count());
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_NameSetBuild)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Contains for names that are not in a set of range(0) names, over 4096 different names as a walk
// asks them; range(1) 1 for the name set, 0 for the fixed table the same names.
void BM_NameSetContains(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  TNameSet Set;
  THashTable Table;
  for (int I = 0; I < Count; ++I) {
    const WideString Name = u"name-" + NarrowToWide(std::to_string(I)) + u".dat";
    if (State.range(1))
      Set.Add(Name);
    else
      Table.SetData(Name, nullptr);
  }
  std::vector<WideString> Asked;
  for (int I = 0; I < 4096; ++I)
    Asked.push_back(NameNumber(I));
  std::size_t Next = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(State.range(1) ? Set.Contains(Asked[Next])
                                            : Table.Contains(Asked[Next]));
    Next = (Next + 1) & 4095;
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NameSetContains)
    ->ArgNames({"names", "set"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 1});

void BM_ParseFileNames(benchmark::State& State) {
  WideString Text;
  for (int I = 0; I < 1000; ++I) {
    Text += I % 10 == 0 ? u"\"name, with comma " + NameNumber(I) + u"\"" : NameNumber(I);
    Text += I % 3 == 0 ? u", " : u"\r\n";
  }
  for (auto _ : State) {
    TStringList Names;
    benchmark::DoNotOptimize(ParseFileNames(Text, Names));
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_ParseFileNames);

void BM_NarrowToWide(benchmark::State& State) {
  const std::string Name = State.range(0) ? "\xC3\xA4rger-caf\xC3\xA9.txt" : "package-lock.json";
  WideString Out;
  for (auto _ : State) {
    NarrowToWide(Name, Out);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NarrowToWide)->ArgName("non_ascii")->Arg(0)->Arg(1);

// --- whole walks ------------------------------------------------------------------------------

// Breadth-first folders with 6 subfolders each, 10 files in every folder.
class TBenchTree {
 public:
  TBenchTree() {
    namespace fs = std::filesystem;
    const char* Base = std::getenv("SF_BENCH_DIR");
    FRoot = (Base ? fs::path(Base) : fs::temp_directory_path()) /
            ("sf-bench-tree-" + std::to_string(::getpid()));
    fs::create_directories(FRoot);
    std::vector<fs::path> Folders{FRoot};
    for (std::size_t Head = 0; Folders.size() < 5000; ++Head) {
      for (int I = 0; I < 6 && Folders.size() < 5000; ++I) {
        Folders.push_back(Folders[Head] / ("dir-" + std::to_string(Folders.size())));
        fs::create_directory(Folders.back());
      }
    }
    int N = 0;
    for (const fs::path& Folder : Folders) {
      for (int I = 0; I < 10; ++I, ++N)
        std::ofstream(Folder / (I == 0 && N % 997 == 0 ? std::string("needle.txt")
                                                       : "file-" + std::to_string(N) + ".dat"));
    }
  }
  ~TBenchTree() {
    std::error_code Error;
    std::filesystem::remove_all(FRoot, Error);
  }
  std::string Root() const { return FRoot.string(); }

 private:
  std::filesystem::path FRoot;
};

const TBenchTree& Tree() {
  static const TBenchTree Made;
  return Made;
}

// The floor: the bare walk of bench/walk, on one thread.
void BM_BareWalk(benchmark::State& State) {
  Tree();  // made before the timing starts
  for (auto _ : State)
    benchmark::DoNotOptimize(BareWalk({Tree().Root()}).Entries);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// The walker and the name test on the calling thread: what a search does, without the thread.
void BM_WalkAndMatch(benchmark::State& State) {
  THashTable Names;
  Names.SetData(u"needle.txt", nullptr);
  Tree();
  for (auto _ : State) {
    TStructScanner Walker;
    Walker.Roots() = {Tree().Root()};
    int Hits = 0;
    Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList& Items, int32_t Count, bool&) {
      for (int32_t I = 0; I < Count; ++I) {
        if (Names.Contains(Items[I].Name)) {
          Sender.CompleteItem(Items[I]);
          ++Hits;
        }
      }
    };
    Walker.Run();
    benchmark::DoNotOptimize(Hits);
  }
}
BENCHMARK(BM_WalkAndMatch)->Unit(benchmark::kMillisecond);

// A whole search with its worker thread, waited for by polling as the window does (with a yield
// instead of a timer).
void BM_Search(benchmark::State& State) {
  Tree();
  for (auto _ : State) {
    TSearchThread Search;
    Search.Start({"needle.txt"}, {Tree().Root()});
    while (Search.IsRunning())
      std::this_thread::yield();
    benchmark::DoNotOptimize(Search.FoundCount());
  }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
