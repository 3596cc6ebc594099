// bench_million_headless / bench_million_qt TREE NAMES_FILE: a search with a great many hits,
// in the engine alone and then in the window (the real TForm1 on the headless or the Qt
// backend), over a tree that bench/million.sh generates. Prints:
//   - the hits, and the heap bytes per hit that the engine holds once the search has ended,
//     next to the bytes of the hits' paths themselves (FullPath as the hit keeps it);
//   - the heap bytes per hit that the window's rows add on top of the engine's;
//   - every tick of the window while the hits stream in under a sort by name, descending: how
//     many ticks, the slowest, and the rows shown when it ran. On Qt a tick includes painting
//     the window, as the user waits for both.
// Heap bytes are glibc's bytes in use (mallinfo2), so they do not depend on what the allocator
// keeps cached; the peak is taken as the largest value seen at the end of each tick.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/SearchThread.h"
#include "gui/Application.h"
#include "gui/Controls.h"
#include "ui/MainForm.h"

#ifdef SF_MILLION_QT
#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <cstdlib>

#include "gui/qt/QtBackend.h"
#else
#include "gui/headless/HeadlessBackend.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

struct TEngineFigures {
  std::size_t Hits = 0;
  std::size_t Bytes = 0;      // heap held by the search once it ended
  std::size_t PathBytes = 0;  // the hits' FullPath characters, as stored (UTF-16)
  double Seconds = 0;
};

TEngineFigures MeasureEngine(const TStringList& Names, const TStringList& Folders) {
  TEngineFigures Figures;
  const std::size_t Before = HeapInUse();
  const auto Start = Clock::now();
  {
    TSearchThread Search;
    if (!Search.Start(Names, Folders)) return Figures;
    while (Search.IsRunning())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Figures.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    Figures.Bytes = HeapInUse() - Before;
    Figures.Hits = static_cast<std::size_t>(Search.FoundCount());
    for (int32_t I = 0; I < Search.FoundCount(); ++I)
      Figures.PathBytes += Search.GetFound(I)->FullPath.size() * sizeof(char16_t);
  }
  return Figures;
}

void Paint(TForm& Form) {
#ifdef SF_MILLION_QT
  QtWidgetOf(Form)->repaint();
#else
  (void)Form;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SF_MILLION_QT
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication App(argc, argv);
  const char* Backend = "Qt (offscreen)";
#else
  THeadlessSession Session;
  const char* Backend = "headless";
#endif
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TREE NAMES_FILE\n", argv[0]);
    return 2;
  }
  std::ifstream In(argv[2], std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  TStringList Names;
  for (std::string Line; std::getline(Text, Line);)
    if (!Line.empty()) Names.push_back(Line);
  const TStringList Folders = {argv[1]};

  const TEngineFigures Engine = MeasureEngine(Names, Folders);
  if (Engine.Hits == 0) {
    std::fprintf(stderr, "no hits: is %s the generated tree?\n", argv[1]);
    return 1;
  }
  const double PerHit = static_cast<double>(Engine.Bytes) / static_cast<double>(Engine.Hits);
  const double PathPerHit =
      static_cast<double>(Engine.PathBytes) / static_cast<double>(Engine.Hits);
  std::printf(
      "engine: %zu hits in %.2f s; %.0f heap bytes per hit, of which %.0f are the paths"
      " (UTF-16), %.0f beyond them\n",
      Engine.Hits, Engine.Seconds, PerHit, PathPerHit, PerHit - PathPerHit);

  // The window: names typed, the folder in the list, sorted by name descending (a click on
  // Name), then Search.
  const std::size_t Before = HeapInUse();
  auto Form = CreateForm<TForm1>();
  Form->Show();
  std::string Typed;
  for (const std::string& Name : Names)
    Typed.append(Name).append("\n");
  Form->Memo1->SetText(Typed);
  Form->ListBox1->AddItem(argv[1]);
  Form->ListView1ColumnClick(*Form->ListView1, Form->ListView1->Column(0));
  if (Form->SortOrder() >= 0) {
    std::fprintf(stderr, "the list is not sorted by name, descending\n");
    return 1;
  }
  Paint(*Form);
#ifdef SF_MILLION_QT
  QApplication::processEvents();
#endif
  const std::size_t Shown = HeapInUse();
  // Each tick is timed from inside the timer's handler; on Qt the window is painted there too,
  // as the user waits for both. The ticks come from the timer itself on Qt; without an event
  // loop the bench fires them at the window's own intervals.
  std::vector<double> Ticks;
  double Worst = 0;
  int WorstRows = 0;
  std::size_t Peak = 0;
  Form->Timer1->OnTimer = [&](TComponent& Sender) {
    const auto TickStart = Clock::now();
    const int RowsBefore = Form->ListView1->Count();
    Form->Timer1Timer(Sender);
    Paint(*Form);
    const double Took = Millis(Clock::now() - TickStart).count();
    Ticks.push_back(Took);
    if (Took > Worst) {
      Worst = Took;
      WorstRows = RowsBefore;
    }
    Peak = std::max(Peak, HeapInUse());
  };
  const auto Start = Clock::now();
  Form->Button1Click(*Form->Button1);
  while (Form->Timer1->Enabled()) {
#ifdef SF_MILLION_QT
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(Form->Timer1->Interval()));
    Form->Timer1->NativeTimer();
#endif
  }
  const double Total = std::chrono::duration<double>(Clock::now() - Start).count();
  const int Rows = Form->ListView1->Count();
  std::sort(Ticks.begin(), Ticks.end());
  const double Median = Ticks[Ticks.size() / 2];

  // The window's share: what it holds beyond the engine's records, per row.
  const double WindowBytes = static_cast<double>(Peak - Shown) - static_cast<double>(Engine.Bytes);
  std::printf(
      "window (%s): %d rows in %.2f s over %zu ticks; slowest tick %.1f ms (with %d rows"
      " shown), median %.1f ms\n",
      Backend, Rows, Total, Ticks.size(), Worst, WorstRows, Median);
  std::printf(
      "window (%s): its rows add %.0f heap bytes per hit to the engine's (form alone:"
      " %.1f MB)\n",
      Backend, WindowBytes / static_cast<double>(std::max(Rows, 1)),
      static_cast<double>(Shown - Before) / 1e6);
  if (static_cast<std::size_t>(Rows) != Engine.Hits) {
    std::fprintf(stderr, "the window shows %d rows for %zu hits\n", Rows, Engine.Hits);
    return 1;
  }
  return 0;
}
