// Form lifecycle, peers, and the simple controls, driven through the headless backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/PaneForm.h"
#include "gui/headless/HeadlessBackend.h"

namespace {

// Records its create and destroy events, and what it could see when they ran.
class TLifecycleForm : public TPaneForm {
 public:
  // Both handlers are installed before CreateForm runs the create step. OnCreate logs whether the
  // sender is this form and whether ListView1 already has a peer. OnDestroy logs the memo's text
  // at that moment, which shows the controls still exist.
  explicit TLifecycleForm(std::vector<std::string>& Log) : FLog(Log) {
    OnCreate = [this](TComponent& Sender) {
      FLog.push_back(std::string("create ") + (&Sender == this ? "self" : "other") +
                     (Headless::PeerOf(*ListView1) ? " with peers" : " without peers"));
    };
    // Reads Memo1 when destroy runs. When no text was typed, the entry is "destroy, memo says "
    // with nothing after it.
    OnDestroy = [this](TComponent&) { FLog.push_back("destroy, memo says " + Memo1->Text()); };
  }
  // Logs last, so a final "deleted" after the destroy entry shows the deleter ran DoDestroy before
  // deleting.
  ~TLifecycleForm() override { FLog.push_back("deleted"); }

 private:
  // A reference into the test's vector. Each test declares Log before the form, so the vector
  // outlives every handler call.
  std::vector<std::string>& FLog;
};

TEST(Form, CreateAndDestroyRunOnceEachWhileTheControlsExist) {
  THeadlessSession Session;
  std::vector<std::string> Log;
  {
    // The expected log starts with "create self with peers", so CreateForm has already run
    // OnCreate once, after the session's backend made the peers.
    auto Form = CreateForm<TLifecycleForm>(Log);
    Headless::TypeText(*Form->Memo1, "readme.txt");
    // This second DoCreate adds no entry: the expected log holds one create line.
    Form->DoCreate();  // once only
    Form->DoDestroy();
    // Neither this repeated call nor the deleter at the end of the block adds a second destroy
    // line.
    Form->DoDestroy();
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"create self with peers",
                                           "destroy, memo says readme.txt", "deleted"}));
}

TEST(Form, TheDeleterRunsDestroyBeforeDeleting) {
  THeadlessSession Session;
  std::vector<std::string> Log;
  // No explicit DoDestroy here; reset alone still yields destroy before deleted, with empty memo
  // text.
  CreateForm<TLifecycleForm>(Log).reset();
  EXPECT_EQ(Log,
            (std::vector<std::string>{"create self with peers", "destroy, memo says ", "deleted"}));
}

TEST(Form, CloseIsAlwaysAllowedAndReachesTheWindow) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  Form->Show();
  THeadlessPeer& Peer = *Headless::PeerOf(*Form);
  EXPECT_TRUE(Peer.Showing);
  // An enabled timer stands for a running search; Closed() must still become true.
  Form->Timer1->SetEnabled(true);  // a search running: closing is still allowed
  // Closes through the peer as the user would; the peer records CloseRequested and stops showing.
  Headless::CloseWindow(*Form);
  EXPECT_TRUE(Form->Closed());
  EXPECT_TRUE(Peer.CloseRequested);
  EXPECT_FALSE(Peer.Showing);
}

// The run loop ends on OnClosed: once per form, whether the program or the user closed it.
TEST(Form, OnClosedComesOnceFromTheProgramOrTheUser) {
  THeadlessSession Session;
  // Runs the same sequence twice, first closed by the program, then by the native window.
  for (const bool ByUser : {false, true}) {
    auto Form = CreateForm<TPaneForm>();
    int Closed = 0;
    Form->OnClosed = [&Closed] { ++Closed; };
    if (ByUser)
      Form->NativeClosed();
    else
      Form->Close();
    // After the first close, neither a later Close nor a NativeClosed fires OnClosed again, so
    // Closed stays 1.
    Form->Close();
    Form->NativeClosed();
    EXPECT_EQ(Closed, 1) << (ByUser ? "by the user" : "by the program");
    EXPECT_TRUE(Form->Closed());
    // CloseRequested is set only when the program closed first; after a native close, the later
    // Close sends no request either.
    EXPECT_EQ(Headless::PeerOf(*Form)->CloseRequested, !ByUser);
  }
}

