// The console services the command line's run loop needs, one implementation per platform
// (posixCliConsole.cpp, winCliConsole.cpp). Main thread only, except InterruptRequested.
#pragma once

#include <cstddef>
#include <string>

// Prepares the process's console for the run and undoes it at its end; one per program run,
// made first. Windows: the standard streams in binary mode, so that records end with LF or NUL
// exactly and a names text comes in unchanged, and COM on this thread for the shell's type
// lookups. POSIX: nothing to do.
class TConsoleSession {
 public:
  TConsoleSession();
  ~TConsoleSession();
  TConsoleSession(const TConsoleSession&) = delete;
  TConsoleSession& operator=(const TConsoleSession&) = delete;

 private:
  bool FComInitialized = false;
};

// True when standard output (Stream 1) or standard error (Stream 2) is a terminal (a console
// on Windows).
bool IsTerminal(int Stream);

// Writes all Size bytes to standard output (Stream 1) or standard error (Stream 2), going on
// after interrupted and partial writes. False, with the system's reason, on failure.
bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error);

// After this, the first interrupt (Ctrl+C: SIGINT; the console's Ctrl+C and Ctrl+Break events)
// only raises a flag that the run loop polls; a second one ends the program as usual.
void InstallInterruptHandler();
// Gives the interrupt its usual action again (ending the program at once), for the phases that
// do not poll the flag. The flag keeps its value.
void RestoreInterruptDefault();
// The flag; safe to read from any thread.
bool InterruptRequested();
