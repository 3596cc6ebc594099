#include "shell/winDialogs.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A buffer of the browser's size that starts with Text (its NULs included) and whose rest is
// filled with Filler.
std::u16string Buffer(std::u16string_view Text, char16_t Filler) {
  std::u16string Result(BrowsePathBufferLength, Filler);
  Result.replace(0, Text.size(), Text);
  return Result;
}

TEST(BrowseBufferToPathTest, TakesTheTextBeforeTheFirstNul) {
  struct TCase {
    const char* Name;
    std::u16string Buffer;
    bool Result;
    WideString Path;  // after the call; "unchanged" starts as u"previous"
  };
  using namespace std::string_view_literals;
  const TCase Cases[] = {
      {"a path in a zeroed buffer", Buffer(u"C:\\Data", u'\0'), true, u"C:\\Data"},
      {"text after the terminator is ignored", Buffer(u"C:\\Data\0junk"sv, u'x'), true,
       u"C:\\Data"},
      {"a root", Buffer(u"C:\\", u'\0'), true, u"C:\\"},
      {"the first unit is NUL", Buffer(u"", u'\0'), true, u""},
      {"non-ASCII units are kept", Buffer(u"C:\\\u4E2D\u6587\U0001F600", u'\0'), true,
       u"C:\\\u4E2D\u6587\U0001F600"},
      {"the NUL in the last unit", Buffer(u"", u'y').replace(519, 1, 1, u'\0'), true,
       WideString(519, u'y')},
      {"no NUL at all", Buffer(u"C:\\Data", u'z'), false, u"previous"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WideString Path = u"previous";
    EXPECT_EQ(BrowseBufferToPath(Case.Buffer, Path), Case.Result);
    EXPECT_EQ(Path, Case.Path);
  }
}

// The message box as the user sees it: found on the calling thread by a helper thread, its
// caption and text read, and closed with OK.
struct TMessageBoxSeen {
  std::wstring Caption, Text;
  bool Found = false;
};

BOOL CALLBACK FindDialog(HWND Window, LPARAM Found) {
  wchar_t Class[16] = {};
  GetClassNameW(Window, Class, 16);
  if (std::wstring(Class) != L"#32770" || !IsWindowVisible(Window)) return TRUE;
  *reinterpret_cast<HWND*>(Found) = Window;
  return FALSE;
}

TEST(WinShowMessageTest, ShowsTheTextOverTheActiveWindowWithOk) {
  // An owner window with the program's caption: the message takes its title from it.
  const HWND Owner =
      CreateWindowExW(0, L"STATIC", L"Corvantis Multi-file Search", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                      100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(Owner, nullptr) << GetLastError();
  ShowWindow(Owner, SW_SHOW);
  SetActiveWindow(Owner);
  const DWORD Thread = GetCurrentThreadId();
  TMessageBoxSeen Seen;
  std::atomic<bool> Stop{false};
  std::thread Answer([&] {
    for (int Tries = 0; Tries < 3000 && !Stop; ++Tries) {
      HWND Box = nullptr;
      EnumThreadWindows(Thread, FindDialog, reinterpret_cast<LPARAM>(&Box));
      if (Box != nullptr) {
        wchar_t Text[512] = {};
        GetWindowTextW(Box, Text, 512);
        Seen.Caption = Text;
        GetDlgItemTextW(Box, 0xFFFF, Text, 512);  // the message's static text
        Seen.Text = Text;
        Seen.Found = true;
        PostMessageW(Box, WM_COMMAND, IDOK, 0);
        return;
      }
      Sleep(10);
    }
  });
  WinShowMessage(u"No program is set up to open \"C:\\x.sfunknown\".");
  Stop = true;
  Answer.join();
  DestroyWindow(Owner);
  ASSERT_TRUE(Seen.Found);
  EXPECT_EQ(Seen.Caption, L"Corvantis Multi-file Search");
  EXPECT_EQ(Seen.Text, L"No program is set up to open \"C:\\x.sfunknown\".");
}

}  // namespace