TEST(Form, EveryControlAndTimerGetsAPeerThatShowsItsState) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  // Every control from All() needs a peer that points back at it, with equal bounds and caption.
  for (TControl* C : Form->All()) {
    const THeadlessPeer* Peer = Headless::PeerOf(*C);
    ASSERT_NE(Peer, nullptr) << C->Name;
    EXPECT_EQ(&Peer->Control(), C);
    EXPECT_EQ(Peer->Bounds, C->Bounds()) << C->Name;
    EXPECT_EQ(Peer->Caption, C->Caption()) << C->Name;
  }
  EXPECT_EQ(Headless::PeerOf(*Form->ListView1)->Columns,
            (std::vector<std::string>{"Name", "Location", "Size", "Type"}));
  // Timer1 gets a timer peer of its own; it starts disabled with an interval of 250.
  const THeadlessTimerPeer* Timer = Headless::PeerOf(*Form->Timer1);
  ASSERT_NE(Timer, nullptr);
  EXPECT_FALSE(Timer->Enabled);
  EXPECT_EQ(Timer->Interval, 250);

  // Each setter must reach the peer at once, with no separate refresh.
  Form->Button1->SetEnabled(false);
  Form->Button2->SetVisible(false);
  Form->Button5->SetCaption("Add...");
  Form->Memo1->SetAccessibleName("Files to Find");
  EXPECT_FALSE(Headless::PeerOf(*Form->Button1)->Enabled);
  EXPECT_FALSE(Headless::PeerOf(*Form->Button2)->Visible);
  EXPECT_EQ(Headless::PeerOf(*Form->Button5)->Caption, "Add...");
  EXPECT_EQ(Headless::PeerOf(*Form->Memo1)->AccessibleName, "Files to Find");
  // One SetFocus counts as one focus request at the peer.
  Form->Memo1->SetFocus();
  EXPECT_EQ(Headless::PeerOf(*Form->Memo1)->FocusRequests, 1);
}

// No session: the backend is cleared by hand and put back at the end. Without peers, layout still
// runs; at 1000 x 700, ListView1 gets the same rectangle as in the enlarged layout of Layout_test.
TEST(Form, WithoutABackendFormsWorkWithoutPeers) {
  TBackend* Before = CurrentBackend();
  SetBackend(nullptr);
  {
    auto Form = CreateForm<TPaneForm>();
    EXPECT_EQ(Form->Peer(), nullptr);
    EXPECT_EQ(Form->ListView1->Peer(), nullptr);
    Form->NativeResize(1000, 700);
    EXPECT_EQ(Form->ListView1->Bounds(), (TRect{0, 24, 682, 639}));
  }
  SetBackend(Before);
}

// Sessions nest: each installs its own backend and, when it ends, restores the one it found.
TEST(Form, ASessionPutsBackThePreviousBackend) {
  THeadlessSession Outer;
  {
    THeadlessSession Inner;
    EXPECT_EQ(CurrentBackend(), &Inner.Backend);
  }
  EXPECT_EQ(CurrentBackend(), &Outer.Backend);
}

// ---------------------------------------------------------------------------------------------
// Buttons, memo, keys

TEST(Buttons, ClicksReachTheHandlerOnlyWhenTheUserCanReachTheButton) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  std::vector<std::string> Clicks;
  for (TButton* B : {Form->Button1, Form->Button2, Form->Button5})
    B->OnClick = [&Clicks](TComponent& Sender) { Clicks.push_back(Sender.Name); };
  // Click returns whether the click reached the button; a click that does also focuses it.
  EXPECT_TRUE(Headless::Click(*Form->Button1));
  EXPECT_TRUE(Form->Button1->Focused());
  Form->Button2->SetEnabled(false);
  EXPECT_FALSE(Headless::Click(*Form->Button2));
  // Button5's own Visible is unchanged, yet the user can no longer reach it.
  Form->Panel1->SetVisible(false);  // hides Button5 with its pane
  EXPECT_FALSE(Headless::Click(*Form->Button5));
  // A click from the program skips the reachability check, so Button5 is logged; disabled Button2
  // never is.
  Form->Button5->Click();  // the program may still click it
  EXPECT_EQ(Clicks, (std::vector<std::string>{"Button1", "Button5"}));
}

