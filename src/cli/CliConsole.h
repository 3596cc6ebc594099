// The console services the command line's run loop needs, one implementation per platform
// (posixCliConsole.cpp, winCliConsole.cpp). Main thread only, except InterruptRequested.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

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

// The program's arguments after its name, as the narrow text the search takes. Windows: taken
// from the wide command line and converted as WideToNarrow does: the C runtime's argv is the
// system's best-fit conversion, in which a name the code page lacks can arrive as another one.
// POSIX: argv as given.
std::vector<std::string> ProgramArguments(int Count, char** Values);

// True when standard output (Stream 1) or standard error (Stream 2) is a terminal (a console
// on Windows).
bool IsTerminal(int Stream);

// Writes all Size bytes to standard output (Stream 1) or standard error (Stream 2), going on
// after interrupted and partial writes. False, with the system's reason, on failure. Windows: a
// stream that is a console takes the text as UTF-16 (WriteConsoleW), converted as NarrowToWide
// does, so that the console shows every name whatever its own code page; a pipe or a file takes
// the bytes. Callers write whole characters.
bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error);

// Writes records to standard output: Data holds them back to back, Ends the offset just past
// each one (ascending; the last is the size of Data). A record is never left cut, and once an
// interrupt has been requested no other is begun: the output ends with the record being written
// (its rest is written, waiting as long as that takes). The flag is looked at before each write.
// POSIX: an interrupt also breaks off a write that waits on a full pipe, and while the output has
// no room a write holds a single record. Windows, where nothing breaks off a write: records go
// out a few kilobytes at a time. Written: the bytes written, the end of a record; less than the
// size of Data only when it stopped for an interrupt. False, with the system's reason, on
// failure. Windows: to a console as UTF-16, like WriteStandardStream.
bool WriteOutputRecords(const char* Data, std::span<const std::size_t> Ends, std::size_t& Written,
                        std::string& Error);

// After this, an interrupt (Ctrl+C: SIGINT; the console's Ctrl+C and Ctrl+Break events) raises
// a flag that the run loop polls and WriteOutputRecords looks at; it never cuts a record. An
// interrupt that comes while the flag is already raised ends the program at once with status
// 130 (Windows: as the system ends it), unless output is being written: then it only keeps the
// flag raised, and the program ends after the record, as for the first one. Stays in place
// until the program ends. A process that was started with interrupts ignored (SIGINT set to
// SIG_IGN; Ctrl+C disabled) keeps ignoring them: nothing is put over that.
void InstallInterruptHandler();
// The flag; safe to read from any thread.
bool InterruptRequested();
// Lowers the flag and answers whether it was raised: output after this stops only for a later
// interrupt.
bool TakeInterruptRequest();

// While one lives, the calling thread takes no interrupt, and every thread started meanwhile
// takes none for good (threads inherit the calling thread's signal mask): made around starting
// the search, so that an interrupt is always taken by the main thread, the one whose waiting
// write it must break off. An interrupt that comes meanwhile takes effect when the object ends
// (unless the process was started with interrupts held back: that stays as it was). Windows:
// nothing to do (the system runs the control handler on a thread of its own).
class TThreadsStartedWithoutInterrupts {
 public:
  TThreadsStartedWithoutInterrupts();
  ~TThreadsStartedWithoutInterrupts();
  TThreadsStartedWithoutInterrupts(const TThreadsStartedWithoutInterrupts&) = delete;
  TThreadsStartedWithoutInterrupts& operator=(const TThreadsStartedWithoutInterrupts&) = delete;

 private:
  bool FWasHeld = false;
};
