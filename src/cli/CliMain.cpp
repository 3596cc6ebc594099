#include "cli/CliMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "engine/SearchThread.h"
#include "platform/FileSystem.h"
#include "shell/NamesFile.h"
#include "shell/sysShellUtils.h"

#ifndef SF_VERSION
#define SF_VERSION "unknown"
#endif

namespace {

using TClock = std::chrono::steady_clock;

// How often the run loop asks the search for new hits: hits show at once, and the end of the
// walk is noticed within this time.
constexpr auto PollInterval = std::chrono::milliseconds(3);
// How often the progress line is redrawn at most.
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

constexpr int ExitFound = 0;
constexpr int ExitNothingFound = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 130;

void WriteText(int Stream, const std::string& Text) {
  std::string Ignored;
  WriteStandardStream(Stream, Text.data(), Text.size(), Ignored);
}

void PrintError(const std::string& Message) {
  WriteText(2, "searchfiles-cli: " + Message + "\n");
}

// The live line on standard error: redrawn in place with a carriage return, erased at the end,
// and erased around output when standard output goes to the same terminal.
class TProgressLine {
 public:
  TProgressLine(bool Enabled, bool SharesTerminal)
      : FEnabled(Enabled), FSharesTerminal(Enabled && SharesTerminal) {}

  void Show(float Progress, int32_t Count) {
    if (!FEnabled) return;
    const TClock::time_point Now = TClock::now();
    if (!FDrawn.empty() && Now - FLastDraw < ProgressInterval) return;
    std::string Line = FormatProgressLine(Progress, Count);
    if (Line == FDrawn) return;
    std::string Text = "\r" + Line;
    if (Line.size() < FDrawn.size()) Text.append(FDrawn.size() - Line.size(), ' ');
    WriteText(2, Text);
    FDrawn = std::move(Line);
    FLastDraw = Now;
  }

  // Before output to standard output: erases the line when both share the terminal.
  void MakeRoomForOutput() {
    if (FSharesTerminal) Hide();
  }

  void Hide() {
    if (FDrawn.empty()) return;
    std::string Erase(FDrawn.size() + 2, ' ');
    Erase.front() = Erase.back() = '\r';
    WriteText(2, Erase);
    FDrawn.clear();
  }