TEST(Memo, TypedTextIsTheMemosText) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  // CRLF, quotes and commas must come back unchanged: the memo neither splits nor trims.
  const std::string Text = "readme.txt\r\n\"a,b\".doc, notes";
  ASSERT_TRUE(Headless::TypeText(*Form->Memo1, Text));
  EXPECT_EQ(Form->Memo1->Text(), Text);
  EXPECT_EQ(Headless::PeerOf(*Form->Memo1)->Caption, Text);
  EXPECT_TRUE(Form->Memo1->Focused());
  Form->Memo1->SetText("");
  EXPECT_EQ(Headless::PeerOf(*Form->Memo1)->Caption, "");
}

TEST(Keys, KeysGoToTheFocusedControlOnly) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  std::vector<uint16_t> Keys;
  // Only key releases are hooked, so the log shows which releases reach the list view.
  Form->ListView1->OnKeyUp = [&](TComponent&, uint16_t& Key, TShiftState) { Keys.push_back(Key); };
  Headless::PressKey(*Form, vkDelete);  // nothing focused
  Form->Memo1->SetFocus();
  Headless::PressKey(*Form, vkDelete);  // the memo has no key handler
  Form->ListBox1->SetFocus();
  // ListBox1 is last in the tab order, so Tab wraps to ListView1. Focus moves on the key going
  // down, so Tab's release reaches the list, logging vkTab.
  Headless::PressTab(*Form);  // wraps to the list view, which gets the Tab's release
  // Shift held does not stop Delete from reaching the handler.
  Headless::PressKey(*Form, vkDelete, ssShift);
  EXPECT_EQ(Keys, (std::vector<uint16_t>{vkTab, vkDelete}));
}

// A key going down reaches the form first (with KeyPreview), then the focused control; whoever
// sets the key to 0 keeps it from the rest and from the native widget.
TEST(Keys, TheFormPreviewsKeysGoingDownAndAHandlerCanKeepThem) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  std::vector<std::string> Log;
  Form->OnKeyDown = [&](TComponent& Sender, uint16_t& Key, TShiftState) {
    // Logs "form" when the preview runs with the form as sender.
    Log.push_back((&Sender == Form.get() ? "form " : "other ") + std::to_string(Key));
    if (Key == vkEscape) Key = 0;
  };
  Form->ListView1->OnKeyDown = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    Log.push_back("list " + std::to_string(Key));
    // Compares with ssCtrl exactly, so Ctrl with another modifier is not kept.
    if (Key == 'C' && Shift == ssCtrl) Key = 0;
  };
  int Clicks = 0;
  Form->Button1->OnClick = [&](TComponent&) { ++Clicks; };

  Form->ListView1->SetFocus();
  // PressKey returns true when a handler set the key to 0, keeping it from the native widget.
  EXPECT_TRUE(Headless::PressKey(*Form, 'C', ssCtrl));  // kept by the list's handler
  // KeyPreview is off, so the form's handler is not called; the list logs 27 and passes it on.
  EXPECT_FALSE(Headless::PressKey(*Form, vkEscape));    // no preview: the list's, not kept
  Form->KeyPreview = true;
  // The form logs 27 and zeroes it. On the next Ctrl+C, the form logs 67 and passes it, then the
  // list keeps it.
  EXPECT_TRUE(Headless::PressKey(*Form, vkEscape));  // kept by the form: the list never sees it
  EXPECT_TRUE(Headless::PressKey(*Form, 'C', ssCtrl));
  // 67 is 'C'; the sequence is the three presses traced above, in order.
  EXPECT_EQ(Log, (std::vector<std::string>{"list 67", "list 27", "form 27", "form 67", "list 67"}));

  // Enter clicks a focused button (not with Ctrl or Alt held); the form saw it first.
  Log.clear();
  Form->Button1->SetFocus();
  // Enter clicks the focused button and counts as kept, after the form previewed it (13).
  EXPECT_TRUE(Headless::PressKey(*Form, vkReturn));
  // With Alt held, Enter is previewed but neither clicks nor is kept.
  EXPECT_FALSE(Headless::PressKey(*Form, vkReturn, ssAlt));
  // Space is left to the native widget, so it is not kept, and this path gives no click.
  EXPECT_FALSE(Headless::PressKey(*Form, vkSpace));  // the native button's own key
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"form 13", "form 13", "form 32"}));
  // A key the form keeps never reaches the button.
  Form->OnKeyDown = [](TComponent&, uint16_t& Key, TShiftState) { Key = 0; };
  // The form zeroes every key, so Enter is kept but never clicks: Clicks stays 1.
  EXPECT_TRUE(Headless::PressKey(*Form, vkReturn));
  EXPECT_EQ(Clicks, 1);
}

