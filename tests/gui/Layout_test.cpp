// Layout by Align and Anchors, splitters and keyboard order, on the pane layout of the main
// window (PaneForm.h), for every way of building it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui/PaneForm.h"
#include "gui/headless/HeadlessBackend.h"

static std::ostream& operator<<(std::ostream& Out, const TRect& R) {
  return Out << "{" << R.Left << ", " << R.Top << ", " << R.Width << ", " << R.Height << "}";
}

namespace {

struct TPlace {
  const char* Name;
  TRect R;
};

// The design: client area 741 x 484.
const std::vector<TPlace> Design = {
    {"Panel2", {0, 0, 305, 484}},     {"Splitter2", {305, 0, 5, 484}},
    {"Panel3", {310, 0, 431, 484}},   {"Panel4", {0, 0, 305, 247}},
    {"Label3", {8, 8, 56, 13}},       {"Memo1", {8, 24, 297, 227}},
    {"Splitter1", {0, 247, 305, 6}},  {"Panel1", {0, 253, 305, 231}},
    {"Label2", {8, 8, 74, 13}},       {"Button5", {136, 8, 49, 17}},
    {"Button3", {192, 8, 49, 17}},    {"Button4", {248, 8, 49, 17}},
    {"ListBox1", {8, 32, 289, 161}},  {"Button1", {8, 200, 75, 25}},
    {"Button2", {88, 200, 75, 25}},   {"Label1", {8, 8, 72, 13}},
    {"ListView1", {0, 24, 423, 423}}, {"ProgressBar1", {0, 459, 423, 16}},
};

// Enlarged to 1000 x 700: the results pane takes the growth; the names pane grows in height and
// the folders pane keeps its size, so its buttons stay where they were.
const std::vector<TPlace> Enlarged = {
    {"Panel2", {0, 0, 305, 700}},     {"Splitter2", {305, 0, 5, 700}},
    {"Panel3", {310, 0, 690, 700}},   {"Panel4", {0, 0, 305, 463}},
    {"Label3", {8, 8, 56, 13}},       {"Memo1", {8, 24, 297, 443}},
    {"Splitter1", {0, 463, 305, 6}},  {"Panel1", {0, 469, 305, 231}},
    {"Label2", {8, 8, 74, 13}},       {"Button5", {136, 8, 49, 17}},
    {"Button3", {192, 8, 49, 17}},    {"Button4", {248, 8, 49, 17}},
    {"ListBox1", {8, 32, 289, 161}},  {"Button1", {8, 200, 75, 25}},
    {"Button2", {88, 200, 75, 25}},   {"Label1", {8, 8, 72, 13}},
    {"ListView1", {0, 24, 682, 639}}, {"ProgressBar1", {0, 675, 682, 16}},
};

// The vertical splitter dragged 50 to the right: the left panes widen, the folder buttons keep
// their distance to the right edge, the result list narrows.
const std::vector<TPlace> LeftWider = {
    {"Panel2", {0, 0, 355, 484}},        {"Splitter2", {355, 0, 5, 484}},
    {"Panel3", {360, 0, 381, 484}},      {"Panel4", {0, 0, 355, 247}},
    {"Memo1", {8, 24, 347, 227}},        {"Splitter1", {0, 247, 355, 6}},
    {"Panel1", {0, 253, 355, 231}},      {"Button5", {186, 8, 49, 17}},
    {"Button3", {242, 8, 49, 17}},       {"Button4", {298, 8, 49, 17}},
    {"ListBox1", {8, 32, 339, 161}},     {"Button1", {8, 200, 75, 25}},
    {"Button2", {88, 200, 75, 25}},      {"ListView1", {0, 24, 373, 423}},
    {"ProgressBar1", {0, 459, 373, 16}},
};

// The horizontal splitter dragged 40 up: the folders pane grows, Search and Cancel keep their
// distance to its bottom edge, the memo shrinks and still overhangs its pane by 4.
const std::vector<TPlace> FoldersTaller = {
    {"Panel4", {0, 0, 305, 207}},   {"Memo1", {8, 24, 297, 187}},   {"Splitter1", {0, 207, 305, 6}},
    {"Panel1", {0, 213, 305, 271}}, {"Button5", {136, 8, 49, 17}},  {"ListBox1", {8, 32, 289, 201}},
    {"Button1", {8, 240, 75, 25}},  {"Button2", {88, 240, 75, 25}},
};

void ExpectLayout(const TPaneForm& Form, const std::vector<TPlace>& Expected,
                  const std::string& When) {
  for (const TPlace& P : Expected) {
    const TControl* C = Form.Find(P.Name);
    ASSERT_NE(C, nullptr) << P.Name;
    EXPECT_EQ(C->Bounds(), P.R) << P.Name << " " << When;
    // The widget shows what the control says.
    if (const THeadlessPeer* Peer = Headless::PeerOf(*C)) {
      EXPECT_EQ(Peer->Bounds, C->Bounds()) << P.Name << " peer " << When;
    }
  }
}

class LayoutTest : public ::testing::TestWithParam<TBuildOrder> {
 protected:
  THeadlessSession Session;
  TFormPtr<TPaneForm> Form = CreateForm<TPaneForm>(GetParam());
};

INSTANTIATE_TEST_SUITE_P(EveryBuildOrder, LayoutTest,
                         ::testing::Values(TBuildOrder::Listed, TBuildOrder::BottomFirst,
                                           TBuildOrder::AlignFirst, TBuildOrder::ChildrenFirst),
                         [](const auto& Info) { return std::string(ToString(Info.param)); });

TEST_P(LayoutTest, DesignRectanglesAfterCreation) {
  EXPECT_EQ(Form->ClientWidth(), 741);
  EXPECT_EQ(Form->ClientHeight(), 484);
  EXPECT_EQ(Form->Bounds(), (TRect{223, 190, 749, 511}));
  ExpectLayout(*Form, Design, "after creation");
}

TEST_P(LayoutTest, EnlargingAndShrinkingBack) {
  Headless::Resize(*Form, 1000, 700);
  ExpectLayout(*Form, Enlarged, "enlarged");
  EXPECT_EQ(Form->Bounds(), (TRect{223, 190, 1008, 727}));
  // The anchors keep distances, not sizes: back to the design size, back to the design.
  Headless::Resize(*Form, 741, 484);
  ExpectLayout(*Form, Design, "shrunk back");
}

TEST_P(LayoutTest, ProgramSetClientSizeLaysOutLikeAUserResize) {
  Form->SetClientSize(1000, 700);
  ExpectLayout(*Form, Enlarged, "client size set");
  EXPECT_EQ(Headless::PeerOf(*Form)->Bounds, Form->Bounds());
}

TEST_P(LayoutTest, TooSmallAWindowClampsSizesAndRecovers) {
  Headless::Resize(*Form, 100, 50);
  for (TControl* C : Form->All()) {
    EXPECT_GE(C->Width(), 0) << C->Name;
    EXPECT_GE(C->Height(), 0) << C->Name;
  }
  Headless::Resize(*Form, 741, 484);
  ExpectLayout(*Form, Design, "after a tiny window");
}

TEST_P(LayoutTest, MemoOverhangsItsPaneByFourWhateverTheSize) {
  for (const auto& [W, H] : std::vector<std::pair<int, int>>{{741, 484}, {900, 800}, {741, 300}}) {
    Headless::Resize(*Form, W, H);
    EXPECT_EQ(Form->Memo1->Top() + Form->Memo1->Height() - Form->Panel4->ClientHeight(), 4)
        << W << " x " << H;
    EXPECT_EQ(Form->Memo1->Left() + Form->Memo1->Width(), Form->Panel4->ClientWidth());
  }
}

TEST_P(LayoutTest, VerticalSplitterResizesTheLeftPanes) {
  EXPECT_EQ(Form->Splitter2->ResizedControl(), Form->Panel2);
  Headless::DragSplitter(*Form->Splitter2, 50);
  ExpectLayout(*Form, LeftWider, "after the drag");
  // The new width is kept when the window is resized.
  Headless::Resize(*Form, 1000, 700);
  EXPECT_EQ(Form->Panel2->Width(), 355);
  EXPECT_EQ(Form->Panel3->Width(), 1000 - 360);
}

TEST_P(LayoutTest, HorizontalSplitterResizesTheFoldersPane) {
  EXPECT_EQ(Form->Splitter1->ResizedControl(), Form->Panel1);
  Headless::DragSplitter(*Form->Splitter1, -40);
  ExpectLayout(*Form, FoldersTaller, "after the drag");
  Headless::Resize(*Form, 741, 600);
  EXPECT_EQ(Form->Panel1->Height(), 271);
  EXPECT_EQ(Form->Panel4->Height(), 600 - 271 - 6);
}

TEST_P(LayoutTest, SplittersStopAtMinSizeOnBothSides) {
  struct TCase {
    const char* What;
    TSplitter* TPaneForm::*Splitter;
    int Delta;
    TPanel* TPaneForm::*Resized;
    bool Horizontal;
    int Expected;
  };
  const TCase Cases[] = {
      {"left pane narrowed", &TPaneForm::Splitter2, -1000, &TPaneForm::Panel2, true, 30},
      {"left pane widened", &TPaneForm::Splitter2, 2000, &TPaneForm::Panel2, true, 741 - 5 - 30},
      {"folders pane lowered", &TPaneForm::Splitter1, 1000, &TPaneForm::Panel1, false, 30},
      {"folders pane raised", &TPaneForm::Splitter1, -1000, &TPaneForm::Panel1, false,
       484 - 6 - 30},
  };
  for (const TCase& Case : Cases) {
    auto Fresh = CreateForm<TPaneForm>(GetParam());
    Headless::DragSplitter(*(Fresh.get()->*Case.Splitter), Case.Delta);
    const TPanel* P = Fresh.get()->*Case.Resized;
    EXPECT_EQ(Case.Horizontal ? P->Width() : P->Height(), Case.Expected) << Case.What;
  }
}

TEST_P(LayoutTest, AMovedSplitterSaysSo) {
  int Moves = 0;
  Form->Splitter1->OnMoved = [&](TComponent& Sender) {
    EXPECT_EQ(&Sender, Form->Splitter1);
    ++Moves;
  };
  Headless::DragSplitter(*Form->Splitter1, -40);
  EXPECT_EQ(Moves, 1);
  Headless::DragSplitter(*Form->Splitter1, 5000);  // to MinSize
  EXPECT_EQ(Moves, 2);
  Headless::DragSplitter(*Form->Splitter1, 10);  // held at MinSize: nothing moved
  EXPECT_EQ(Moves, 2);
}

TEST_P(LayoutTest, TheWindowKeepsItsMinimumClientSize) {
  THeadlessPeer& Window = *Headless::PeerOf(*Form);
  // Set on a smaller window, the limit enlarges it; the native window is told of both.
  Headless::Resize(*Form, 600, 400);
  Form->SetMinClientSize(650, 300);
  EXPECT_EQ(Form->ClientWidth(), 650);
  EXPECT_EQ(Form->ClientHeight(), 400);
  EXPECT_EQ(Window.MinClientWidth, 650);
  EXPECT_EQ(Window.MinClientHeight, 300);
  EXPECT_EQ(Window.Bounds, Form->Bounds());
  EXPECT_EQ(Form->ListView1->Width(), 650 - 310 - 8);

  // Neither the program nor a platform that lets the window get smaller goes below it.
  Form->SetClientSize(100, 100);
  EXPECT_EQ(Form->ClientWidth(), 650);
  EXPECT_EQ(Form->ClientHeight(), 300);
  Form->NativeResize(640, 250);
  EXPECT_EQ(Form->ClientWidth(), 650);
  EXPECT_EQ(Form->ClientHeight(), 300);
  Headless::Resize(*Form, 900, 700);  // above it, sizes are free
  EXPECT_EQ(Form->ClientWidth(), 900);

  Form->SetMinClientSize(0, 0);
  Headless::Resize(*Form, 100, 50);
  EXPECT_EQ(Form->ClientWidth(), 100);
  EXPECT_EQ(Window.MinClientWidth, 0);
}

// The layer tracks a drag from the pointer positions a peer reports: the bar follows the
// pointer's offset from where the button went down, stops at MinSize, and picks up again where
// the pointer is when it comes back (no drift from the steps that were held back).
TEST_P(LayoutTest, SplitterDragFollowsThePointerFromThePress) {
  TSplitter& Bar = *Form->Splitter2;
  EXPECT_TRUE(Bar.Vertical());
  EXPECT_FALSE(Form->Splitter1->Vertical());
  Bar.NativeDragStart(1000, 300);
  EXPECT_TRUE(Bar.Dragging());
  Bar.NativeDragMove(1040, 330);  // sideways only
  EXPECT_EQ(Form->Panel2->Width(), 345);
  Bar.NativeDragMove(0, 300);  // far past MinSize
  EXPECT_EQ(Form->Panel2->Width(), 30);
  Bar.NativeDragMove(990, 300);  // back: 10 left of the press
  EXPECT_EQ(Form->Panel2->Width(), 295);
  Bar.NativeDragEnd();
  Bar.NativeDragMove(1100, 300);  // no button: nothing moves
  EXPECT_EQ(Form->Panel2->Width(), 295);
}

TEST_P(LayoutTest, HiddenAlignedControlsLeaveTheirPlace) {
  Form->Panel1->SetVisible(false);
  EXPECT_EQ(Form->Splitter1->Bounds(), (TRect{0, 478, 305, 6}));
  EXPECT_EQ(Form->Panel4->Height(), 478);
  Form->Panel1->SetVisible(true);
  ExpectLayout(*Form, Design, "shown again");
}

TEST_P(LayoutTest, TabOrderRunsDepthFirstThroughTheContainers) {
  std::vector<std::string> Names;
  for (TControl* C : Form->TabOrderList())
    Names.push_back(C->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"ListView1", "Memo1", "Button1", "Button2", "Button5",
                                             "Button4", "Button3", "ListBox1"}));
}

