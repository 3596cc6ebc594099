// Rows arriving in a list view sorted by a numeric key, descending (the result list sorted by
// Size, largest first), on the headless backend. Each batch is what one timer tick adds during
// a search: BeginUpdate, then per row AddItem, the caption, three sub-items and SetData, then
// EndUpdate, which places the batch.
//
//   ArriveInBatches/N   N rows in batches of 5000; counters: the slowest batch, the time per
//                       row, and the comparisons per row (about log2 N each for the sort of
//                       the batch and for the merge). The fitted complexity should come out as
//                       N log N.
//   ArriveOneByOne/N    the same rows without updates: each SetData places its row at once
//                       (binary search, then a move of the rows behind it).
//   SortAll/N           a header click: the whole list sorted again the other way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gui/headless/HeadlessBackend.h"

namespace {

constexpr int BatchSize = 5000;

struct THit {
  int64_t Size;
};

struct TArrivals {
  std::vector<THit> Hits;
  std::vector<std::string> Names, Sizes;
  explicit TArrivals(int N) {
    std::mt19937_64 Random(42);
    for (int I = 0; I < N; ++I) {
      // Sizes with many repeats, as real files have (equal keys keep arrival order).
      const int64_t Size = static_cast<int64_t>(Random() % 5'000'000);
      Hits.push_back({Size});
      Names.push_back("file" + std::to_string(I) + ".txt");
      Sizes.push_back(std::to_string(Size));
    }
  }
};

// The same rows for every size: the first N of them.
const TArrivals& Arrivals() {
  static const TArrivals All(100'000);
  return All;
}

long GComparisons = 0;

TListView& MakeList(TForm& Form, int& Direction) {
  TListView& List = *Form.Add<TListView>();
  List.SetBounds(0, 0, 423, 423);
  List.AddColumn("Name", 150);
  List.AddColumn("Location", 150);
  List.AddColumn("Size", 75);
  List.AddColumn("Type", 50);
  List.OnCompare = [&Direction](TComponent&, TListItem& A, TListItem& B, int, int& Compare) {
    const int64_t SA = static_cast<const THit*>(A.Data())->Size;
    const int64_t SB = static_cast<const THit*>(B.Data())->Size;
    Compare = Direction * ((SA > SB) - (SA < SB));
    ++GComparisons;
  };
  return List;
}

void AddRow(TListView& List, const TArrivals& In, int I) {
  TListItem& Row = List.AddItem();
  Row.SetCaption(In.Names[I]);
  Row.AddSubItem("/home/user/data");
  Row.AddSubItem(In.Sizes[I]);
  Row.AddSubItem("plain text document");
  Row.SetData(const_cast<THit*>(&In.Hits[I]));
}

void ArriveInBatches(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TArrivals& In = Arrivals();
  THeadlessSession Session;
  double Worst = 0;
  GComparisons = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Form = CreateForm<TForm>();
    int Direction = -1;
    TListView& List = MakeList(*Form, Direction);
    State.ResumeTiming();
    for (int First = 0; First < N; First += BatchSize) {
      const auto Start = std::chrono::steady_clock::now();
      List.BeginUpdate();
      for (int I = First; I < std::min(N, First + BatchSize); ++I)
        AddRow(List, In, I);
      List.EndUpdate();
      const std::chrono::duration<double, std::milli> Took =
          std::chrono::steady_clock::now() - Start;
      Worst = std::max(Worst, Took.count());
    }
    benchmark::DoNotOptimize(List.Item(0).Data());
    State.PauseTiming();
    Form.reset();
    State.ResumeTiming();
  }
  State.counters["worst_batch_ms"] = Worst;
  State.counters["compares_per_row"] =
      static_cast<double>(GComparisons) / static_cast<double>(N * State.iterations());
  State.counters["per_row"] =
      benchmark::Counter(static_cast<double>(N), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  State.SetComplexityN(N);
}

void ArriveOneByOne(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TArrivals& In = Arrivals();
  THeadlessSession Session;
  for (auto _ : State) {
    State.PauseTiming();
    auto Form = CreateForm<TForm>();
    int Direction = -1;
    TListView& List = MakeList(*Form, Direction);
    State.ResumeTiming();
    for (int I = 0; I < N; ++I)
      AddRow(List, In, I);
    benchmark::DoNotOptimize(List.Item(0).Data());
    State.PauseTiming();
    Form.reset();
    State.ResumeTiming();
  }
  State.counters["per_row"] =
      benchmark::Counter(static_cast<double>(N), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  State.SetComplexityN(N);
}

void SortAll(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TArrivals& In = Arrivals();
  THeadlessSession Session;
  auto Form = CreateForm<TForm>();
  int Direction = -1;
  TListView& List = MakeList(*Form, Direction);
  List.BeginUpdate();
  for (int I = 0; I < N; ++I)
    AddRow(List, In, I);
  List.EndUpdate();
  for (auto _ : State) {
    Direction = -Direction;
    List.AlphaSort();
  }
  State.SetComplexityN(N);
}

}  // namespace

BENCHMARK(ArriveInBatches)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ArriveOneByOne)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();
BENCHMARK(SortAll)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
