// Console services on Windows.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "cli/CliConsole.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace {

// Raised on the thread the system creates for console control events.
std::atomic<bool> Interrupted{false};

// Whether the main thread writes records, or the control handler has let the process end: the
// two exclude each other, so that the system never ends the program in the middle of a record.
enum class TOutputState { Idle, Writing, Ending };
std::atomic<TOutputState> OutputState{TOutputState::Idle};

// The most bytes of whole records written in one call (one longer record goes alone): the
// handler runs on a thread of its own and breaks off no write, so the flag is looked at
// between such pieces.
constexpr std::size_t PieceSize = 4096;

BOOL WINAPI OnConsoleControl(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) return FALSE;
  if (!Interrupted.exchange(true)) return TRUE;
  // A further one ends the program as usual, unless records are being written.
  TOutputState Expected = TOutputState::Idle;
  return OutputState.compare_exchange_strong(Expected, TOutputState::Ending) ? FALSE : TRUE;
}

// The most UTF-16 units handed to the console in one call: older consoles refuse a write that
// needs more than their 64 KB buffer.
constexpr std::size_t ConsolePieceSize = 8192;

std::string SystemMessage(DWORD Code) {
  char* Text = nullptr;
  const DWORD Length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<char*>(&Text), 0, nullptr);
  std::string Message = Length > 0 && Text ? std::string(Text, Length) : std::string();
  if (Text) ::LocalFree(Text);
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r'))
    Message.pop_back();
  return Message.empty() ? "Error " + std::to_string(Code) : Message;
}

// The console that Fd writes to, or null when it writes to a pipe or a file.
HANDLE ConsoleOf(int Fd) {
  const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
  DWORD Mode = 0;
  if (Handle == INVALID_HANDLE_VALUE || !GetConsoleMode(Handle, &Mode)) return nullptr;
  return Handle;
}

bool WriteConsoleText(HANDLE Console, const char* Data, std::size_t Size, std::string& Error) {
  const WideString Wide = NarrowToWide(std::string_view(Data, Size));
  std::u16string_view Rest(Wide);
  while (!Rest.empty()) {
    std::size_t Piece = Rest.size() < ConsolePieceSize ? Rest.size() : ConsolePieceSize;
    // A surrogate pair goes in one piece.
    if (Piece < Rest.size() && Rest[Piece - 1] >= 0xD800 && Rest[Piece - 1] <= 0xDBFF) --Piece;
    DWORD Written = 0;
    if (!WriteConsoleW(Console, Rest.data(), static_cast<DWORD>(Piece), &Written, nullptr)) {
      Error = SystemMessage(GetLastError());
      return false;
    }
    if (Written == 0) {
      Error = "the console took nothing";
      return false;
    }
    Rest.remove_prefix(Written < Piece ? Written : Piece);
  }
  return true;
}

bool WriteAll(int Fd, const char* Data, std::size_t Size, std::string& Error) {
  if (Size == 0) return true;
  if (HANDLE Console = ConsoleOf(Fd)) return WriteConsoleText(Console, Data, Size, Error);
  while (Size > 0) {
    const unsigned Chunk = Size > (1u << 20) ? (1u << 20) : static_cast<unsigned>(Size);
    int Written = _write(Fd, Data, Chunk);
    if (Written < 0) {
      if (errno == EINTR) continue;
      Error = ErrnoText(errno);
      return false;
    }
    Data += Written;
    Size -= static_cast<std::size_t>(Written);
  }
  return true;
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

std::vector<std::string> ProgramArguments(int Count, char** Values) {
  struct TLocalFree {
    void operator()(LPWSTR* Block) const { ::LocalFree(Block); }
  };
  int WideCount = 0;
  const std::unique_ptr<LPWSTR, TLocalFree> Wide(CommandLineToArgvW(GetCommandLineW(), &WideCount));
  if (!Wide) return std::vector<std::string>(Values + (Count > 0 ? 1 : 0), Values + Count);
  std::vector<std::string> Args;
  for (int I = 1; I < WideCount; ++I)
    Args.push_back(WideToNarrow(reinterpret_cast<const char16_t*>(Wide.get()[I])));
  return Args;
}

bool IsTerminal(int Stream) {
  DWORD Mode = 0;
  return GetConsoleMode(GetStdHandle(Stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &Mode) !=
         0;
}

bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error) {
  return WriteAll(Stream == 2 ? _fileno(stderr) : _fileno(stdout), Data, Size, Error);
}

bool WriteOutputRecords(const char* Data, std::span<const std::size_t> Ends, std::size_t& Written,
                        std::string& Error) {
  Written = 0;
  TOutputState Expected = TOutputState::Idle;
  // The handler is letting the process end: nothing more is begun.
  if (!OutputState.compare_exchange_strong(Expected, TOutputState::Writing)) return true;
  bool Ok = true;
  const int Fd = _fileno(stdout);
  std::size_t Next = 0;  // the first record not written
  while (Ok && Next < Ends.size() && !InterruptRequested()) {
    std::size_t Last = Next;
    while (Last + 1 < Ends.size() && Ends[Last + 1] - Written <= PieceSize)
      ++Last;
    Ok = WriteAll(Fd, Data + Written, Ends[Last] - Written, Error);
    if (Ok) Written = Ends[Last];
    Next = Last + 1;
  }
  OutputState.store(TOutputState::Idle);
  return Ok;
}

void InstallInterruptHandler() {
  // A process started with Ctrl+C disabled keeps it so: the system calls no handler for it then,
  // and SetConsoleCtrlHandler(nullptr, FALSE), which would enable it, is never called.
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool InterruptRequested() {
  return Interrupted.load();
}

bool TakeInterruptRequest() {
  return Interrupted.exchange(false);
}

TThreadsStartedWithoutInterrupts::TThreadsStartedWithoutInterrupts() {
  (void)FWasHeld;
}

TThreadsStartedWithoutInterrupts::~TThreadsStartedWithoutInterrupts() = default;
