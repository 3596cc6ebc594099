/*
 * Runs a program on Windows with anonymous pipes as its standard streams. It builds one command
 * line from Argv with the quoting the C runtime undoes, converts it from UTF-8 and starts the
 * program. Output is read on the calling thread while one thread drains error output and another
 * writes input, so no full pipe can block the program or the test. THandle closes every handle on
 * each way out, including throws.
 */
#include "support/Process.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace {

// Quotes one argument so that the program's C runtime splits it back unchanged.
std::string QuoteArgument(const std::string& Arg) {
  // A non-empty argument with no whitespace or quote goes as it is; an empty one must become "" to
  // survive as an argument.
  if (!Arg.empty() && Arg.find_first_of(" \t\n\v\"") == std::string::npos) return Arg;
  std::string Quoted = "\"";
  std::size_t Backslashes = 0;
  for (char C : Arg) {
    if (C == '\\') {
      ++Backslashes;
      continue;
    }
    if (C == '"') {
      // Backslashes before a quote are doubled, and one more escapes the quote itself: a\"b
      // becomes "a\\\"b".
      Quoted.append(Backslashes * 2 + 1, '\\');
    } else {
      Quoted.append(Backslashes, '\\');
    }
    Backslashes = 0;
    Quoted += C;
  }
  Quoted.append(Backslashes * 2, '\\');
  Quoted += '"';
  return Quoted;
}

// The program's path: the build names programs with Unix paths when cross-building; wine maps
// the Unix root to drive Z:.
std::string ProgramPath(std::string Path) {
  if (!Path.empty() && Path[0] == '/') {
    for (char& C : Path) {
      if (C == '/') C = '\\';
    }
    return std::string("Z:").append(Path);
  }
  return Path;
}

// The programs' narrow text is UTF-8 (their manifests set the active code page), whatever this
// test program's code page is: their command lines are made from UTF-8 here.
std::wstring FromUtf8(const std::string& Text) {
  if (Text.empty()) return {};
  const int Length = static_cast<int>(Text.size());
  // The first call, with no buffer, answers the number of UTF-16 units needed.
  std::wstring Wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, Wide.data(), static_cast<int>(Wide.size()));
  return Wide;
}

class THandle {
 public:
  THandle() = default;
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE* Out() { return &FHandle; }
  HANDLE Get() const { return FHandle; }
  void Close() {
    // Both null and INVALID_HANDLE_VALUE count as no handle, so Close can run twice without harm.
    if (FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    FHandle = nullptr;
  }

 private:
  HANDLE FHandle = nullptr;
};

void ReadAll(HANDLE Pipe, std::string& Into) {
  char Buffer[65536];
  DWORD Got = 0;
  while (ReadFile(Pipe, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0)
    Into.append(Buffer, Got);
}

void MakePipe(THandle& Read, THandle& Write, bool ChildReads) {
  SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(Read.Out(), Write.Out(), &Inherit, 0)) throw std::runtime_error("CreatePipe");
  // Only the child's end is inherited.
  SetHandleInformation(ChildReads ? Write.Get() : Read.Get(), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

TProgramRun RunProgram(const std::vector<std::string>& Argv, const std::string& Input,
                       const std::string& WorkingFolder) {
  THandle InRead, InWrite, OutRead, OutWrite, ErrRead, ErrWrite;
  MakePipe(InRead, InWrite, true);
  MakePipe(OutRead, OutWrite, false);
  MakePipe(ErrRead, ErrWrite, false);

  // The pipes made above are closed by their THandles when this throws.
  if (Argv.empty()) throw std::invalid_argument("no program to run");
  std::string CommandLine = QuoteArgument(ProgramPath(Argv[0]));
  for (std::size_t I = 1; I < Argv.size(); ++I) {
    CommandLine += ' ';
    CommandLine += QuoteArgument(Argv[I]);
  }
  std::wstring WideCommandLine = FromUtf8(CommandLine);
  const std::wstring WideFolder = FromUtf8(WorkingFolder);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = InRead.Get();
  Startup.hStdOutput = OutWrite.Get();
  Startup.hStdError = ErrWrite.Get();
  PROCESS_INFORMATION Info{};
  // Inheritance is on so the three child ends are passed; MakePipe made the parent's ends
  // non-inheritable.
  if (!CreateProcessW(nullptr, WideCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      WideFolder.empty() ? nullptr : WideFolder.c_str(), &Startup, &Info))
    throw std::runtime_error("CreateProcess failed: " + CommandLine);
  THandle Process, Thread;
  *Process.Out() = Info.hProcess;
  *Thread.Out() = Info.hThread;
  // The parent's copies of the child ends are closed here, or ReadAll would never see the end of
  // output while this process still held a write end.
  InRead.Close();
  OutWrite.Close();
  ErrWrite.Close();

  TProgramRun Run;
  std::thread ErrReader([&] { ReadAll(ErrRead.Get(), Run.Err); });
  std::thread InWriter([&] {
    DWORD Written = 0;
    if (!Input.empty())
      WriteFile(InWrite.Get(), Input.data(), DWORD(Input.size()), &Written, nullptr);
    // Closing the write end gives the program end of input, also when Input is empty.
    InWrite.Close();
  });
  // Returns once the pipe breaks, which is after every holder of the output write end has closed
  // it.
  ReadAll(OutRead.Get(), Run.Out);
  ErrReader.join();
  InWriter.join();
  WaitForSingleObject(Process.Get(), INFINITE);
  DWORD Code = 0;
  GetExitCodeProcess(Process.Get(), &Code);
  // Signal stays 0 here: the process's exit code is taken as it is.
  Run.ExitCode = static_cast<int>(Code);
  return Run;
}
