// What searchfiles-cli prints: the records of hits, their order, the names that matched
// nothing, the progress line, and the buffer the output goes through. Platform-free; the
// program's run loop (CliMain) drives it on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "engine/FileFound.h"
#include "engine/HashTypes.h"
#include "engine/MissingNames.h"
#include "platform/Text.h"

// Orders the hits by a column with the window's ordering (CompareHitKeys); Reverse negates it.
// Stable: hits with equal keys keep the order found, also when reversed. Without a column the order
// found is kept, or reversed.
void SortFound(std::vector<const TFileFound*>& Hits, std::optional<TResultColumn> Column,
               bool Reverse);

// Gives the type description of a full path (the Type column of --long).
using TTypeNameFunc = std::function<WideString(const TFileFound& Hit)>;

// Appends a field of a --long record with its tabs, line feeds and backslashes written as the
// two characters \t, \n and \\, so that fields split at tabs and records at line ends.
void AppendLongField(std::string_view Field, std::string& Out);

// Formats hits into records.
class TRecordFormatter {
 public:
  TRecordFormatter(bool Long, bool NullTerminated, TTypeNameFunc TypeName);
  // Appends the hit's record: its FullPath, or Name TAB Folder TAB Size TAB Type with --long
  // (on Linux each field as AppendLongField writes it); then the record's end (LF or NUL). Narrow
  // forms: on Linux the file system's exact bytes.
  void Append(const TFileFound& Hit, std::string& Out);
  // Appends Text and the record's end.
  void AppendText(const NarrowString& Text, std::string& Out) const;

 private:
  bool FLong;
  char FEnd;
  TTypeNameFunc FTypeName;
  NarrowString FScratch;  // reused conversion buffer
};

// The live progress line: a bar from the search's progress, its percentage and the count.
std::string FormatProgressLine(float Progress, int32_t Count);

// Collects records and hands them to a sink in large blocks: when the buffer is full and on
// Flush. When the sink stops early (for an interrupt), the output has ended with the record it
// stopped at: Stopped() answers true and everything after it is dropped. After the sink has
// failed once, everything is dropped and Failed() answers true.
class TOutputBuffer {
 public:
  // Writes records as WriteOutputRecords does (CliConsole.h): Data holds them back to back, Ends
  // the offset just past each one (ascending; the last is the size of the block). Written: the
  // bytes written, all of them unless it stopped early at the end of a record. False on failure.
  using TSink = std::function<bool(const char* Data, std::span<const std::size_t> Ends,
                                   std::size_t& Written)>;
  static constexpr std::size_t Capacity = 1 << 16;

  explicit TOutputBuffer(TSink Sink);
  // The buffer to append a record to; call Commit after appending each record: it ends there.
  std::string& Text() { return FText; }
  // Ends the record appended last; flushes when the buffer has reached its capacity.
  void Commit();
  // Hands the records over; text appended since the last Commit counts as one record.
  void Flush();
  bool Failed() const { return FFailed; }
  bool Stopped() const { return FStopped; }
  // False once the output has failed or stopped: records appended after that are dropped.
  bool Accepting() const { return !FFailed && !FStopped; }

 private:
  void Drop();

  TSink FSink;
  std::string FText;
  std::vector<std::size_t> FEnds;  // the end of each record in FText
  bool FFailed = false;
  bool FStopped = false;
};