TEST_P(LayoutTest, TabAndShiftTabWalkTheOrderAndWrap) {
  const std::vector<std::string> Expected = {"ListView1", "Memo1",   "Button1", "Button2",
                                             "Button5",   "Button4", "Button3", "ListBox1"};
  for (size_t Round = 0; Round < 2 * Expected.size(); ++Round) {
    Headless::PressTab(*Form);
    ASSERT_NE(Form->ActiveControl(), nullptr);
    EXPECT_EQ(Form->ActiveControl()->Name, Expected[Round % Expected.size()]) << Round;
    EXPECT_TRUE(Form->ActiveControl()->Focused());
  }
  // Now on ListBox1: backwards to Button3, and from the first control back to the last.
  Headless::PressTab(*Form, false);
  EXPECT_EQ(Form->ActiveControl()->Name, "Button3");
  Form->ListView1->SetFocus();
  Headless::PressTab(*Form, false);
  EXPECT_EQ(Form->ActiveControl()->Name, "ListBox1");
}

TEST_P(LayoutTest, DisabledAndHiddenControlsAreSkipped) {
  Form->Button1->SetEnabled(false);
  Form->Panel4->SetVisible(false);  // takes Memo1 with it
  std::vector<std::string> Names;
  for (TControl* C : Form->TabOrderList())
    Names.push_back(C->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"ListView1", "Button2", "Button5", "Button4",
                                             "Button3", "ListBox1"}));
  Form->Button1->SetFocus();
  EXPECT_FALSE(Form->Button1->Focused());
  Form->Memo1->SetFocus();
  EXPECT_FALSE(Form->Memo1->Focused());
}

