// A small form built from the shared controls, laid out like the program's window in miniature
// (a left pane with a names box over a folders pane, a vertical splitter, a results pane). The
// conformance suite runs it on every native backend.
#pragma once

#include <string>
#include <vector>

#include "gui/ListView.h"

// A miniature of the program's window that the conformance tests create and inspect through the
// public control pointers below. Each pointer is set once in the constructor by Make, which
// creates the control under its parent.
class TTestForm : public TForm {
 public:
  TTestForm() {
    Name = "TestForm";
    SetCaption("Backend test");
    // The outer bounds come first, then the client area of 500x300 that the child rectangles tile.
    // Across, Left 200 plus VSplit 5 plus Right 295 makes 500.
    SetBounds(40, 30, 508, 327);
    SetClientSize(500, 300);

    // Right has tab order 0 and Left has 1, so the keyboard reaches the results pane before the
    // left pane.
    Left = Make<TPanel>(this, "Left", {0, 0, 200, 300});
    Left->SetAlign(TAlign::alLeft);
    Left->SetTabOrder(1);
    VSplit = Make<TSplitter>(this, "VSplit", {200, 0, 5, 300});
    VSplit->SetAlign(TAlign::alLeft);
    Right = Make<TPanel>(this, "Right", {205, 0, 295, 300});
    Right->SetAlign(TAlign::alClient);
    Right->SetTabOrder(0);

    // Down the left pane, Names 0–154, HSplit 154–160 and Folders 160–300 make 300. The two
    // bottom-aligned controls are made with their tops at 160 and 154.
    Folders = Make<TPanel>(Left, "Folders", {0, 160, 200, 140});
    Folders->SetAlign(TAlign::alBottom);
    Folders->SetTabOrder(1);
    HSplit = Make<TSplitter>(Left, "HSplit", {0, 154, 200, 6});
    HSplit->SetAlign(TAlign::alBottom);
    Names = Make<TPanel>(Left, "Names", {0, 0, 200, 154});
    Names->SetAlign(TAlign::alClient);
    Names->SetTabOrder(0);

    NamesLabel = Make<TLabel>(Names, "NamesLabel", {8, 8, 56, 13});
    NamesLabel->SetCaption("Files to Find");
    Memo = Make<TMemo>(Names, "Memo", {8, 24, 184, 122});
    Memo->SetAnchors(akLeft | akTop | akRight | akBottom);
    Memo->SetAccessibleName("Files to Find");
    Memo->SetTabOrder(0);
    Memo->AcceptFiles = true;

    // Anchored top and right, Add stays at the right edge as the pane widens. Search and Cancel
    // follow the bottom edge instead.
    AddButton = Make<TButton>(Folders, "Add", {136, 8, 56, 17});
    AddButton->SetCaption("Add");
    AddButton->SetAccessibleName("Add");
    AddButton->SetAnchors(akTop | akRight);
    AddButton->SetTabOrder(2);
    ListBox = Make<TListBox>(Folders, "ListBox", {8, 32, 184, 70});
    ListBox->SetAnchors(akLeft | akTop | akRight | akBottom);
    ListBox->SetAccessibleName("Search Folders:");
    ListBox->SetTabOrder(3);
    ListBox->AcceptFiles = true;
    Search = Make<TButton>(Folders, "Search", {8, 108, 75, 25});
    Search->SetCaption("Search");
    Search->SetAccessibleName("Search");
    Search->SetAnchors(akLeft | akBottom);
    // Inside Folders the tab order is Search, Cancel, Add, ListBox, which differs from the
    // creation order.
    Search->SetTabOrder(0);
    Cancel = Make<TButton>(Folders, "Cancel", {88, 108, 75, 25});
    Cancel->SetCaption("Cancel");
    Cancel->SetAccessibleName("Cancel");
    Cancel->SetAnchors(akLeft | akBottom);
    Cancel->SetTabOrder(1);

    Status = Make<TLabel>(Right, "Status", {8, 8, 72, 13});
    Status->SetCaption("Search Results");
    // The list ends at 276 (24 plus 252), and the progress bar takes 280–296 of the 300.
    List = Make<TListView>(Right, "List", {0, 24, 295, 252});
    List->SetAnchors(akLeft | akTop | akRight | akBottom);
    List->SetAccessibleName("Search Results");
    List->SetTabOrder(1);
    List->CellTips = true;
    // The column widths add up to 290, which fits in the list's 295.
    List->AddColumn("Name", 100);
    List->AddColumn("Location", 90);
    List->AddColumn("Size", 60);
    List->AddColumn("Type", 40);
    Progress = Make<TProgressBar>(Right, "Progress", {0, 280, 295, 16});
    Progress->SetAnchors(akLeft | akRight | akBottom);
    Progress->SetRange(0, 1000);
    Progress->Smooth = true;

    // The timer starts disabled with a 20 ms interval, so it ticks only after a test enables it.
    Timer = AddTimer();
    Timer->Name = "Timer";
    Timer->SetEnabled(false);
    Timer->SetInterval(20);
  }

  TPanel *Left, *Right, *Names, *Folders;
  TSplitter *VSplit, *HSplit;
  TLabel *NamesLabel, *Status;
  TMemo* Memo;
  TButton *AddButton, *Search, *Cancel;
  TListBox* ListBox;
  TListView* List;
  TProgressBar* Progress;
  TTimer* Timer;

 private:
  // Creates a TChild under Parent, names it, and places it at R's left, top, width and height.
  template <class TChild>
  static TChild* Make(TWinControl* Parent, const char* ControlName, TRect R) {
    TChild* Child = Parent->Add<TChild>();
    Child->Name = ControlName;
    Child->SetBounds(R.Left, R.Top, R.Width, R.Height);
    return Child;
  }
};
