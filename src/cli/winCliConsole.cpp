// Console services on Windows.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/CliConsole.h"

namespace {

// Raised on the thread the system creates for console control events.
std::atomic<bool> Interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) return FALSE;
  if (Interrupted.exchange(true)) return FALSE;  // a second one ends the program as usual
  return TRUE;
}

}  // namespace

TConsoleSession::TConsoleSession() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // SHGetFileInfo, behind the type names of --long, wants COM on the calling thread.
  FComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

TConsoleSession::~TConsoleSession() {
  if (FComInitialized) CoUninitialize();
}

bool IsTerminal(int Stream) {
  DWORD Mode = 0;
  return GetConsoleMode(GetStdHandle(Stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &Mode) !=
         0;
}

bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error) {
  const int Fd = Stream == 2 ? _fileno(stderr) : _fileno(stdout);
  while (Size > 0) {
    const unsigned Chunk = Size > (1u << 20) ? (1u << 20) : static_cast<unsigned>(Size);
    int Written = _write(Fd, Data, Chunk);
    if (Written < 0) {
      if (errno == EINTR) continue;
      Error = std::strerror(errno);
      return false;
    }
    Data += Written;
    Size -= static_cast<std::size_t>(Written);
  }
  return true;
}

void InstallInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void RestoreInterruptDefault() {
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool InterruptRequested() {
  return Interrupted.load();
}
