#include "FormHarness.h"

#include <chrono>
#include <thread>

#include "platform/Text.h"
#include "support/SearchRun.h"

TTestForm1::TTestForm1() {
  TNotifyEvent Destroy = OnDestroy;
  // The previous handler is captured by value, so the form's own destroy code still runs, but only
  // after the gate drains and a worker blocked in Enter can finish.
  OnDestroy = [this, Destroy](TComponent& Sender) {
    if (Gate) Gate->Drain();
    Destroy(Sender);
  };
}

std::unique_ptr<TSearchThread> TTestForm1::CreateSearchThread() {
  // With no gate the base class's thread runs the real lister at full pace.
  if (!Gate) return TForm1::CreateSearchThread();
  return std::make_unique<TSearchThread>(std::make_unique<TGatedScanner>(Gate));
}

// ---------------------------------------------------------------------------------------------

TStandIns& TStandIns::Get() {
  static TStandIns Instance;
  return Instance;
}

bool TStandIns::Pick(WideString& Path) {
  TStandIns& S = Get();
  ++S.PickCalls;
  // An exhausted queue answers as a cancel would; PickCalls still counts the call.
  if (S.Picks.empty()) return false;
  std::optional<WideString> Answer = S.Picks.front();
  S.Picks.pop_front();
  if (!Answer) return false;
  Path = *Answer;
  return true;
}

TOpenResult TStandIns::Open(const WideString& Path, const WideString& Folder) {
  Get().Opens.push_back({Path, Folder});
  return Get().OpenResult;
}

void TStandIns::Message(const WideString& Text) {
  Get().Messages.push_back(Text);
}

namespace {
void MoveChosen(TStandIns& S, const std::vector<WideString>& Paths) {
  // Nothing moves unless both a predicate and a tree are set; each accepted path must really reach
  // the trash, or the test fails.
  if (!S.MoveAway || !S.Tree) return;
  for (const WideString& Path : Paths)
    if (S.MoveAway(Path)) {
      EXPECT_TRUE(S.Tree->MoveToTrash(WideToNarrow(Path)));
    }
}
}  // namespace

bool TStandIns::Delete(const std::vector<WideString>& Paths) {
  TStandIns& S = Get();
  S.Deletes.push_back(Paths);
  MoveChosen(S, Paths);
  return S.DeleteResult;
}

void TStandIns::Drag(const std::vector<WideString>& Paths) {
  TStandIns& S = Get();
  S.Drags.push_back(Paths);
  MoveChosen(S, Paths);
}

void TStandIns::Copy(const WideString& Text) {
  Get().Copies.push_back(Text);
}

void TStandIns::CopyFiles(const std::vector<WideString>& Paths) {
  Get().FileCopies.push_back(Paths);
  Get().Copies.push_back(PathLines(Paths));
}

bool TStandIns::Show(const std::vector<WideString>& Paths) {
  Get().Shows.push_back(Paths);
  return Get().ShowResult;
}

bool TStandIns::Save(const WideString& Title, WideString& Path) {
  TStandIns& S = Get();
  S.SaveTitles.push_back(Title);
  S.SaveSuggestions.push_back(Path);
  if (!S.SaveAnswer) return false;
  Path = *S.SaveAnswer;
  return true;
}

// ---------------------------------------------------------------------------------------------

void MainFormTest::SetUp() {
  // Stand refers to the static record, so assigning a fresh one clears every log and answer a
  // previous test left behind.
  Stand = TStandIns();
  Stand.Tree = &Tree;
  BrowseForFolder = &TStandIns::Pick;
  ShellOpen = &TStandIns::Open;
  ShowMessage = &TStandIns::Message;
  ShellDelete = &TStandIns::Delete;
  ShellDragFiles = &TStandIns::Drag;
  ClipboardSetText = &TStandIns::Copy;
  ClipboardSetFiles = &TStandIns::CopyFiles;
  ShellShowInFolder = &TStandIns::Show;
  SaveFileDialog = &TStandIns::Save;
  Form = CreateForm<TTestForm1>();
}

void MainFormTest::TearDown() {
  // Checked only when a form exists, since a failed SetUp may leave none.
  if (Form) {
    // The widget the user would see agreed with the list after every change.
    EXPECT_EQ(PeerOf(*F().ListView1).Errors, std::vector<std::string>{});
    Form.reset();
  }
  BrowseForFolder = nullptr;
  ShellOpen = nullptr;
  ShowMessage = nullptr;
  ShellDelete = nullptr;
  ShellDragFiles = nullptr;
  ClipboardSetText = nullptr;
  ClipboardSetFiles = nullptr;
  ShellShowInFolder = nullptr;
  SaveFileDialog = nullptr;
}

THeadlessPeer& MainFormTest::PeerOf(const TControl& Control) {
  THeadlessPeer* Peer = Headless::PeerOf(Control);
  EXPECT_NE(Peer, nullptr) << Control.Name;
  return *Peer;
}

void MainFormTest::AddFolder(const std::string& Path) {
  Stand.Picks.push_back(NarrowToWide(Path));
  ASSERT_TRUE(Headless::Click(*F().Button5));
}

void MainFormTest::Search(const std::string& Names) {
  ASSERT_TRUE(Headless::TypeText(*F().Memo1, Names));
  ASSERT_TRUE(Headless::Click(*F().Button1));
}

std::shared_ptr<TFolderGate> MainFormTest::SearchGated(const std::string& Names) {
  F().Gate = std::make_shared<TFolderGate>();
  Search(Names);
  return F().Gate;
}

void MainFormTest::Step(int Folders) {
  TFolderGate& Gate = *F().Gate;
  TSearchThread& Thread = *F().SearchThread();
  // The worker waits before its first folder from Start on; count that arrival as reached.
  while (Gate.Arrivals() == 0 && Thread.IsRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // For example, with one arrival already waiting and Folders 2, Target is 3: the worker lists two
  // folders and then arrives at the next one.
  const int Target = Gate.Arrivals() + Folders;
  Gate.Allow(Folders);
  while (Gate.Arrivals() < Target && Thread.IsRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void MainFormTest::WaitForWorker() {
  ASSERT_NE(F().SearchThread(), nullptr);
  WaitUntilEnded(*F().SearchThread());
}

int MainFormTest::Tick() {
  return Headless::FireTimers(F());
}

void MainFormTest::Finish() {
  WaitForWorker();
  EXPECT_EQ(Tick(), 1);
}

std::vector<std::string> MainFormTest::ColumnTexts(int Column) {
  std::vector<std::string> Texts;
  // A row shorter than Column yields an empty string, so every row keeps its place.
  for (const std::vector<std::string>& Row : PeerOf(*F().ListView1).Rows())
    Texts.push_back(Column < static_cast<int>(Row.size()) ? Row[Column] : std::string());
  return Texts;
}

const TFileFound& MainFormTest::Hit(int Row) {
  // Each row's Data is read as the TFileFound it was given.
  return *static_cast<const TFileFound*>(F().ListView1->Item(Row).Data());
}

void MainFormTest::Select(const std::vector<int>& Rows) {
  ASSERT_TRUE(Headless::SelectRows(*F().ListView1, Rows));
}

std::vector<int> MainFormTest::SelectedRows() {
  std::vector<int> Rows;
  for (int I = 0; I < F().ListView1->Count(); ++I)
    if (F().ListView1->Item(I).Selected()) Rows.push_back(I);
  return Rows;
}
