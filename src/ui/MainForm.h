// The main window: the names and folders panes on the left, the result list with its status line
// and progress bar on the right. Written once against our widget layer (gui/Controls.h); the
// backend (Qt, Win32, headless in tests) only shows it.
//
// Threads: everything here runs on the main thread. The only other thread is a search's worker,
// which the window reads through TSearchThread's locked getters from Timer1's ticks and never
// lets touch a control.
//
// Ownership: the window owns the current search thread and the type-name cache. Each result row
// holds, as its data, a pointer to a TFileFound owned by FSearchThread; a row owns nothing. So the
// list is always emptied before the thread that owns its records is freed (Search), and after
// FormDestroy has freed the thread no row data is read again.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/FileFound.h"
#include "gui/ListView.h"
#include "shell/sysShellUtils.h"

class TSearchThread;
class TMissingNamesForm;

// The window's title, also the application's.
inline constexpr char MainFormCaption[] = "Corvantis Multi-file Search";

// The progress bar position for a walk fraction: Maximum x Progress, rounded to the nearest
// integer with ties to even (0.0625 of 1000 is 62, 0.1875 is 188). The product is exact in
// double precision. A fraction outside 0..1 is held to that range.
int ProgressBarPosition(float Progress, int Maximum);

class TForm1 : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  // The controls, owned by their containers (the form owns the tree, and Timer1).
  TPanel* Panel2 = nullptr;
  TSplitter* Splitter2 = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TLabel* Label3 = nullptr;
  TMemo* Memo1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* Button5 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button4 = nullptr;
  TListBox* ListBox1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TLabel* Label1 = nullptr;
  TListView* ListView1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TTimer* Timer1 = nullptr;
  // The result list's context menu (right click, the Menu key, Shift+F10) and its commands.
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* OpenItem = nullptr;
  TMenuItem* OpenFolderItem = nullptr;
  TMenuItem* CopyItem = nullptr;
  TMenuItem* CopyPathsItem = nullptr;
  TMenuItem* TrashItem = nullptr;
  TMenuItem* SelectAllItem = nullptr;
  TMenuItem* MissingNamesItem = nullptr;
  TMenuItem* ExportItem = nullptr;

  // Event handlers, connected by the constructor. Each takes the control that raised the event
  // and does not look at it.
  void FormCreate(TComponent& Sender);
  void FormDestroy(TComponent& Sender);
  void Button5Click(TComponent& Sender);  // Add: a folder through the BrowseForFolder hook
  void Button3Click(TComponent& Sender);  // Remove the selected folder
  void Button4Click(TComponent& Sender);  // Clear the folder list
  void Button1Click(TComponent& Sender);  // Search
  void Button2Click(TComponent& Sender);  // Cancel
  void Timer1Timer(TComponent& Sender);   // one tick of a search in progress
  void ListView1Compare(TComponent& Sender, TListItem& Item1, TListItem& Item2, int Data,
                        int& Compare);
  void ListView1ColumnClick(TComponent& Sender, TListColumn& Column);
  void ListView1DblClick(TComponent& Sender);  // open the first selected hit
  void ListView1KeyUp(TComponent& Sender, uint16_t& Key, TShiftState Shift);     // Delete
  void ListView1MouseMove(TComponent& Sender, TShiftState Shift, int X, int Y);  // drag out
  // Ctrl+C (or Ctrl+Insert) copies the selected hits as files and as text (CopyFiles); Enter
  // opens the first selected hit, as a double click does.
  void ListView1KeyDown(TComponent& Sender, uint16_t& Key, TShiftState Shift);
  // Text files dropped on the names box add their names (a folder is ignored).
  void Memo1DropFiles(TComponent& Sender, const TStringList& Paths);
  // The context menu is about to show: each command is enabled when it applies now.
  void PopupMenu1Popup(TComponent& Sender);
  // The context menu's commands.
  void OpenFolderItemClick(TComponent& Sender);  // the hits' folders, the hits selected there
  void CopyItemClick(TComponent& Sender);        // files and paths (as Ctrl+C)
  void CopyPathsItemClick(TComponent& Sender);   // full paths as text, one per line
  void TrashItemClick(TComponent& Sender);       // as Delete
  void MissingNamesItemClick(TComponent& Sender);
  void ExportItemClick(TComponent& Sender);

  // The names of the last search that matched no hit, each distinct name (its first spelling)
  // in the order typed; empty when no search ran.
  TStringList MissingNames() const;
  // The "Names not found" window last opened, or null.
  TMissingNamesForm* MissingNamesForm() const { return FMissingNamesForm.get(); }
  // The title of the export's save dialog, and the file name it suggests.
  static constexpr char16_t ExportTitle[] = u"Export results";
  static constexpr char16_t ExportFileName[] = u"search-results.csv";
  // Folders dropped from a file manager join the folder list as Add adds them; files are left.
  void ListBox1DropFiles(TComponent& Sender, const TStringList& Paths);
  // Every key going down in the window, first (KeyPreview): Escape stops a running search.
  void FormKeyDown(TComponent& Sender, uint16_t& Key, TShiftState Shift);
  // A splitter moved: the window's minimum size follows the panes' new sizes.
  void SplitterMoved(TComponent& Sender);

  // How long one tick of a search may spend adding rows when more hits wait than it can add in
  // that time; the rest come in the next ticks, soon after. A tick adds at least 256 rows
  // (tests set 0 to get exactly that many a tick).
  std::chrono::milliseconds RowBudget{20};

  // Read-only views of the window's state, for tests and diagnostics.
  TSearchThread* SearchThread() const { return FSearchThread.get(); }
  TShellUtils* ShellUtils() const { return FShellUtils.get(); }
  int32_t SortColumn() const { return FSortColumn; }
  int32_t SortOrder() const { return FSortOrder; }

 protected:
  // Makes the thread object for a new search. The seam where tests hand in a thread whose folder
  // lister they control; the window itself uses the platform's lister.
  virtual std::unique_ptr<TSearchThread> CreateSearchThread();

 private:
  void CreateControls();
  // Appends a folder to the search folders (Add, and folders dropped on the list).
  void AddFolder(const NarrowString& Folder);
  // The result list's sort arrow shows FSortColumn and FSortOrder.
  void ShowSortOrder();
  // The smallest client area in which every control keeps a usable size, for the panes' current
  // sizes (the splitters change them).
  void UpdateMinimumSize();
  // Removes, last to first, the selected rows whose path names neither an existing file nor an
  // existing folder (after a delete or a drag).
  void RemoveVanishedSelectedRows();
  void CopySelectedFiles();
  void DeleteSelected();
  bool SearchRunning() const;

  std::unique_ptr<TPopupMenu> FPopupMenu;  // PopupMenu1
  TFormPtr<TMissingNamesForm> FMissingNamesForm;
  std::unique_ptr<TSearchThread> FSearchThread;
  std::unique_ptr<TShellUtils> FShellUtils;
  int32_t FSortColumn = rcName;  // a TResultColumn
  int32_t FSortOrder = 0;
  // Hits of FSearchThread already given a row: the next tick starts at this index of the thread's
  // results. Kept apart from the row count because Delete and drag remove rows while a search
  // runs; counting rows would show a hit twice after such a removal.
  int32_t FShownCount = 0;
  // Sort keys, reused by every comparison (a sort compares O(n log n) times).
  THitKey FKey1, FKey2;
};
