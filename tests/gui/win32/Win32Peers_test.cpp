// What is particular to the Win32 peers: the native classes and styles, the scaling to the
// screen's dpi, closing, the timer, and a drag out of the list view onto a drop target in the
// same process (OLE drag and drop, as the program does it).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "conformance/TestForm.h"
#include "gui/Application.h"
#include "gui/Clipboard.h"
#include "shell/PlatformShell.h"
#include "shell/winShellActions.h"
#include "win32/Win32Driver.h"

namespace {

TWin32Driver& Win() {
  return static_cast<TWin32Driver&>(Driver());
}

std::wstring ClassOf(HWND Window) {
  wchar_t Name[64] = {};
  GetClassNameW(Window, Name, 64);
  return Name;
}

LONG_PTR StyleOf(HWND Window) {
  return GetWindowLongPtrW(Window, GWL_STYLE);
}

class Win32Peers : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = CreateForm<TTestForm>();
    ASSERT_TRUE(Win().ShowAndWait(*Form));
  }
  void TearDown() override {
    Form.reset();
    Win().Settle();
  }
  TFormPtr<TTestForm> Form;
};

TEST_F(Win32Peers, EachControlIsItsNativeControl) {
  struct TCase {
    TControl* Control;
    const wchar_t* Class;
    LONG_PTR Style;
  };
  const TCase Cases[] = {
      {Form->NamesLabel, L"Static", SS_NOPREFIX},
      {Form->Search, L"Button", WS_TABSTOP},
      {Form->Memo, L"Edit", ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP},
      {Form->ListBox, L"ListBox", LBS_NOTIFY | WS_TABSTOP},
      {Form->Progress, L"msctls_progress32", PBS_SMOOTH},
      {Form->List, L"SysListView32", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP},
  };
  for (const TCase& Case : Cases) {
    HWND Window = Win32HandleOf(*Case.Control);
    ASSERT_NE(Window, nullptr) << Case.Control->Name;
    EXPECT_EQ(_wcsicmp(ClassOf(Window).c_str(), Case.Class), 0) << Case.Control->Name;
    EXPECT_EQ(StyleOf(Window) & Case.Style, Case.Style) << Case.Control->Name;
    // Ids 1 and 2 would act as OK and Cancel.
    EXPECT_GE(GetDlgCtrlID(Window), 100) << Case.Control->Name;
  }
  EXPECT_FALSE(StyleOf(Win32HandleOf(*Form->List)) & LVS_SINGLESEL);
  const LRESULT Extended =
      SendMessageW(Win32HandleOf(*Form->List), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_TRUE(Extended & LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(Extended & LVS_EX_LABELTIP);  // CellTips: cut-off labels unfold in a tooltip
  EXPECT_TRUE(GetWindowLongPtrW(Win32HandleOf(*Form->ListBox), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->List), LVM_GETVIEW, 0, 0), LV_VIEW_DETAILS);
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->Progress), PBM_GETRANGE, FALSE, 0), 1000);
  wchar_t Caption[64] = {};
  GetWindowTextW(Win32HandleOf(*Form), Caption, 64);
  EXPECT_STREQ(Caption, L"Backend test");
}

// The prefix's LogPixels is the screen's resolution: the tests run at 96 and at 144 dpi.
TEST(Win32Dpi, TheLayoutIsScaledToTheScreen) {
  const char* Wanted = std::getenv("SF_DPI");
  const int Dpi = Wanted ? std::atoi(Wanted) : 96;
  auto Form = CreateForm<TTestForm>();
  ASSERT_TRUE(Win().ShowAndWait(*Form));
  TWin32Backend* Backend = Win32BackendOf(*Form);
  ASSERT_NE(Backend, nullptr);
  EXPECT_EQ(Backend->Dpi(), Dpi);

  RECT Client{};
  GetClientRect(Win32HandleOf(*Form), &Client);
  EXPECT_EQ(Client.right, MulDiv(500, Dpi, 96));
  EXPECT_EQ(Client.bottom, MulDiv(300, Dpi, 96));
  RECT List{};
  GetWindowRect(Win32HandleOf(*Form->List), &List);
  // Edges are scaled in the parent's client area: the list starts at its left edge.
  EXPECT_EQ(List.right - List.left, MulDiv(295, Dpi, 96));
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->List), LVM_GETCOLUMNWIDTH, 0, 0),
            MulDiv(100, Dpi, 96));
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->ListBox), LB_GETITEMHEIGHT, 0, 0),
            MulDiv(Form->ListBox->ItemHeight, Dpi, 96));

  // The font's character height follows: 11 design units.
  HWND Label = Win32HandleOf(*Form->NamesLabel);
  auto Font = reinterpret_cast<HFONT>(SendMessageW(Label, WM_GETFONT, 0, 0));
  LOGFONTW Face{};
  ASSERT_TRUE(GetObjectW(Font, sizeof Face, &Face));
  EXPECT_EQ(-Face.lfHeight, MulDiv(11, Dpi, 96));

  // A label is as wide as its text in that font, never cut.
  HDC Dc = GetDC(Label);
  HGDIOBJ Old = SelectObject(Dc, Font);
  SIZE Text{};
  GetTextExtentPoint32W(Dc, L"Files to Find", 13, &Text);
  SelectObject(Dc, Old);
  ReleaseDC(Label, Dc);
  RECT LabelRect{};
  GetClientRect(Label, &LabelRect);
  EXPECT_GE(LabelRect.right, Text.cx);
}

