// Drives TForm1 on the headless backend over real fixture trees and the real search thread.
//
// The search's worker lists folders through a TFolderGate when a test asks for one, so the test
// decides which folders are done before it fires the timer; without a gate the worker runs
// freely and tests wait for it to end before the tick that they check.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FolderGate.h"
#include "engine/SearchThread.h"
#include "gui/Clipboard.h"
#include "gui/headless/HeadlessBackend.h"
#include "shell/ShellActions.h"
#include "shell/sysDialogs.h"
#include "support/TempTree.h"
#include "ui/MainForm.h"

// TForm1 with the thread seam used: searches started while Gate is set list through it. When
// the form is destroyed the gate drains first, so that a worker waiting in it can end.
class TTestForm1 : public TForm1 {
 public:
  TTestForm1();
  std::shared_ptr<TFolderGate> Gate;

 protected:
  std::unique_ptr<TSearchThread> CreateSearchThread() override;
};

// Stand-ins for the global slots. Plain functions (the slots are function pointers) over one
// shared record, reset by every test.
struct TStandIns {
  // Folder picker: the answers to give, in order; an empty optional is a cancel.
  std::deque<std::optional<WideString>> Picks;
  int PickCalls = 0;

  struct TOpen {
    WideString Path, Folder;
  };
  std::vector<TOpen> Opens;
  TOpenResult OpenResult = TOpenResult::Opened;  // what the open stand-in answers
  std::vector<WideString> Messages;              // texts shown through ShowMessage

  // Delete and drag: the path lists received, and what to do with each path before returning
  // (move it into the tree's trash when the predicate says so).
  std::vector<std::vector<WideString>> Deletes, Drags;
  std::function<bool(const WideString&)> MoveAway;  // null: move nothing
  bool DeleteResult = true;
  TTempTree* Tree = nullptr;

  std::vector<WideString> Copies;  // texts put on the clipboard, in order
  // Files put on the clipboard, in order; each copy of files also puts their paths as text
  // (Copies), as the platforms' clipboards do.
  std::vector<std::vector<WideString>> FileCopies;
  // Open containing folder: the path lists received, and what the stand-in answers.
  std::vector<std::vector<WideString>> Shows;
  bool ShowResult = true;
  // The save dialog: the titles and suggested names it was shown with, and the answer to give
  // (none: cancelled).
  std::vector<WideString> SaveTitles, SaveSuggestions;
  std::optional<WideString> SaveAnswer;

  static TStandIns& Get();
  static bool Pick(WideString& Path);
  static TOpenResult Open(const WideString& Path, const WideString& Folder);
  static void Message(const WideString& Text);
  static bool Delete(const std::vector<WideString>& Paths);
  static void Drag(const std::vector<WideString>& Paths);
  static void Copy(const WideString& Text);
  static void CopyFiles(const std::vector<WideString>& Paths);
  static bool Show(const std::vector<WideString>& Paths);
  static bool Save(const WideString& Title, WideString& Path);
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The form, made fresh for every test after the slots are set.
  TTestForm1& F() { return *Form; }
  THeadlessPeer& PeerOf(const TControl& Control);

  // Adds a folder through Add with the stand-in picker confirming it.
  void AddFolder(const std::string& Path);
  // Types the names and presses Search.
  void Search(const std::string& Names);
  // Searches with a gate: the worker then waits before listing the first folder.
  std::shared_ptr<TFolderGate> SearchGated(const std::string& Names);
  // Lets the gated worker list Folders more folders and waits until it has handled them: it is
  // waiting before the next folder, or its walk is over.
  void Step(int Folders = 1);
  // Waits until the current search's worker has ended (no timing assumption: it polls).
  void WaitForWorker();
  // One tick of every enabled timer of the form; the number that fired.
  int Tick();
  // Waits for the worker, then ticks once: the display of a finished search.
  void Finish();

  // Rows as shown: column 0 the caption, 1..3 the sub-items.
  std::vector<std::string> ColumnTexts(int Column);
  std::vector<std::string> Names() { return ColumnTexts(0); }
  const TFileFound& Hit(int Row);
  std::string Status() { return F().Label1->Caption(); }
  // Selects exactly these rows (display indices).
  void Select(const std::vector<int>& Rows);
  std::vector<int> SelectedRows();

  THeadlessSession Session;
  TTempTree Tree;
  TStandIns& Stand = TStandIns::Get();
  std::unique_ptr<TTestForm1, TFormDeleter> Form;
};
