// A form with the main window's pane layout (names and folders panes on the left, a vertical
// splitter, the results pane), built from its 96-dpi design rectangles in one of several
// creation orders, so that the layout tests do not depend on how a window happens to be built.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "gui/ListView.h"

enum class TBuildOrder {
  Listed,        // every control in the order of the layout table, bounds before Align
  BottomFirst,   // the folders pane and its splitter before the names pane (as the window does)
  AlignFirst,    // Align and Anchors set before the bounds
  ChildrenFirst  // a container's children before the container's own bounds
};

inline const char* ToString(TBuildOrder Order) {
  switch (Order) {
    case TBuildOrder::Listed:
      return "Listed";
    case TBuildOrder::BottomFirst:
      return "BottomFirst";
    case TBuildOrder::AlignFirst:
      return "AlignFirst";
    case TBuildOrder::ChildrenFirst:
      return "ChildrenFirst";
  }
  return "?";
}

class TPaneForm : public TForm {
 public:
  TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
  TSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  TMemo* Memo1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
          *Button5 = nullptr;
  TListBox* ListBox1 = nullptr;
  TListView* ListView1 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TTimer* Timer1 = nullptr;

  explicit TPaneForm(TBuildOrder Order = TBuildOrder::Listed) : FOrder(Order) {
    Name = "Form1";
    SetCaption("Pane layout");
    SetBounds(223, 190, 749, 511);
    SetClientSize(741, 484);

    Panel2 = Make<TPanel>(this, "Panel2", {0, 0, 305, 484}, TAlign::alLeft, 0, 1);
    Splitter2 = Make<TSplitter>(this, "Splitter2", {305, 0, 5, 484}, TAlign::alLeft, 0, -1);
    Panel3 = Make<TPanel>(this, "Panel3", {310, 0, 431, 484}, TAlign::alClient, 0, 0);

    if (Order == TBuildOrder::BottomFirst) {
      BuildFoldersPane();
      BuildNamesPane();
    } else {
      BuildNamesPane();
      BuildFoldersPane();
    }
    BuildResultsPane();

    Timer1 = AddTimer();
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    Timer1->SetInterval(250);
    FinishDeferred();
  }

  // Every control of the layout, by name.
  std::vector<TControl*> All() const {
    return {Panel2,    Splitter2, Panel3,  Panel4,  Label3,    Memo1,
            Splitter1, Panel1,    Label2,  Button5, Button3,   Button4,
            ListBox1,  Button1,   Button2, Label1,  ListView1, ProgressBar1};
  }
  TControl* Find(const std::string& ControlName) const {
    for (TControl* C : All())
      if (C->Name == ControlName) return C;
    return nullptr;
  }

 private:
  void BuildNamesPane() {
    Panel4 = Make<TPanel>(Panel2, "Panel4", {0, 0, 305, 247}, TAlign::alClient, 0, 0);
    Label3 = Make<TLabel>(Panel4, "Label3", {8, 8, 56, 13}, TAlign::alNone, 0, -1);
    Label3->SetCaption("Files to Find");
    Memo1 = Make<TMemo>(Panel4, "Memo1", {8, 24, 297, 227}, TAlign::alNone,
                        akLeft | akTop | akRight | akBottom, 0);
  }
  void BuildFoldersPane() {
    if (FOrder == TBuildOrder::BottomFirst) {
      Panel1 = Make<TPanel>(Panel2, "Panel1", {0, 253, 305, 231}, TAlign::alBottom, 0, 1);
      Splitter1 = Make<TSplitter>(Panel2, "Splitter1", {0, 247, 305, 6}, TAlign::alBottom, 0, -1);
    } else {
      Splitter1 = Make<TSplitter>(Panel2, "Splitter1", {0, 247, 305, 6}, TAlign::alBottom, 0, -1);
      Panel1 = Make<TPanel>(Panel2, "Panel1", {0, 253, 305, 231}, TAlign::alBottom, 0, 1);
    }
    Label2 = Make<TLabel>(Panel1, "Label2", {8, 8, 74, 13}, TAlign::alNone, 0, -1);
    Label2->SetCaption("Search Folders:");
    Button5 =
        Make<TButton>(Panel1, "Button5", {136, 8, 49, 17}, TAlign::alNone, akTop | akRight, 2);
    Button3 =
        Make<TButton>(Panel1, "Button3", {192, 8, 49, 17}, TAlign::alNone, akTop | akRight, 4);
    Button4 =
        Make<TButton>(Panel1, "Button4", {248, 8, 49, 17}, TAlign::alNone, akTop | akRight, 3);
    ListBox1 = Make<TListBox>(Panel1, "ListBox1", {8, 32, 289, 161}, TAlign::alNone,
                              akLeft | akTop | akRight | akBottom, 5);
    Button1 =
        Make<TButton>(Panel1, "Button1", {8, 200, 75, 25}, TAlign::alNone, akLeft | akBottom, 0);
    Button2 =
        Make<TButton>(Panel1, "Button2", {88, 200, 75, 25}, TAlign::alNone, akLeft | akBottom, 1);
    Button5->SetCaption("Add");
    Button3->SetCaption("Remove");
    Button4->SetCaption("Clear");
    Button1->SetCaption("Search");
    Button2->SetCaption("Cancel");
  }
  void BuildResultsPane() {
    Label1 = Make<TLabel>(Panel3, "Label1", {8, 8, 72, 13}, TAlign::alNone, 0, -1);
    Label1->SetCaption("Search Results");
    ListView1 = Make<TListView>(Panel3, "ListView1", {0, 24, 423, 423}, TAlign::alNone,
                                akLeft | akTop | akRight | akBottom, 1);
    ListView1->AddColumn("Name", 150);
    ListView1->AddColumn("Location", 150);
    ListView1->AddColumn("Size", 75);
    ListView1->AddColumn("Type", 50);
    ProgressBar1 = Make<TProgressBar>(Panel3, "ProgressBar1", {0, 459, 423, 16}, TAlign::alNone,
                                      akLeft | akRight | akBottom, 0);
    ProgressBar1->SetRange(0, 1000);
  }

  // Makes a control; Anchors 0 keeps the default (left, top).
  template <class TChild>
  TChild* Make(TWinControl* Parent, const char* ControlName, TRect R, TAlign Align,
               TAnchors Anchors, int Tab) {
    TChild* C = Parent->Add<TChild>();
    C->Name = ControlName;
    C->SetTabOrder(Tab);
    auto Bounds = [C, R] { C->SetBounds(R.Left, R.Top, R.Width, R.Height); };
    auto Placement = [C, Align, Anchors] {
      C->SetAlign(Align);
      if (Anchors) C->SetAnchors(Anchors);
    };
    switch (FOrder) {
      case TBuildOrder::AlignFirst:
        Placement();
        Bounds();
        break;
      case TBuildOrder::ChildrenFirst:
        // Containers get their bounds after their children (see FinishDeferred).
        if constexpr (std::is_base_of_v<TWinControl, TChild>) {
          Placement();
          FDeferred.push_back({C, R});
        } else {
          Bounds();
          Placement();
        }
        break;
      default:
        Bounds();
        Placement();
        break;
    }
    return C;
  }
  void FinishDeferred() {
    // Innermost containers were made last: give the bounds from the inside out.
    for (auto It = FDeferred.rbegin(); It != FDeferred.rend(); ++It)
      It->Control->SetBounds(It->R.Left, It->R.Top, It->R.Width, It->R.Height);
  }

  struct TDeferred {
    TControl* Control;
    TRect R;
  };
  TBuildOrder FOrder;
  std::vector<TDeferred> FDeferred;
};