// Files dropped from the shell arrive as WM_DROPFILES with an HDROP: a DROPFILES header and the
// wide paths, each ended by a NUL and the list by a second one.
TEST_F(Win32Peers, FilesDroppedFromTheShellReachTheListBox) {
  std::vector<TStringList> Drops;
  Form->ListBox->OnDropFiles = [&](TComponent&, const TStringList& Paths) {
    Drops.push_back(Paths);
  };
  std::u16string Files = u"C:\\data";
  Files += u'\0';
  Files += u"C:\\Donn\u00e9es\\docs";
  Files += u'\0';
  HGLOBAL Block =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + (Files.size() + 1) * 2);
  ASSERT_NE(Block, nullptr);
  auto* Header = static_cast<DROPFILES*>(GlobalLock(Block));
  Header->pFiles = sizeof(DROPFILES);
  Header->fWide = TRUE;
  std::copy(Files.begin(), Files.end(), reinterpret_cast<char16_t*>(Header + 1));
  GlobalUnlock(Block);
  // The list box frees the block (DragFinish), as a drop's receiver does.
  SendMessageW(Win32HandleOf(*Form->ListBox), WM_DROPFILES, reinterpret_cast<WPARAM>(Block), 0);
  EXPECT_EQ(Drops,
            (std::vector<TStringList>{{"C:\\data", WideToNarrow(u"C:\\Donn\u00e9es\\docs")}}));
}

// The limit is on the client area; the window's frame comes on top of it.
TEST_F(Win32Peers, TheWindowDoesNotTrackSmallerThanTheFormsMinimum) {
  HWND Window = Win32HandleOf(*Form);
  MINMAXINFO Before{};
  SendMessageW(Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Before));
  Form->SetMinClientSize(420, 260);
  MINMAXINFO Info{};
  SendMessageW(Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
  RECT Outer{}, Inner{};
  GetWindowRect(Window, &Outer);
  GetClientRect(Window, &Inner);
  EXPECT_EQ(Info.ptMinTrackSize.x, Px(420) + (Outer.right - Outer.left) - Inner.right);
  EXPECT_EQ(Info.ptMinTrackSize.y, Px(260) + (Outer.bottom - Outer.top) - Inner.bottom);
  EXPECT_LT(Before.ptMinTrackSize.x, Info.ptMinTrackSize.x);
}

TEST(Win32Clipboard, TextArrivesAsUnicodeTextWithEveryCharacter) {
  const std::u16string Text = u"C:\\a.txt\r\nC:\\Donn\u00e9es\\\u65e5\u672c.txt";
  PlatformClipboardSetText(Text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::u16string Read;
  if (HANDLE Data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* Chars = static_cast<const char16_t*>(GlobalLock(Data))) {
      Read = Chars;
      GlobalUnlock(Data);
    }
  }
  CloseClipboard();
  EXPECT_TRUE(Read == Text) << WideToNarrow(Read);
}

// As on every Windows dialog.
TEST_F(Win32Peers, EnterOnAFocusedButtonClicksIt) {
  int Clicks = 0;
  Form->Cancel->OnClick = [&](TComponent&) { ++Clicks; };
  Form->Cancel->SetFocus();
  ASSERT_TRUE(Win().WaitUntil([&] { return Win().NativeFocus(*Form) == Form->Cancel; }));
  Win().PressKey(vkReturn);
  EXPECT_TRUE(Win().WaitUntil([&] { return Clicks == 1; })) << Clicks;
}