// ---------------------------------------------------------------------------------------------
// List box

class TDropForm : public TPaneForm {
 public:
  // Set in the constructor, so the peer made for ListBox1 reports AcceptsDrops.
  TDropForm() { ListBox1->AcceptFiles = true; }
};

TEST(ListBox, DroppedFilesReachTheHandlerOnlyWhenItAcceptsThem) {
  THeadlessSession Session;
  std::vector<TStringList> Drops;
  auto Record = [&](TComponent&, const TStringList& Paths) { Drops.push_back(Paths); };

  auto Refusing = CreateForm<TPaneForm>();
  Refusing->ListBox1->OnDropFiles = Record;
  // DropFiles returns false while the list box does not accept files.
  EXPECT_FALSE(Headless::DropFiles(*Refusing->ListBox1, {"/a"}));
  // A native report is ignored too while AcceptFiles is off.
  Refusing->ListBox1->NativeDropFiles({"/a"});  // a peer that reports one anyway
  EXPECT_TRUE(Drops.empty());

  auto Accepting = CreateForm<TDropForm>();
  Accepting->ListBox1->OnDropFiles = Record;
  EXPECT_TRUE(Headless::PeerOf(*Accepting->ListBox1)->AcceptsDrops);
  EXPECT_TRUE(Headless::DropFiles(*Accepting->ListBox1, {"/b", "/a b", "/b"}));
  // An empty drop is accepted but calls no handler, so Drops holds one list, duplicates and spaces
  // kept in order.
  EXPECT_TRUE(Headless::DropFiles(*Accepting->ListBox1, {}));  // nothing to report
  EXPECT_EQ(Drops, (std::vector<TStringList>{{"/b", "/a b", "/b"}}));
}

TEST(ListBox, EntriesAndTheSelectedIndex) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  TListBox& List = *Form->ListBox1;
  THeadlessPeer& Peer = *Headless::PeerOf(List);
  for (const char* Path : {"/a", "/b", "/c", "/b"})
    List.AddItem(Path);
  EXPECT_EQ(Peer.Items, (TStringList{"/a", "/b", "/c", "/b"}));
  // -1 means nothing selected.
  EXPECT_EQ(List.ItemIndex(), -1);

  struct TStep {
    const char* What;
    void (*Do)(TListBox&);
    int ExpectedIndex;
    TStringList ExpectedItems;
  };
  // Trace: selecting 2 picks /c. Deleting 0 moves it to 1; deleting 2 and an out-of-range 5 leave
  // it at 1. Selecting 7 clears it to -1. Deleting the selected entry also gives -1, and clearing
  // an empty list is allowed.
  const TStep Steps[] = {
      {"select 2", [](TListBox& L) { L.SetItemIndex(2); }, 2, {"/a", "/b", "/c", "/b"}},
      {"delete before it", [](TListBox& L) { L.DeleteItem(0); }, 1, {"/b", "/c", "/b"}},
      {"delete after it", [](TListBox& L) { L.DeleteItem(2); }, 1, {"/b", "/c"}},
      {"delete out of range", [](TListBox& L) { L.DeleteItem(5); }, 1, {"/b", "/c"}},
      {"select beyond the end", [](TListBox& L) { L.SetItemIndex(7); }, -1, {"/b", "/c"}},
      {"the user selects 0", [](TListBox& L) { Headless::SelectItem(L, 0); }, 0, {"/b", "/c"}},
      {"delete it", [](TListBox& L) { L.DeleteItem(0); }, -1, {"/c"}},
      {"clear", [](TListBox& L) { L.ClearItems(); }, -1, {}},
      {"clear again", [](TListBox& L) { L.ClearItems(); }, -1, {}},
  };
  for (const TStep& Step : Steps) {
    Step.Do(List);
    EXPECT_EQ(List.ItemIndex(), Step.ExpectedIndex) << Step.What;
    EXPECT_EQ(List.Items(), Step.ExpectedItems) << Step.What;
    EXPECT_EQ(Peer.Items, Step.ExpectedItems) << Step.What;
    EXPECT_EQ(Peer.ItemIndex, Step.ExpectedIndex) << Step.What;
  }
  // The peer's Errors must stay empty even after the out-of-range steps.
  EXPECT_EQ(Peer.Errors, std::vector<std::string>{});
}

