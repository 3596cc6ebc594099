// The result list on the Qt backend while a big search reports: 100,000 rows arriving in batches
// of 5,000 (one timer tick each) into a list sorted in descending order, with the view shown and
// painted after every batch. Reports the whole load and the slowest batch, which is how long the
// window stays unresponsive in the worst tick. A second case re-sorts the full list (a column
// click) with part of it selected.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../ListLoad.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/qt/QtBackend.h"

namespace {

using namespace ListLoad;

void AddBatch(TBenchForm& Form, const std::vector<std::string>& Names, int First,
              std::vector<int>& Data) {
  ListLoad::AddBatch(Form, Names, First, Data, "/home/user/projects/folder", "plain text document");
}

void ShowNow(TForm& Form) {
  QWidget* Window = QtWidgetOf(Form);
  Window->repaint();
  QApplication::processEvents();
}

void BM_RowsArriveInBatchesUnderDescendingSort(benchmark::State& State) {
  const std::vector<std::string> Names = HitNames();
  std::vector<int> Data(TotalRows);
  double WorstBatchMs = 0, TotalMs = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Form = CreateForm<TBenchForm>();
    Form->Show();
    ShowNow(*Form);
    State.ResumeTiming();
    const auto Start = std::chrono::steady_clock::now();
    for (int First = 0; First < TotalRows; First += BatchRows) {
      const auto BatchStart = std::chrono::steady_clock::now();
      AddBatch(*Form, Names, First, Data);
      ShowNow(*Form);
      const std::chrono::duration<double, std::milli> Batch =
          std::chrono::steady_clock::now() - BatchStart;
      WorstBatchMs = std::max(WorstBatchMs, Batch.count());
    }
    const std::chrono::duration<double, std::milli> Total =
        std::chrono::steady_clock::now() - Start;
    TotalMs += Total.count();
    State.PauseTiming();
    if (Form->List->Count() != TotalRows) State.SkipWithError("rows lost");
    Form.reset();
    State.ResumeTiming();
  }
  State.counters["worst_batch_ms"] = WorstBatchMs;
  State.counters["total_ms"] = TotalMs / static_cast<double>(State.iterations());
  State.counters["rows_per_s"] =
      benchmark::Counter(TotalRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RowsArriveInBatchesUnderDescendingSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResortFullListWithSelection(benchmark::State& State) {
  const std::vector<std::string> Names = HitNames();
  std::vector<int> Data(TotalRows);
  auto Form = CreateForm<TBenchForm>();
  Form->Show();
  for (int First = 0; First < TotalRows; First += BatchRows)
    AddBatch(*Form, Names, First, Data);
  // Every hundredth row selected, as after a shift-click over part of the list and more.
  for (int I = 0; I < TotalRows; I += 100)
    Form->List->Item(I).SetSelected(true);
  ShowNow(*Form);
  for (auto _ : State) {
    Form->Order = -Form->Order;
    Form->List->AlphaSort();
    ShowNow(*Form);
  }
}
BENCHMARK(BM_ResortFullListWithSelection)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