// A move to a monitor of another resolution (WM_DPICHANGED, per-monitor awareness v2):
// fonts, bounds, column widths and item heights follow, and the layout in design units stays.
TEST(Win32Dpi, AChangeOfResolutionRescalesTheWindow) {
  auto Form = CreateForm<TTestForm>();
  ASSERT_TRUE(Win().ShowAndWait(*Form));
  TWin32Backend& Backend = *Win32BackendOf(*Form);
  const int Before = Backend.Dpi(), After = Before + 48;  // 96 -> 144, 144 -> 192
  HWND Window = Win32HandleOf(*Form);
  auto SendDpi = [&](int Dpi) {
    RECT Suggested{};
    GetWindowRect(Window, &Suggested);
    SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(&Suggested));
    Win().Settle();
  };
  SendDpi(After);
  EXPECT_EQ(Backend.Dpi(), After);
  RECT Client{};
  GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, MulDiv(500, After, 96));
  EXPECT_EQ(Client.bottom, MulDiv(300, After, 96));
  EXPECT_EQ(Form->ClientWidth(), 500);  // the design stays
  EXPECT_EQ(Form->ClientHeight(), 300);
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->List), LVM_GETCOLUMNWIDTH, 0, 0),
            MulDiv(100, After, 96));
  EXPECT_EQ(SendMessageW(Win32HandleOf(*Form->ListBox), LB_GETITEMHEIGHT, 0, 0),
            MulDiv(Form->ListBox->ItemHeight, After, 96));
  LOGFONTW Face{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Win32HandleOf(*Form->Memo), WM_GETFONT, 0, 0)),
             sizeof Face, &Face);
  EXPECT_EQ(-Face.lfHeight, MulDiv(11, After, 96));
  for (TControl* C : std::vector<TControl*>{Form->Memo, Form->List, Form->Search, Form->VSplit})
    EXPECT_EQ(Win().NativeBounds(*C), C->Bounds()) << C->Name;

  SendDpi(Before);
  EXPECT_EQ(Backend.Dpi(), Before);
  GetClientRect(Window, &Client);
  EXPECT_EQ(Client.right, MulDiv(500, Before, 96));
}

TEST_F(Win32Peers, ClosingTheWindowClosesTheFormOnce) {
  int Closed = 0;
  Form->OnClosed = [&] { ++Closed; };
  PostMessageW(Win32HandleOf(*Form), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Win().WaitUntil([&] { return Form->Closed(); }));
  EXPECT_EQ(Closed, 1);
  EXPECT_FALSE(IsWindowVisible(Win32HandleOf(*Form)));
}

TEST_F(Win32Peers, TheTimerFiresOnlyWhileEnabled) {
  int Ticks = 0;
  Form->Timer->OnTimer = [&](TComponent&) {
    if (++Ticks == 3) Form->Timer->SetEnabled(false);
  };
  EXPECT_EQ(Win32TimerIdOf(*Form->Timer), 0u);
  Form->Timer->SetEnabled(true);
  EXPECT_NE(Win32TimerIdOf(*Form->Timer), 0u);
  ASSERT_TRUE(Win().WaitUntil([&] { return Ticks == 3; }));
  EXPECT_EQ(Win32TimerIdOf(*Form->Timer), 0u);
  Win().Settle();
  EXPECT_EQ(Ticks, 3);
}

TEST(Win32Application, RunReturnsWhenTheMainFormCloses) {
  auto Form = CreateForm<TTestForm>();
  Form->Timer->OnTimer = [&](TComponent&) { PostMessageW(Win32HandleOf(*Form), WM_CLOSE, 0, 0); };
  Form->Timer->SetEnabled(true);
  // The application made for the test program runs the loop, as the program's main does.
  EXPECT_EQ(TestApplication().Run(*Form), 0);
  EXPECT_TRUE(Form->Closed());
}

// COM interfaces have no virtual destructor by design: an object is released through Release,
// never deleted through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A drop target window in this process: it takes CF_HDROP and keeps the paths it was given.
class TDropTarget : public IDropTarget {
 public:
  std::atomic<int> Enters{0}, Drops{0};
  std::vector<std::u16string> Files;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDropTarget)) {
      *Object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* Data, DWORD, POINTL, DWORD* Effect) override {
    FORMATETC Format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ++Enters;
    *Effect = Data->QueryGetData(&Format) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* Effect) override {
    *Effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* Data, DWORD, POINTL, DWORD* Effect) override {
    FORMATETC Format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM Medium{};
    if (Data->GetData(&Format, &Medium) == S_OK) {
      auto Drop = static_cast<HDROP>(Medium.hGlobal);
      const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT I = 0; I < Count; ++I) {
        wchar_t Name[MAX_PATH] = {};
        DragQueryFileW(Drop, I, Name, MAX_PATH);
        Files.push_back(reinterpret_cast<const char16_t*>(Name));
      }
      ReleaseStgMedium(&Medium);
    }
    *Effect = DROPEFFECT_COPY;
    ++Drops;
    return S_OK;
  }
};
#pragma GCC diagnostic pop