TEST(Labels, DesignCaptionsMeasureTheirDesignWidths) {
  const struct {
    const char* Text;
    int Width;
  } Cases[] = {{"Files to Find", 56}, {"Search Folders:", 74}, {"Search Results", 72}, {"", 0}};
  for (const auto& Case : Cases)
    EXPECT_EQ(TextWidth(TFont{}, Case.Text), Case.Width) << Case.Text;
  // A larger font scales the estimate.
  TFont Large;
  Large.Height = 22;
  EXPECT_EQ(TextWidth(Large, "Search Results"), 144);
}

TEST(Labels, AutoSizeWidthFollowsTheCaption) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  TLabel& Status = *Form->Label1;
  const std::string Running = "Searching... 1234 file(s) found";
  Status.SetCaption(Running);
  EXPECT_EQ(Status.Width(), TextWidth(Form->Font, Running));
  EXPECT_GT(Status.Width(), 72);
  EXPECT_EQ(Status.Left(), 8);
  EXPECT_EQ(Headless::PeerOf(Status)->Bounds, Status.Bounds());
  EXPECT_EQ(Headless::PeerOf(Status)->Caption, Running);

  Status.AutoSize = false;
  Status.SetCaption("Search Results");
  EXPECT_EQ(Status.Width(), TextWidth(Form->Font, Running));
}

