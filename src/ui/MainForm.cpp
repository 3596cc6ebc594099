#include "ui/MainForm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/MissingNames.h"
#include "engine/SearchThread.h"
#include "engine/SearchUtils.h"
#include "gui/Clipboard.h"
#include "platform/FileSystem.h"
#include "shell/NamesFile.h"
#include "shell/PlatformShell.h"
#include "shell/ResultsExport.h"
#include "shell/ShellActions.h"
#include "shell/sysDialogs.h"
#include "ui/FormParts.h"
#include "ui/MissingNamesForm.h"

namespace {

constexpr int ProgressMaximum = 1000;
constexpr int TimerInterval = 250;  // ms between two looks at a running search
// While hits wait to be shown, a tick adds rows for about TForm1::RowBudget at most, RowsPerStep
// at a time (at least one step), and the next tick comes after BacklogInterval: the window
// answers between ticks however fast hits are found, and the rows catch up soon after.
constexpr int RowsPerStep = 256;
constexpr int BacklogInterval = 10;  // ms

// The smallest pane sizes that keep their controls usable. A folders pane narrower than
// PaneMinWidth would put its Add button over its label, and a results pane that narrow still
// shows the Name column and the status line whole. A names pane of PaneMinHeight holds a few
// lines of names; a folders pane of it a few folders above its Search and Cancel buttons.
// The splitters keep the panes on both their sides at least this large.
constexpr int PaneMinWidth = 260;
constexpr int PaneMinHeight = 115;

const std::string RunningStatus = "Searching... ";
const std::string FinalStatus = "Search complete. ";
const std::string FoundSuffix = " file(s) found";

// Holds a control's updates for a scope: EndUpdate runs however the scope is left.
template <class TUpdatable>
class TUpdateScope {
 public:
  explicit TUpdateScope(TUpdatable& Control) : FControl(Control) { FControl.BeginUpdate(); }
  ~TUpdateScope() { FControl.EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TUpdatable& FControl;
};

const TFileFound* RowHit(const TListItem& Item) {
  return static_cast<const TFileFound*>(Item.Data());
}

// Full paths of the selected rows, in the list's current order.
std::vector<WideString> SelectedPaths(TListView& List) {
  std::vector<WideString> Paths;
  for (int I = 0; I < List.Count(); ++I) {
    TListItem& Item = List.Item(I);
    if (Item.Selected())
      if (const TFileFound* Hit = RowHit(Item)) Paths.push_back(Hit->FullPath);
  }
  return Paths;
}

}  // namespace

int ProgressBarPosition(float Progress, int Maximum) {
  const double Fraction = std::clamp(static_cast<double>(Progress), 0.0, 1.0);
  // nearbyint rounds in the current rounding mode, which is to nearest with ties to even.
  return static_cast<int>(std::nearbyint(static_cast<double>(Maximum) * Fraction));
}

TForm1::TForm1() {
  CreateControls();
  OnCreate = [this](TComponent& Sender) { FormCreate(Sender); };
  OnDestroy = [this](TComponent& Sender) { FormDestroy(Sender); };
}

// FormDestroy has freed the search thread by now (TFormDeleter runs it before deleting). A form
// deleted without it still stops its worker here, in the thread's destruction, before the base
// class frees the controls.
TForm1::~TForm1() = default;

namespace {

constexpr char OpenFolderFailure[] = "The folder could not be shown in the file manager.";

}  // namespace

void TForm1::CreateControls() {
  Name = "Form1";
  SetCaption(MainFormCaption);
  // Screen position and outer size; the client area inside the frame is 741 x 484.
  SetBounds(223, 190, 749, 511);
  SetClientSize(741, 484);

  auto Button = [&](TWinControl* Parent, const char* ControlName, const char* Text, TRect R,
                    TAnchors Anchors, int Tab, void (TForm1::*Handler)(TComponent&)) {
    return MakeButton(Parent, ControlName, Text, R, Anchors, Tab,
                      [this, Handler](TComponent& Sender) { (this->*Handler)(Sender); });
  };

  // Left: the names pane above the folders pane; a vertical splitter; right: the results pane.
  // The bounds are the design rectangles; the layer lays the tree out by Align and Anchors when
  // the form's handles are made.
  Panel2 = MakeControl<TPanel>(this, "Panel2", {0, 0, 305, 484});
  Panel2->SetAlign(TAlign::alLeft);
  Panel2->SetTabOrder(1);
  Splitter2 = MakeControl<TSplitter>(this, "Splitter2", {305, 0, 5, 484});
  Splitter2->SetAlign(TAlign::alLeft);
  Splitter2->MinSize = PaneMinWidth;
  Splitter2->OnMoved = [this](TComponent& Sender) { SplitterMoved(Sender); };
  Panel3 = MakeControl<TPanel>(this, "Panel3", {310, 0, 431, 484});
  Panel3->SetAlign(TAlign::alClient);
  Panel3->SetTabOrder(0);

  // The folders pane sits at the bottom of Panel2 with its splitter right above it; the names
  // pane fills the rest.
  Panel1 = MakeControl<TPanel>(Panel2, "Panel1", {0, 253, 305, 231});
  Panel1->SetAlign(TAlign::alBottom);
  Panel1->SetTabOrder(1);
  Splitter1 = MakeControl<TSplitter>(Panel2, "Splitter1", {0, 247, 305, 6});
  Splitter1->SetAlign(TAlign::alBottom);
  Splitter1->MinSize = PaneMinHeight;
  Splitter1->OnMoved = [this](TComponent& Sender) { SplitterMoved(Sender); };
  Panel4 = MakeControl<TPanel>(Panel2, "Panel4", {0, 0, 305, 247});
  Panel4->SetAlign(TAlign::alClient);
  Panel4->SetTabOrder(0);

  Label3 = MakeControl<TLabel>(Panel4, "Label3", {8, 8, 56, 13});
  Label3->SetCaption("Files to Find");
  // Its bottom edge lies 4 units below Panel4's and is clipped there; the anchors keep that.
  Memo1 = MakeControl<TMemo>(Panel4, "Memo1", {8, 24, 297, 227});
  Memo1->SetAnchors(akLeft | akTop | akRight | akBottom);
  Memo1->SetAccessibleName(Label3->Caption());
  Memo1->SetTabOrder(0);
  Memo1->AcceptFiles = true;
  Memo1->OnDropFiles = [this](TComponent& Sender, const TStringList& Paths) {
    Memo1DropFiles(Sender, Paths);
  };

  Label2 = MakeControl<TLabel>(Panel1, "Label2", {8, 8, 74, 13});
  Label2->SetCaption("Search Folders:");
  Button5 =
      Button(Panel1, "Button5", "Add", {136, 8, 49, 17}, akTop | akRight, 2, &TForm1::Button5Click);
  Button3 = Button(Panel1, "Button3", "Remove", {192, 8, 49, 17}, akTop | akRight, 4,
                   &TForm1::Button3Click);
  Button4 = Button(Panel1, "Button4", "Clear", {248, 8, 49, 17}, akTop | akRight, 3,
                   &TForm1::Button4Click);
  ListBox1 = MakeControl<TListBox>(Panel1, "ListBox1", {8, 32, 289, 161});
  ListBox1->SetAnchors(akLeft | akTop | akRight | akBottom);
  ListBox1->ItemHeight = 13;
  ListBox1->SetAccessibleName(Label2->Caption());
  ListBox1->SetTabOrder(5);
  ListBox1->AcceptFiles = true;
  ListBox1->OnDropFiles = [this](TComponent& Sender, const TStringList& Paths) {
    ListBox1DropFiles(Sender, Paths);
  };
  Button1 = Button(Panel1, "Button1", "Search", {8, 200, 75, 25}, akLeft | akBottom, 0,
                   &TForm1::Button1Click);
  Button2 = Button(Panel1, "Button2", "Cancel", {88, 200, 75, 25}, akLeft | akBottom, 1,
                   &TForm1::Button2Click);

  Label1 = MakeControl<TLabel>(Panel3, "Label1", {8, 8, 72, 13});
  Label1->SetCaption("Search Results");
  ListView1 = MakeControl<TListView>(Panel3, "ListView1", {0, 24, 423, 423});
  ListView1->SetAnchors(akLeft | akTop | akRight | akBottom);
  ListView1->MultiSelect = true;
  ListView1->RowSelect = true;
  ListView1->SortType = TSortType::stData;
  ListView1->CellTips = true;
  ListView1->AddColumn("Name", 150);
  ListView1->AddColumn("Location", 150);
  ListView1->AddColumn("Size", 75);
  ListView1->AddColumn("Type", 50);
  ListView1->SetAccessibleName(Label1->Caption());
  ListView1->SetTabOrder(1);
  ListView1->OnCompare = [this](TComponent& Sender, TListItem& Item1, TListItem& Item2, int Data,
                                int& Compare) {
    ListView1Compare(Sender, Item1, Item2, Data, Compare);
  };
  ListView1->OnColumnClick = [this](TComponent& Sender, TListColumn& Column) {
    ListView1ColumnClick(Sender, Column);
  };
  ListView1->OnDblClick = [this](TComponent& Sender) { ListView1DblClick(Sender); };
  ListView1->OnKeyDown = [this](TComponent& Sender, uint16_t& Key, TShiftState Shift) {
    ListView1KeyDown(Sender, Key, Shift);
  };
  ListView1->OnKeyUp = [this](TComponent& Sender, uint16_t& Key, TShiftState Shift) {
    ListView1KeyUp(Sender, Key, Shift);
  };
  ListView1->OnMouseMove = [this](TComponent& Sender, TShiftState Shift, int X, int Y) {
    ListView1MouseMove(Sender, Shift, X, Y);
  };
  FPopupMenu = std::make_unique<TPopupMenu>();
  PopupMenu1 = FPopupMenu.get();
  PopupMenu1->Name = "PopupMenu1";
  // Captions are narrow text in the system's encoding: the ellipsis is converted to it.
  auto Item = [&](const char* ItemName, std::u16string_view Caption,
                  void (TForm1::*Handler)(TComponent&)) {
    return &PopupMenu1->AddItem(ItemName, WideToNarrow(Caption),
                                [this, Handler](TComponent& Sender) { (this->*Handler)(Sender); });
  };
  OpenItem = Item("OpenItem", u"Open", &TForm1::ListView1DblClick);
  OpenFolderItem = Item("OpenFolderItem", u"Open containing folder", &TForm1::OpenFolderItemClick);
  PopupMenu1->AddSeparator();
  CopyItem = Item("CopyItem", u"Copy", &TForm1::CopyItemClick);
  CopyPathsItem = Item("CopyPathsItem", u"Copy paths", &TForm1::CopyPathsItemClick);
  PopupMenu1->AddSeparator();
  TrashItem = Item("TrashItem", u"Move to Trash", &TForm1::TrashItemClick);
  PopupMenu1->AddSeparator();
  SelectAllItem = &PopupMenu1->AddItem("SelectAllItem", "Select all",
                                       [this](TComponent&) { ListView1->SelectAll(); });
  PopupMenu1->AddSeparator();
  MissingNamesItem =
      Item("MissingNamesItem", u"Names not found\u2026", &TForm1::MissingNamesItemClick);
  ExportItem = Item("ExportItem", u"Export results\u2026", &TForm1::ExportItemClick);
  PopupMenu1->OnPopup = [this](TComponent& Sender) { PopupMenu1Popup(Sender); };
  ListView1->PopupMenu = PopupMenu1;

  ProgressBar1 = MakeControl<TProgressBar>(Panel3, "ProgressBar1", {0, 459, 423, 16});
  ProgressBar1->SetAnchors(akLeft | akRight | akBottom);
  ProgressBar1->SetRange(0, ProgressMaximum);
  ProgressBar1->SetPosition(0);
  ProgressBar1->Smooth = true;
  ProgressBar1->SetAccessibleName("Search progress");
  ProgressBar1->SetTabOrder(0);

  Timer1 = AddTimer();
  Timer1->Name = "Timer1";
  Timer1->SetEnabled(false);
  Timer1->SetInterval(TimerInterval);
  Timer1->OnTimer = [this](TComponent& Sender) { Timer1Timer(Sender); };

  KeyPreview = true;
  OnKeyDown = [this](TComponent& Sender, uint16_t& Key, TShiftState Shift) {
    FormKeyDown(Sender, Key, Shift);
  };
  UpdateMinimumSize();
}

std::unique_ptr<TSearchThread> TForm1::CreateSearchThread() {
  return std::make_unique<TSearchThread>();
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void TForm1::FormCreate(TComponent&) {
  FSortOrder = 1;
  // Hits arrive sorted by name, ascending, from the first search on: the arrow says so.
  ShowSortOrder();
  InitializeDragDrop();
  FShellUtils = std::make_unique<TShellUtils>();
  FShellUtils->ShellInfo = CreateSystemShellInfo();
}

void TForm1::FormDestroy(TComponent&) {
  // A running worker is stopped and waited for by the thread's destruction. The rows still point
  // at its records, but nothing reads them any more.
  FSearchThread.reset();
  UninitializeDragDrop();
  FShellUtils.reset();
}

// ---------------------------------------------------------------------------------------------
// Folder list

void TForm1::Button5Click(TComponent&) {
  if (!BrowseForFolder) return;
  WideString Path;
  if (BrowseForFolder(Path)) AddFolder(WideToNarrow(Path));
}

void TForm1::AddFolder(const NarrowString& Folder) {
  // No test for a folder already listed, or one inside another: a search walks each mention.
  ListBox1->AddItem(Folder);
}

void TForm1::ListBox1DropFiles(TComponent&, const TStringList& Paths) {
  TUpdateScope<TListBox> Update(*ListBox1);
  for (const NarrowString& Path : Paths)
    if (DirectoryExistsNarrow(Path)) AddFolder(Path);
}

void TForm1::Button3Click(TComponent&) {
  TUpdateScope<TListBox> Update(*ListBox1);
  for (int I = ListBox1->Count() - 1; I >= 0; --I)
    if (ListBox1->Selected(I)) ListBox1->DeleteItem(I);
}

void TForm1::Button4Click(TComponent&) {
  ListBox1->ClearItems();
}

// ---------------------------------------------------------------------------------------------
// Running a search

void TForm1::Button1Click(TComponent&) {
  // An enabled timer is the window's record of a search in progress (until the tick that sees
  // the worker ended).
  if (Timer1->Enabled()) return;

  // The rows point into the old thread's records: they go before the thread does.
  ListView1->ClearItems();
  TStringList Names;
  ParseFileNames(NarrowToWide(Memo1->Text()), Names);  // whatever it parsed is searched

  FSearchThread.reset();
  FSearchThread = CreateSearchThread();
  FShownCount = 0;
  // Start copies the folders; later changes of the folder list do not reach this search.
  Timer1->SetEnabled(FSearchThread->Start(Names, ListBox1->Items()));
}

void TForm1::FormKeyDown(TComponent& Sender, uint16_t& Key, TShiftState Shift) {
  // Escape stops a search in progress, as Cancel does. When idle it is left to the control.
  if (Key != vkEscape || (Shift & (ssCtrl | ssAlt)) || !Timer1->Enabled()) return;
  Key = 0;
  Button2Click(Sender);
}

void TForm1::Button2Click(TComponent&) {
  // Blocks until the worker has finished the folder it is listing. The next tick shows the
  // outcome exactly as for a walk that ran to its end.
  if (FSearchThread && FSearchThread->IsRunning()) FSearchThread->Cancel();
}

void TForm1::Timer1Timer(TComponent&) {
  if (!FSearchThread) {
    Timer1->SetEnabled(false);
    return;
  }
  // The running flag first, the count after it: the worker clears the flag only after storing
  // its last hit, so the tick that sees it clear also sees every hit.
  const bool Running = FSearchThread->IsRunning();
  const int32_t Found = FSearchThread->FoundCount();

  if (Found > FShownCount) {
    const auto Deadline = std::chrono::steady_clock::now() + RowBudget;
    // Rows whose data is set inside the update are placed at their sorted places in one batch
    // when it ends, in the order placing each at once would give.
    TUpdateScope<TListView> Update(*ListView1);
    NarrowString Text;
    const int32_t First = FShownCount;
    for (int32_t I = First; I < Found; ++I) {
      // The clock is read after each step of rows.
      if (I > First && (I - First) % RowsPerStep == 0 &&
          std::chrono::steady_clock::now() >= Deadline)
        break;
      // Never null: the results only grow while their thread lives.
      const TFileFound* Hit = FSearchThread->GetFound(I);
      TListItem& Row = ListView1->AddItem();
      WideToNarrow(Hit->Name, Text);
      Row.SetCaption(Text);
      WideToNarrow(Hit->Folder(), Text);
      Row.AddSubItem(Text);
      Row.AddSubItem(std::to_string(Hit->Size));
      Row.AddSubItem(
          WideToNarrow(FShellUtils ? FShellUtils->GetTypeName(Hit->FullPath, Hit->Kind) : u""));
      // The row refers to the record and never changes it; the data slot is untyped.
      Row.SetData(const_cast<TFileFound*>(Hit));
      FShownCount = I + 1;
    }
  }
  // Hits left for the next tick come soon; the search is over for the window once the worker
  // has ended and every hit has its row.
  const bool Backlog = FShownCount < Found;
  Timer1->SetInterval(Backlog ? BacklogInterval : TimerInterval);
  Timer1->SetEnabled(Running || Backlog);

  ProgressBar1->SetPosition(ProgressBarPosition(FSearchThread->Progress(), ProgressBar1->Max()));
  const std::string Rows = std::to_string(ListView1->Count());
  Label1->SetCaption(RunningStatus + Rows + FoundSuffix);
  if (!Timer1->Enabled()) {
    ProgressBar1->SetPosition(ProgressBar1->Max());
    Label1->SetCaption(FinalStatus + Rows + FoundSuffix);
  }
}

// ---------------------------------------------------------------------------------------------
// Result list: sorting, open, delete, drag out

void TForm1::ListView1Compare(TComponent&, TListItem& Item1, TListItem& Item2, int, int& Compare) {
  const TFileFound* A = RowHit(Item1);
  const TFileFound* B = RowHit(Item2);
  if (!A || !B) {
    Compare = 0;
    return;
  }
  // The narrow texts that the hits' order compares are the rows' own Name and Location texts,
  // made from the hits when the rows were added: compared as they stand, with no conversion per
  // comparison (a sort compares O(n log n) times).
  int C;
  const auto Column = static_cast<TResultColumn>(FSortColumn);
  if (Column == rcName || Column == rcType) {
    C = CompareBytes(Item1.Caption(), Item2.Caption());
  } else if (Column == rcLocation && !Item1.SubItems().empty() && !Item2.SubItems().empty()) {
    C = CompareBytes(Item1.SubItems()[0], Item2.SubItems()[0]);
  } else {
    C = CompareHits(*A, *B, Column, FKey1, FKey2);
  }
  C = (C > 0) - (C < 0);
  Compare = FSortOrder < 0 ? -C : C;
}

void TForm1::ListView1ColumnClick(TComponent&, TListColumn& Column) {
  if (Column.Index == FSortColumn)
    FSortOrder = -FSortOrder;
  else
    FSortColumn = Column.Index;
  ListView1->AlphaSort();
  ShowSortOrder();
}

void TForm1::ShowSortOrder() {
  ListView1->SetSortIndicator(FSortColumn, FSortOrder > 0);
}

void TForm1::ListView1DblClick(TComponent&) {
  if (!ShellOpen) return;
  TListItem* Item = ListView1->Selected();
  if (!Item) return;
  const TFileFound* Hit = RowHit(*Item);
  if (!Hit) return;
  // The desktop shows nothing when no program takes the item (Windows may ask for one itself and
  // then reports success): say why nothing opened.
  const TOpenResult Result = ShellOpen(Hit->FullPath, Hit->Folder());
  if (Result != TOpenResult::Opened && ShowMessage)
    ShowMessage(OpenFailureText(Result, Hit->FullPath));
}

void TForm1::ListView1KeyDown(TComponent& Sender, uint16_t& Key, TShiftState Shift) {
  const bool Plain = !(Shift & (ssShift | ssCtrl | ssAlt));
  const bool CtrlOnly = (Shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl;
  if (CtrlOnly && (Key == 'C' || Key == vkInsert)) {
    // Also with nothing selected the key is ours: the list widget would copy a cell of its own.
    Key = 0;
    CopySelectedFiles();
  } else if (Plain && Key == vkReturn) {
    Key = 0;
    ListView1DblClick(Sender);
  }
}

void TForm1::ListView1KeyUp(TComponent&, uint16_t& Key, TShiftState) {
  if (Key == vkDelete) DeleteSelected();
}

void TForm1::DeleteSelected() {
  if (ListView1->SelCount() == 0 || !ShellDelete) return;
  // The trash asks the user first. Only when it reports the operation carried out are rows
  // removed, and then only those whose items are really gone.
  if (!ShellDelete(SelectedPaths(*ListView1))) return;
  RemoveVanishedSelectedRows();
}

void TForm1::CopySelectedFiles() {
  const std::vector<WideString> Paths = SelectedPaths(*ListView1);
  if (Paths.empty()) return;
  // Files and their paths as text together: a file manager pastes the files, an editor the
  // paths.
  if (ClipboardSetFiles)
    ClipboardSetFiles(Paths);
  else if (ClipboardSetText)
    ClipboardSetText(PathLines(Paths));
}

// ---------------------------------------------------------------------------------------------
// The result list's context menu

bool TForm1::SearchRunning() const {
  // The timer runs from Search until the tick that shows the last hit.
  return Timer1->Enabled();
}

void TForm1::PopupMenu1Popup(TComponent&) {
  const bool AnySelected = ListView1->SelCount() > 0;
  for (TMenuItem* Item : {OpenItem, OpenFolderItem, CopyItem, CopyPathsItem, TrashItem})
    Item->Enabled = AnySelected;
  SelectAllItem->Enabled = ListView1->Count() > 0 && ListView1->SelCount() < ListView1->Count();
  MissingNamesItem->Enabled = FSearchThread != nullptr && !SearchRunning();
  ExportItem->Enabled = ListView1->Count() > 0;
}

void TForm1::OpenFolderItemClick(TComponent&) {
  const std::vector<WideString> Paths = SelectedPaths(*ListView1);
  if (Paths.empty() || !ShellShowInFolder) return;
  if (!ShellShowInFolder(Paths) && ShowMessage) ShowMessage(NarrowToWide(OpenFolderFailure));
}

void TForm1::CopyItemClick(TComponent&) {
  CopySelectedFiles();
}

void TForm1::CopyPathsItemClick(TComponent&) {
  const std::vector<WideString> Paths = SelectedPaths(*ListView1);
  if (!Paths.empty() && ClipboardSetText) ClipboardSetText(PathLines(Paths));
}

void TForm1::TrashItemClick(TComponent&) {
  DeleteSelected();
}

TStringList TForm1::MissingNames() const {
  if (!FSearchThread) return {};
  // Every hit of the search counts, also those whose rows were removed since.
  TMissingNames Missing(FSearchThread->Names());
  const int32_t Count = FSearchThread->FoundCount();
  for (int32_t I = 0; I < Count; ++I)
    Missing.Found(*FSearchThread->GetFound(I));
  return Missing.Missing();
}

void TForm1::MissingNamesItemClick(TComponent&) {
  if (!FSearchThread || SearchRunning()) return;
  FMissingNamesForm = CreateForm<TMissingNamesForm>(MissingNames());
  FMissingNamesForm->Show();
}

void TForm1::ExportItemClick(TComponent&) {
  if (!SaveFileDialog) return;
  WideString Path = ExportFileName;
  if (!SaveFileDialog(ExportTitle, Path)) return;
  std::vector<TExportRow> Rows;
  Rows.reserve(static_cast<std::size_t>(ListView1->Count()));
  for (int I = 0; I < ListView1->Count(); ++I) {
    const TListItem& Item = ListView1->Item(I);
    const TFileFound* Hit = RowHit(Item);
    if (!Hit || Item.SubItems().size() < 3) continue;
    // Name and folder from the hit's exact wide path; the narrow row texts may have lost
    // characters on the way (Windows' code page).
    Rows.push_back(TExportRow{Hit->Name, Hit->Folder(), NarrowToWide(Item.SubItems()[1]),
                              NarrowToWide(Item.SubItems()[2])});
  }
  WideString Error;
  if (!WriteFileReplacing(Path, ResultsCsv(Rows, ExportCsvWithBom), Error) && ShowMessage)
    ShowMessage(Error);
}

// ---------------------------------------------------------------------------------------------
// Names from files

void TForm1::Memo1DropFiles(TComponent&, const TStringList& Paths) {
  std::string Added;
  for (const NarrowString& Path : Paths) {
    if (DirectoryExistsNarrow(Path)) continue;
    std::string Text, Error;
    if (!ReadNamesFile(Path, Text, Error)) {
      if (ShowMessage)
        ShowMessage(ConcatWide(
            {u"\"", NarrowToWide(Path), u"\" cannot be read as names: ", NarrowToWide(Error)}));
      continue;
    }
    // The file's UTF-8 becomes the memo's narrow text, one line per line of the file.
    std::string Lines = WideToNarrow(WideOfUtf8(Text));
    std::string CrLf;
    CrLf.reserve(Lines.size());
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      if (Lines[I] == '\r' && I + 1 < Lines.size() && Lines[I + 1] == '\n') continue;
      if (Lines[I] == '\n' || Lines[I] == '\r')
        CrLf += "\r\n";
      else
        CrLf += Lines[I];
    }
    if (CrLf.empty()) continue;
    if (!Added.empty() && !Added.ends_with("\r\n")) Added += "\r\n";
    Added += CrLf;
  }
  if (Added.empty()) return;
  // Appended as lines: after the text there, on a line of their own.
  std::string Text = Memo1->Text();
  if (!Text.empty() && !Text.ends_with("\r\n")) Text += "\r\n";
  Memo1->SetText(Text + Added);
}

void TForm1::ListView1MouseMove(TComponent&, TShiftState Shift, int X, int Y) {
  if (!(Shift & ssLeft) || !ShellDragFiles) return;
  TListItem* Item = ListView1->GetItemAt(X, Y);
  if (!Item || !Item->Selected()) return;
  // Runs the whole drag; timer ticks may add rows meanwhile, which are not selected.
  ShellDragFiles(SelectedPaths(*ListView1));
  // Files the receiver moved away leave the list. A folder counts as still there, as for Delete.
  RemoveVanishedSelectedRows();
}

void TForm1::SplitterMoved(TComponent&) {
  UpdateMinimumSize();
}

void TForm1::UpdateMinimumSize() {
  // The folders pane keeps its width and height when the window shrinks (only the splitters
  // change them); the names pane above it and the results pane beside it take the rest.
  SetMinClientSize(Panel2->Width() + Splitter2->Width() + PaneMinWidth,
                   Panel1->Height() + Splitter1->Height() + PaneMinHeight);
}

void TForm1::RemoveVanishedSelectedRows() {
  TUpdateScope<TListView> Update(*ListView1);
  for (int I = ListView1->Count() - 1; I >= 0; --I) {
    TListItem& Item = ListView1->Item(I);
    if (!Item.Selected()) continue;
    const TFileFound* Hit = RowHit(Item);
    if (Hit && !FileExistsWide(Hit->FullPath) && !FolderExistsWide(Hit->FullPath))
      ListView1->DeleteItem(I);
  }
}
