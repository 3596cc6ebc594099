// The result list on the Win32 backend while a big search reports, measured under wine: the
// same load as the Qt list view benchmark (bench/gui/qt): 100,000 rows arriving in batches of
// 5,000 (one timer tick each) into a list sorted in descending order, the window painted after
// every batch. Reports the slowest batch (how long the window stays unresponsive in the worst
// tick), the median batch and the whole load; then re-sorts the full list (a column click) with
// every hundredth row selected. Google Benchmark has no mingw build here: plain timing, a few
// rounds, figures on stdout.
//
//   scripts/wine-gui.sh build-mingw/bin/bench_gui_win32.exe [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../ListLoad.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/win32/Win32Backend.h"

namespace {

using namespace ListLoad;
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// CPU time of this thread (user + kernel), ms: on a machine shared with other work the wall
// time of a batch says more about the neighbours than about the list.
double ThreadCpuMs() {
  FILETIME Created, Exited, Kernel, User;
  GetThreadTimes(GetCurrentThread(), &Created, &Exited, &Kernel, &User);
  auto Ms = [](const FILETIME& T) {
    return static_cast<double>((static_cast<uint64_t>(T.dwHighDateTime) << 32) | T.dwLowDateTime) /
           10000.0;
  };
  return Ms(Kernel) + Ms(User);
}

void AddBatch(TBenchForm& Form, const std::vector<std::string>& Names, int First,
              std::vector<int>& Data) {
  ListLoad::AddBatch(Form, Names, First, Data, "C:\\Users\\user\\projects\\folder",
                     "Text Document");
}

// Paints what is invalid now and handles the messages waiting, as the end of a tick does.
void ShowNow(TForm& Form) {
  RedrawWindow(Win32HandleOf(Form), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TApplication App(argc, argv);
  if (!App.HasDisplay()) return 1;
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<std::string> Names = HitNames();
  std::vector<int> Data(TotalRows);

  for (int Round = 1; Round <= Rounds; ++Round) {
    auto Form = CreateForm<TBenchForm>();
    Form->Show();
    ShowNow(*Form);
    if (Round == 1)
      std::printf("%d rows in batches of %d, sorted descending, at %d dpi\n", TotalRows, BatchRows,
                  Win32BackendOf(*Form)->Dpi());
    std::vector<double> Batches, BatchesCpu, AddCpu;
    double WorstLayer = 0;
    const auto Start = TClock::now();
    for (int First = 0; First < TotalRows; First += BatchRows) {
      const auto BatchStart = TClock::now();
      const double CpuStart = ThreadCpuMs();
      AddBatch(*Form, Names, First, Data);
      AddCpu.push_back(ThreadCpuMs() - CpuStart);
      WorstLayer = std::max(WorstLayer, MsSince(BatchStart));
      ShowNow(*Form);
      Batches.push_back(MsSince(BatchStart));
      BatchesCpu.push_back(ThreadCpuMs() - CpuStart);
    }
    std::vector<double> SortedCpu = BatchesCpu;
    std::sort(SortedCpu.begin(), SortedCpu.end());
    std::sort(AddCpu.begin(), AddCpu.end());
    std::printf(
        "round %d: batches, CPU time of the window's thread: worst %.1f ms, median %.1f "
        "ms; rows added and the control told, before painting: median %.1f ms\n",
        Round, SortedCpu.back(), SortedCpu[SortedCpu.size() / 2], AddCpu[AddCpu.size() / 2]);
    const double Total = MsSince(Start);
    std::vector<double> Sorted = Batches;
    std::sort(Sorted.begin(), Sorted.end());
    std::printf(
        "round %d: batches worst %.1f ms, median %.1f ms, first %.1f ms, last %.1f ms; "
        "total %.0f ms; of the worst batch, the shared layer's part at most %.1f ms\n",
        Round, Sorted.back(), Sorted[Sorted.size() / 2], Batches.front(), Batches.back(), Total,
        WorstLayer);

    // A column click with every hundredth row selected: the list re-sorts, and the selection
    // is put back on the control at the rows' new places.
    for (int I = 0; I < TotalRows; I += 100)
      Form->List->Item(I).SetSelected(true);
    ShowNow(*Form);
    double WorstResort = 0, WorstSort = 0, WorstResortCpu = 0;
    for (int Click = 0; Click < 3; ++Click) {
      const auto ResortStart = TClock::now();
      const double CpuStart = ThreadCpuMs();
      Form->Order = -Form->Order;
      Form->List->AlphaSort();
      WorstSort = std::max(WorstSort, MsSince(ResortStart));
      ShowNow(*Form);
      WorstResort = std::max(WorstResort, MsSince(ResortStart));
      WorstResortCpu = std::max(WorstResortCpu, ThreadCpuMs() - CpuStart);
    }
    std::printf("round %d: re-sort, CPU time of the window's thread: worst %.1f ms\n", Round,
                WorstResortCpu);
    std::printf(
        "round %d: re-sort of %d rows with %d selected, worst of 3: %.1f ms (the shared "
        "layer's sort at most %.1f ms)\n",
        Round, TotalRows, TotalRows / 100, WorstResort, WorstSort);
    std::fflush(stdout);
  }
  return 0;
}