TEST(Labels, ABackendMeasurementWins) {
  THeadlessSession Session;
  Session.Backend.Measure = [](const TFont&, const std::string& Text) {
    return static_cast<int>(Text.size()) * 10;
  };
  auto Form = CreateForm<TPaneForm>();
  EXPECT_EQ(Form->Label1->Width(), 140);  // "Search Results"
  EXPECT_EQ(Form->Label3->Width(), 130);  // "Files to Find"
}

TEST(Anchors, ChangedAnchorsTakeTheirDistancesFromTheCurrentBounds) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  // Button1 anchored left and bottom; anchor it to the right instead.
  Form->Button1->SetAnchors(akTop | akRight);
  Headless::DragSplitter(*Form->Splitter2, 20);
  EXPECT_EQ(Form->Button1->Bounds(), (TRect{28, 200, 75, 25}));
  // Bounds the program sets after loading are the new reference.
  Form->Button2->SetBounds(100, 190, 75, 25);
  Headless::DragSplitter(*Form->Splitter1, -10);
  EXPECT_EQ(Form->Button2->Bounds(), (TRect{100, 200, 75, 25}));
}

TEST(Anchors, ControlsAddedAfterCreationGetPeersAndLayout) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  auto* Extra = Form->Panel3->Add<TButton>();
  Extra->Name = "Extra";
  Extra->SetBounds(300, 450, 100, 20);
  Extra->SetAnchors(akRight | akBottom);
  ASSERT_NE(Headless::PeerOf(*Extra), nullptr);
  Headless::Resize(*Form, 841, 584);
  EXPECT_EQ(Extra->Bounds(), (TRect{400, 550, 100, 20}));
  EXPECT_EQ(Headless::PeerOf(*Extra)->Bounds, Extra->Bounds());
}

}  // namespace