TEST_F(Win32Peers, ADragFromTheListDropsTheSelectedPathsOnATarget) {
  InitializeDragDrop();
  // The target: a plain window beside the form (not a STATIC: those are transparent to the
  // hit test that finds the window under the pointer).
  WNDCLASSW Class{};
  Class.lpfnWndProc = &DefWindowProcW;
  Class.hInstance = GetModuleHandleW(nullptr);
  Class.lpszClassName = L"SfTestDropTarget";
  RegisterClassW(&Class);
  HWND Target = CreateWindowExW(0, L"SfTestDropTarget", L"drop here",
                                WS_POPUP | WS_VISIBLE | WS_BORDER, Px(600), Px(50), Px(200),
                                Px(200), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(Target, nullptr);
  TDropTarget Sink;
  ASSERT_EQ(RegisterDragDrop(Target, &Sink), S_OK);

  // Rows whose data is their path; a name outside the ANSI code page travels exactly.
  const std::vector<std::u16string> Paths = {u"C:\\data\\one.txt", u"C:\\data\\\u03b1\u03b2.txt",
                                             u"C:\\data\\three.txt"};
  for (const auto& Path : Paths) {
    TListItem& Row = Form->List->AddItem();
    Row.SetCaption(WideToNarrow(Path));
  }
  Form->List->Item(0).SetSelected(true);
  Form->List->Item(1).SetSelected(true);
  std::atomic<bool> Started{false}, Ended{false};
  Form->List->OnMouseMove = [&](TComponent&, TShiftState Shift, int X, int Y) {
    TListItem* Item = Form->List->GetItemAt(X, Y);
    if (!(Shift & ssLeft) || !Item || !Item->Selected()) return;
    std::vector<WideString> Dragged;
    for (int I = 0; I < Form->List->Count(); ++I)
      if (Form->List->Item(I).Selected()) Dragged.push_back(Paths[static_cast<std::size_t>(I)]);
    Started = true;
    WinShellDragFiles(Dragged);
    Ended = true;
  };
  Win().Settle();

  const POINT From = TWin32Driver::ScreenPoint(*Form->List, Win().RowPoint(*Form->List, 0));
  RECT TargetRect;
  GetWindowRect(Target, &TargetRect);
  const POINT To{(TargetRect.left + TargetRect.right) / 2,
                 (TargetRect.top + TargetRect.bottom) / 2};

  // The gesture comes from a helper thread: the drag's own loop runs on this thread, inside
  // the list's notification, until the button goes up. A watchdog ends a stuck drag.
  std::atomic<bool> Done{false};
  auto WaitFor = [&](const std::atomic<bool>& Flag, int Ms) {
    for (int I = 0; I < Ms / 10 && !Flag && !Done; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Flag.load();
  };
  std::thread Gesture([&] {
    TWin32Driver::MoveTo(From);
    TWin32Driver::Button(true);
    for (int Step = 1; Step <= 10 && !Started; ++Step) {
      TWin32Driver::MoveTo(POINT{From.x + Step * 2, From.y + Step});
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (WaitFor(Started, 5000)) {
      for (int Step = 1; Step <= 10; ++Step) {
        TWin32Driver::MoveTo(
            POINT{From.x + (To.x - From.x) * Step / 10, From.y + (To.y - From.y) * Step / 10});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      for (int I = 0; I < 100 && Sink.Enters == 0; ++I) {
        TWin32Driver::MoveTo(POINT{To.x + (I % 2), To.y});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    TWin32Driver::Button(false);
  });
  std::thread Watchdog([&] {
    for (int I = 0; I < 2000 && !Done; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Done) return;
    TWin32Driver::Button(false);
    TWin32Driver::Key(VK_ESCAPE, true);
    TWin32Driver::Key(VK_ESCAPE, false);
  });
  const bool Finished = Win().WaitUntil([&] { return Ended.load(); }, 25000);
  Done = true;
  Gesture.join();
  Watchdog.join();
  Win().Settle();

  EXPECT_TRUE(Started);
  EXPECT_TRUE(Finished);
  EXPECT_GE(Sink.Enters, 1);
  EXPECT_EQ(Sink.Drops, 1);
  EXPECT_EQ(Sink.Files, (std::vector<std::u16string>{Paths[0], Paths[1]}));
  // The drag kept the selection.
  EXPECT_EQ(Form->List->SelCount(), 2);
  RevokeDragDrop(Target);
  DestroyWindow(Target);
  UninitializeDragDrop();
}

}  // namespace
