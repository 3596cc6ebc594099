/*
 * Sorts hits, turns them into text records and the progress line, and batches records for a sink.
 * SortFound makes one key per hit and sorts indices, so keys and hits stay paired.
 * TRecordFormatter writes into the string from TOutputBuffer::Text(). The caller calls Commit
 * after each record and Flush at the end. TOutputBuffer keeps the end offset of each record, so
 * the sink can stop between records; after a failure or stop, new text is discarded.
 */
#include "cli/CliOutput.h"

#include <algorithm>
#include <cmath>
#include <numeric>

void SortFound(std::vector<const TFileFound*>& Hits, std::optional<TResultColumn> Column,
               bool Reverse) {
  if (!Column) {
    if (Reverse) std::reverse(Hits.begin(), Hits.end());
    return;
  }
  // The keys are made once per hit instead of twice per comparison.
  std::vector<THitKey> Keys(Hits.size());
  for (std::size_t I = 0; I < Hits.size(); ++I)
    MakeHitKey(*Hits[I], *Column, Keys[I]);
  // With Reverse, equal keys still compare as 0, which is not less than 0. So stable_sort keeps
  // their found order.
  const int Order = Reverse ? -1 : 1;
  auto Compare = [&](std::size_t A, std::size_t B) {
    return Order * CompareHitKeys(Keys[A], Keys[B], *Column) < 0;
  };
  // The indices are sorted instead of the hits, so Keys[I] keeps matching Hits[I] inside Compare.
  std::vector<std::size_t> Index(Hits.size());
  std::iota(Index.begin(), Index.end(), std::size_t{0});
  std::stable_sort(Index.begin(), Index.end(), Compare);
  std::vector<const TFileFound*> Sorted;
  Sorted.reserve(Hits.size());
  for (std::size_t I : Index)
    Sorted.push_back(Hits[I]);
  Hits.swap(Sorted);
}

namespace {

// Names on Linux may hold any byte but '/' and NUL, tabs and line feeds included, so the fields
// of --long are escaped there. Windows names cannot hold control characters, and escaping the
// backslashes of its paths would only double them: its fields are written as they are.
constexpr bool EscapeLongFields = PathDelimiter == u'/';

void AppendField(std::string_view Field, std::string& Out) {
  if (EscapeLongFields) {
    AppendLongField(Field, Out);
  } else {
    Out += Field;
  }
}

}  // namespace

void AppendLongField(std::string_view Field, std::string& Out) {
  for (const char C : Field) {
    switch (C) {
      case '\t':
        Out += "\\t";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\\':
        Out += "\\\\";
        break;
      default:
        Out += C;
    }
  }
}

TRecordFormatter::TRecordFormatter(bool Long, bool NullTerminated, TTypeNameFunc TypeName)
    : FLong(Long), FEnd(NullTerminated ? '\0' : '\n'), FTypeName(std::move(TypeName)) {}

void TRecordFormatter::Append(const TFileFound& Hit, std::string& Out) {
  if (!FLong) {
    WideToNarrow(Hit.FullPath, FScratch);
    Out += FScratch;
    Out += FEnd;
    return;
  }
  WideToNarrow(Hit.Name, FScratch);
  AppendField(FScratch, Out);
  Out += '\t';
  WideToNarrow(Hit.Folder(), FScratch);
  AppendField(FScratch, Out);
  Out += '\t';
  Out += std::to_string(Hit.Size);
  Out += '\t';
  // Without a type function the Type field is empty, but the tab before it is still written.
  if (FTypeName) {
    WideToNarrow(FTypeName(Hit), FScratch);
    AppendField(FScratch, Out);
  }
  Out += FEnd;
}

void TRecordFormatter::AppendText(const NarrowString& Text, std::string& Out) const {
  Out += Text;
  Out += FEnd;
}

std::string FormatProgressLine(float Progress, int32_t Count) {
  constexpr int BarWidth = 30;
  // NaN fails every comparison, so the negated test sends it to 0.
  if (!(Progress >= 0.0f)) Progress = 0.0f;  // also NaN
  if (Progress > 1.0f) Progress = 1.0f;
  // Example: Progress 0.5 gives Filled 15 and Percent 50, so the line is
  // "[###############...............]  50%  7 found".
  const int Filled = static_cast<int>(std::floor(Progress * BarWidth));
  const int Percent = static_cast<int>(std::floor(Progress * 100.0f));
  std::string Line = "[";
  Line.append(Filled, '#');
  Line.append(BarWidth - Filled, '.');
  Line += "] ";
  std::string PercentText = std::to_string(Percent);
  // Right-aligns the percentage in three characters; 100 needs no padding.
  Line.append(3 - std::min<std::size_t>(3, PercentText.size()), ' ');
  Line += PercentText;
  Line += "%  ";
  Line += std::to_string(Count);
  Line += " found";
  return Line;
}

TOutputBuffer::TOutputBuffer(TSink Sink) : FSink(std::move(Sink)) {
  FText.reserve(Capacity);
}

void TOutputBuffer::Commit() {
  if (FFailed || FStopped) {
    Drop();
    return;
  }
  // An end is added only when text grew since the last end, so an empty Commit adds no empty
  // record.
  if (FText.size() > (FEnds.empty() ? 0 : FEnds.back())) FEnds.push_back(FText.size());
  if (FText.size() >= Capacity) Flush();
}

void TOutputBuffer::Flush() {
  if (!FText.empty() && !FFailed && !FStopped) {
    // Text appended after the last Commit gets its own end here.
    if (FEnds.empty() || FEnds.back() != FText.size()) FEnds.push_back(FText.size());
    std::size_t Written = 0;
    if (!FSink(FText.data(), FEnds, Written)) {
      FFailed = true;
    } else if (Written < FText.size()) {
      FStopped = true;
    }
  }
  // The buffer is emptied in every case, so it can take new records after each flush.
  Drop();
}

void TOutputBuffer::Drop() {
  FText.clear();
  FEnds.clear();
}