TEST(ListBox, AnUpdateShowsItsChangesAtTheEnd) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  TListBox& List = *Form->ListBox1;
  THeadlessPeer& Peer = *Headless::PeerOf(List);
  for (const char* Path : {"/a", "/b", "/c"})
    List.AddItem(Path);
  List.SetItemIndex(2);
  // Removing the selected entries from the last to the first, as the Remove command does.
  List.BeginUpdate();
  List.BeginUpdate();
  // Deleting from the last index down keeps the lower indices valid while entries go.
  for (int I = List.Count() - 1; I >= 0; --I)
    if (List.Selected(I)) List.DeleteItem(I);
  List.EndUpdate();
  // The inner EndUpdate leaves the peer still showing three entries.
  EXPECT_EQ(Peer.Items.size(), 3u);  // still inside the outer update
  List.EndUpdate();
  EXPECT_EQ(Peer.Items, (TStringList{"/a", "/b"}));
  // The selected /c was removed, so the peer shows no selection.
  EXPECT_EQ(Peer.ItemIndex, -1);
  List.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(Peer.Errors, std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Progress bar, timer

TEST(ProgressBar, PositionStaysInTheRange) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  TProgressBar& Bar = *Form->ProgressBar1;
  const struct {
    int Set, Expected;
  } Cases[] = {{0, 0}, {62, 62}, {1000, 1000}, {1001, 1000}, {-5, 0}, {188, 188}};
  for (const auto& Case : Cases) {
    Bar.SetPosition(Case.Set);
    EXPECT_EQ(Bar.Position(), Case.Expected) << Case.Set;
    EXPECT_EQ(Headless::PeerOf(Bar)->Position, Case.Expected) << Case.Set;
  }
  // Position 188 lies above the new maximum, so it drops to 100.
  Bar.SetRange(0, 100);  // the position follows the smaller range
  EXPECT_EQ(Bar.Position(), 100);
  // With Min above Max, Max is raised to Min; the range becomes 50..50 and the position rises to
  // 50.
  Bar.SetRange(50, 10);  // an inverted range is empty
  EXPECT_EQ(Bar.Min(), 50);
  EXPECT_EQ(Bar.Max(), 50);
  EXPECT_EQ(Bar.Position(), 50);
  EXPECT_EQ(Headless::PeerOf(Bar)->Max, 50);
}

TEST(Timer, OnlyEnabledTimersFire) {
  THeadlessSession Session;
  auto Form = CreateForm<TPaneForm>();
  TTimer& Timer = *Form->Timer1;
  int Ticks = 0;
  Timer.OnTimer = [&](TComponent& Sender) {
    EXPECT_EQ(&Sender, &Timer);
    // Disabling inside the handler on the third tick is what ends the firing loop below.
    if (++Ticks == 3) Timer.SetEnabled(false);  // the tick that ends a search
  };
  // FireTimers returns how many timers fired: none while disabled. A native tick on a disabled
  // timer calls no handler either.
  EXPECT_EQ(Headless::FireTimers(*Form), 0);
  Timer.NativeTimer();
  EXPECT_EQ(Ticks, 0);

  Timer.SetEnabled(true);
  EXPECT_TRUE(Headless::PeerOf(Timer)->Enabled);
  EXPECT_EQ(Headless::EnabledTimers(*Form), std::vector<TTimer*>{&Timer});
  while (Headless::FireTimers(*Form) > 0) {
  }
  EXPECT_EQ(Ticks, 3);
  EXPECT_FALSE(Headless::PeerOf(Timer)->Enabled);
  EXPECT_TRUE(Headless::EnabledTimers(*Form).empty());
}

TEST(Timer, DefaultsAndTimersAddedLater) {
  THeadlessSession Session;
  // A timer added to a plain TForm starts enabled, with interval 1000, owned by the form and with
  // a peer.
  auto Form = CreateForm<TForm>();
  TTimer* Timer = Form->AddTimer();
  EXPECT_TRUE(Timer->Enabled());
  EXPECT_EQ(Timer->Interval(), 1000);
  EXPECT_EQ(Timer->Owner(), Form.get());
  ASSERT_NE(Headless::PeerOf(*Timer), nullptr);
  // A negative interval clamps to 0, on the peer as well.
  Timer->SetInterval(-3);
  EXPECT_EQ(Timer->Interval(), 0);
  EXPECT_EQ(Headless::PeerOf(*Timer)->Interval, 0);
}

}  // namespace