 private:
  bool FEnabled;
  bool FSharesTerminal;
  std::string FDrawn;  // the text on screen; empty when none is
  TClock::time_point FLastDraw;
};

// Why a folder given cannot be searched (it does not exist, or is no folder); empty when it can.
std::string FolderProblem(const NarrowString& Folder) {
  if (DirectoryExistsNarrow(Folder)) return {};
  const bool Exists = EntryKindWide(NarrowToWide(Folder)) != TEntryKind::Missing;
  std::string Text(1, '\'');
  return Text.append(OneLineText(Folder)).append(Exists ? "' is not a folder" : "' does not exist");
}

// Whether a name looks like a pattern: one holding '*' or '?', which are ordinary characters.
bool LooksLikePattern(std::u16string_view Name) {
  return Name.find_first_of(u"*?") != std::u16string_view::npos;
}

// After a search that found nothing for a name such as "*.txt": a one-line note for a user who
// took it for a pattern. Only on a terminal (a person reads it, a script would not want it), and
// for the first such name alone.
void NoteUnmatchedPatterns(const TMissingNames& Missing) {
  std::string Pattern;
  Missing.VisitMissing([&Pattern](const NarrowString& Name) {
    if (!LooksLikePattern(NarrowToWide(Name))) return true;
    Pattern = Name;
    return false;
  });
  if (Pattern.empty()) return;
  PrintError("note: nothing is named '" + OneLineText(Pattern) +
             "': names are whole names, without wildcards ('*' and '?' are ordinary characters)");
}

// Writes the text that --help or --version asked for; a write that fails is an error like any
// other output's.
int PrintRequestedText(const std::string& Text, const char* What) {
  std::string Error;
  if (WriteStandardStream(1, Text.data(), Text.size(), Error)) return ExitFound;
  PrintError(std::string("cannot write the ") + What + ": " + Error);
  return ExitUsage;
}

// Interrupts: until the walk runs (reading and parsing the names, building the name set), an
// interrupt has its usual action and ends the program at once: nothing has been printed, and
// none of these steps can stop half-way on a flag. From then on it raises a flag
// (InstallInterruptHandler), and no record is ever cut (WriteOutputRecords). The first one stops
// the walk; hits printed as they are found stop with the record being written, and none is
// begun after it. Hits held for an order are printed once the walk has stopped all the same,
// and a later interrupt stops that list the same way.
int Run(const std::vector<std::string>& Args) {
  TCliParseResult Parsed = ParseCommandLine(Args, ReadNamesFileBytes);
  if (!Parsed.Ok) {
    PrintError(Parsed.Error + " (see --help)");
    return ExitUsage;
  }
  const TCliOptions& Options = Parsed.Options;
  if (Options.Help) return PrintRequestedText(CliHelpText(), "help text");
  if (Options.Version) return PrintRequestedText("searchfiles-cli " SF_VERSION "\n", "version");
  // The search leaves out the folders that cannot be searched; each is named here, and the
  // others are searched all the same (as find does), the exit status telling of it at the end.
  // When none is left the search cannot start (a name is known to remain at this point).
  std::vector<std::string> Problems;
  for (const NarrowString& Folder : Options.Folders) {
    std::string Problem = FolderProblem(Folder);
    if (!Problem.empty()) Problems.push_back(std::move(Problem));
  }
  if (Problems.size() == Options.Folders.size()) {
    if (Problems.size() == 1) {
      PrintError("no folder to search: " + Problems[0]);
    } else {
      for (const std::string& Problem : Problems)
        PrintError(Problem);
      PrintError("no folder to search: none of the folders exists");
    }
    return ExitUsage;
  }
  for (const std::string& Problem : Problems)
    PrintError(Problem);

  TSearchThread Search;
  Search.KeepListErrors(Options.ShowErrors);
  Search.SetListingThreads(Options.Threads);
  Search.SetWalkFilter(std::move(Parsed.Options.Filter));
  Search.SetReportedKinds(Options.Kinds);
  bool Started = false;
  {
    // An interrupt must reach this thread, to break off a write that waits: the search's
    // threads never take one.
    TThreadsStartedWithoutInterrupts SearchThreads;
    // The names go to the search, which builds their set; --missing asks that set after it.
    Started = Search.Start(std::move(Parsed.Options.Names), Options.Folders);
  }
  if (!Started) {
    PrintError("the search could not start");
    return ExitUsage;
  }

  std::string WriteError;
  TOutputBuffer Out(
      [&WriteError](const char* Data, std::span<const std::size_t> Ends, std::size_t& Written) {
        return WriteOutputRecords(Data, Ends, Written, WriteError);
      });
  std::unique_ptr<TShellUtils> Shell;
  TTypeNameFunc TypeName;
  if (Options.Long) {
    Shell = std::make_unique<TShellUtils>();
    Shell->ShellInfo = CreateSystemShellInfo();
    TypeName = [&Shell](const TFileFound& Hit) {
      return Shell->GetTypeName(Hit.FullPath, Hit.Kind);
    };
  }
  TRecordFormatter Formatter(Options.Long, Options.NullTerminated, TypeName);
  std::unique_ptr<TMissingNames> Missing;
  if (Options.Missing) Missing = std::make_unique<TMissingNames>(Search.Names());
  // The names that look like patterns are looked for among the hits only while someone may read
  // the note about them.
  std::unique_ptr<TMissingNames> Patterns;
  if (!Missing && IsTerminal(2)) {
    const TNameSet& Names = Search.Names();
    for (std::size_t I = 0; I < Names.Size(); ++I) {
      if (!LooksLikePattern(Names.Name(I))) continue;
      Patterns = std::make_unique<TMissingNames>(Names);
      break;
    }
  }
  // Without an order to make, hits are printed as they arrive; otherwise they are held.
  const bool Streaming = !Options.Missing && !Options.Sort && !Options.Reverse;
  std::vector<const TFileFound*> Held;
  TProgressLine Progress(Options.Progress && IsTerminal(2), IsTerminal(1));
  Progress.Show(0.0f, 0);

  InstallInterruptHandler();
  int32_t Taken = 0;
  int32_t ErrorsShown = 0;
  int32_t PatternsTaken = 0;
  for (;;) {
    // The running flag first, the count after it: every hit is in before the flag clears.
    bool Running = Search.IsRunning();
    const bool Interrupted = InterruptRequested();
    if (Running && Interrupted) {
      Search.Cancel();
      Running = false;
    }
    const int32_t Count = Search.FoundCount();
    for (int32_t I = Patterns ? PatternsTaken : Count; I < Count; ++I)
      Patterns->Found(*Search.GetFound(I));
    PatternsTaken = Count;
    if (!Streaming) {
      for (; Taken < Count; ++Taken) {
        const TFileFound* Hit = Search.GetFound(Taken);
        if (Missing) {
          Missing->Found(*Hit);
        } else {
          Held.push_back(Hit);
        }
      }
    } else if (!Interrupted) {
      if (Count > Taken) Progress.MakeRoomForOutput();
      for (; Taken < Count && Out.Accepting(); ++Taken) {
        Formatter.Append(*Search.GetFound(Taken), Out.Text());
        Out.Commit();
      }
      Out.Flush();
    }
    if (Options.ShowErrors) {
      // The count after the running flag too: every error is in before the flag clears.
      WideString Path;
      NarrowString Reason;
      for (; Search.GetListError(ErrorsShown, Path, Reason); ++ErrorsShown) {
        Progress.Hide();
        PrintError("cannot list '" + WideToNarrow(Path) + "': " + Reason);
      }
    }
    if (!Running || !Out.Accepting()) break;
    Progress.Show(Search.Progress(), Count);
    std::this_thread::sleep_for(PollInterval);
  }
  Progress.Hide();
  if (Out.Failed()) {
    // Search's destructor stops the walk.
    PrintError("cannot write the results: " + WriteError);
    return ExitUsage;
  }

  // The interrupt that stopped the walk is taken here: what was held is printed all the same,
  // and only a later interrupt stops it. An interrupted --missing run prints nothing: names not
  // met by a partial walk are not missing.
  const bool WalkInterrupted = TakeInterruptRequest() || Out.Stopped();
  bool AllFound = true;
  if (Missing && !WalkInterrupted) {
    Missing->VisitMissing([&](const NarrowString& Name) {
      AllFound = false;
      Formatter.AppendText(Name, Out.Text());
      Out.Commit();
      return Out.Accepting();
    });
  } else if (!Missing) {
    SortFound(Held, Options.Sort, Options.Reverse);
    for (auto Hit = Held.begin(); Hit != Held.end() && Out.Accepting(); ++Hit) {
      Formatter.Append(**Hit, Out.Text());
      Out.Commit();
    }
  }
  Out.Flush();
  if (Out.Failed()) {
    PrintError("cannot write the results: " + WriteError);
    return ExitUsage;
  }
  if (WalkInterrupted || Out.Stopped() || InterruptRequested()) return ExitInterrupted;
  if (Missing && IsTerminal(2)) NoteUnmatchedPatterns(*Missing);
  if (Patterns) NoteUnmatchedPatterns(*Patterns);
  if (!Problems.empty()) return ExitUsage;
  if (Missing) return AllFound ? ExitFound : ExitNothingFound;
  return Taken > 0 ? ExitFound : ExitNothingFound;
}

}  // namespace

int RunSearchFilesCli(const std::vector<std::string>& Args) {
  TConsoleSession Console;
  try {
    return Run(Args);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Whatever ran out of memory has been freed by now; the message needs no allocation anyway.
  static constexpr char Message[] = "searchfiles-cli: out of memory\n";
  std::string Ignored;
  WriteStandardStream(2, Message, sizeof Message - 1, Ignored);
  return ExitUsage;
}
