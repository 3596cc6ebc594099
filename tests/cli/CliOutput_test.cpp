// Output of searchfiles-cli on its own: the order of hits, the records, the names that matched
// nothing, the progress line and the output buffer.
#include "cli/CliOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

namespace {

TFileFound MakeHit(const std::string& Name, const std::string& Folder, int64_t Size) {
  TFileFound Hit;
  Hit.Name = NarrowToWide(Name);
  Hit.SetFolder(NarrowToWide(Folder));
  Hit.FullPath = NarrowToWide(Folder + "/" + Name);
  Hit.Size = Size;
  return Hit;
}

// In the order found. Ties: 0 and 3 by name, 1, 4 and 5 by folder, 2 and 4 by size.
const std::vector<TFileFound>& SortFixture() {
  static const std::vector<TFileFound> Hits = {
      MakeHit("a.txt", "/r/sub", 9),    MakeHit("B.txt", "/r", 5000000000),
      MakeHit("readme", "/r/Sub2", 10), MakeHit("a.txt", "/r/sub/deeper", 3000000000),
      MakeHit("Readme", "/r", 10),      MakeHit("c", "/r", -1),
  };
  return Hits;
}

struct TSortCase {
  std::optional<TResultColumn> Column;
  bool Reverse;
  std::vector<int> Order;  // indexes into SortFixture
};

const TSortCase SortCases[] = {
    {std::nullopt, false, {0, 1, 2, 3, 4, 5}},
    {std::nullopt, true, {5, 4, 3, 2, 1, 0}},
    // Byte order: capitals first; equal names keep the order found in both directions.
    {rcName, false, {1, 4, 0, 3, 5, 2}},
    {rcName, true, {2, 5, 0, 3, 4, 1}},
    {rcType, false, {1, 4, 0, 3, 5, 2}},
    {rcType, true, {2, 5, 0, 3, 4, 1}},
    // A folder sorts before the longer folders it begins.
    {rcLocation, false, {1, 4, 5, 2, 0, 3}},
    {rcLocation, true, {3, 0, 2, 1, 4, 5}},
    // Signed 64-bit sizes, not their digits.
    {rcSize, false, {5, 0, 2, 4, 3, 1}},
    {rcSize, true, {1, 3, 2, 4, 0, 5}},
};

TEST(CliOutputTest, SortFoundOrdersLikeTheWindowAndKeepsTiesInTheOrderFound) {
  const std::vector<TFileFound>& Hits = SortFixture();
  for (const TSortCase& Case : SortCases) {
    SCOPED_TRACE(::testing::Message()
                 << "column " << (Case.Column ? static_cast<int>(*Case.Column) : -1)
                 << (Case.Reverse ? " reversed" : ""));
    std::vector<const TFileFound*> Sorted;
    for (const TFileFound& Hit : Hits)
      Sorted.push_back(&Hit);
    SortFound(Sorted, Case.Column, Case.Reverse);
    std::vector<int> Order;
    for (const TFileFound* Hit : Sorted)
      Order.push_back(static_cast<int>(Hit - Hits.data()));
    EXPECT_EQ(Order, Case.Order);
  }
}

TEST(CliOutputTest, RecordsArePathsOrTabSeparatedColumns) {
  const TFileFound Hit = MakeHit("a.txt", "/r/sub", 5000000000);
  std::vector<WideString> Asked;
  TTypeNameFunc TypeName = [&Asked](const TFileFound& Asked1) {
    Asked.push_back(Asked1.FullPath);
    return WideString(u"Text Document");
  };
  struct TCase {
    bool Long;
    bool Null;
    std::string Record;
  } Cases[] = {
      {false, false, "/r/sub/a.txt\n"},
      {false, true, std::string("/r/sub/a.txt") + '\0'},
      {true, false, "a.txt\t/r/sub\t5000000000\tText Document\n"},
      {true, true, std::string("a.txt\t/r/sub\t5000000000\tText Document") + '\0'},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << "long " << Case.Long << " null " << Case.Null);
    TRecordFormatter Formatter(Case.Long, Case.Null, TypeName);
    std::string Out = "before;";
    Formatter.Append(Hit, Out);
    EXPECT_EQ(Out, "before;" + Case.Record);
  }
  // The type is asked for the full path, and only for long records.
  EXPECT_EQ(Asked, (std::vector<WideString>{u"/r/sub/a.txt", u"/r/sub/a.txt"}));
}

TEST(CliOutputTest, LongFieldsEscapeTabsLineFeedsAndBackslashes) {
  struct TCase {
    std::string Field, Escaped;
  } Cases[] = {
      {"plain.txt", "plain.txt"}, {"a\tb", "a\\tb"},          {"a\nb", "a\\nb"},
      {"a\\tb", "a\\\\tb"},  // a backslash and a t: not a tab once read back
      {"\t\n\\", "\\t\\n\\\\"},   {"cr\rstays", "cr\rstays"}, {"\xFF\x80 bytes", "\xFF\x80 bytes"},
  };
  for (const TCase& Case : Cases) {
    std::string Out = "before;";
    AppendLongField(Case.Field, Out);
    EXPECT_EQ(Out, "before;" + Case.Escaped) << Case.Field;
  }

  // Records: each field escaped on Linux (where names may hold tabs and line feeds; Windows
  // names cannot, and its backslashes stay single), paths of plain records exact.
  TFileFound Hit = MakeHit("a\tb\nc", "/r/x\\y", 7);
  TTypeNameFunc TypeName = [](const TFileFound&) { return WideString(u"Type\twith tab"); };
  const bool Escaped = PathDelimiter == u'/';
  std::string Out;
  TRecordFormatter(true, false, TypeName).Append(Hit, Out);
  EXPECT_EQ(Out, Escaped ? "a\\tb\\nc\t/r/x\\\\y\t7\tType\\twith tab\n"
                         : "a\tb\nc\t/r/x\\y\t7\tType\twith tab\n");
  Out.clear();
  TRecordFormatter(true, true, TypeName).Append(Hit, Out);
  EXPECT_EQ(Out, Escaped ? std::string("a\\tb\\nc\t/r/x\\\\y\t7\tType\\twith tab") + '\0'
                         : std::string("a\tb\nc\t/r/x\\y\t7\tType\twith tab") + '\0');
  for (const bool Null : {false, true}) {
    Out.clear();
    TRecordFormatter(false, Null, TypeName).Append(Hit, Out);
    EXPECT_EQ(Out, std::string("/r/x\\y/a\tb\nc") + (Null ? '\0' : '\n'));
  }
}

TEST(CliOutputTest, LongRecordWithoutTypeProviderHasEmptyType) {
  TRecordFormatter Formatter(true, false, nullptr);
  std::string Out;
  Formatter.Append(MakeHit("x", "/d", 0), Out);
  EXPECT_EQ(Out, "x\t/d\t0\t\n");
  Formatter.AppendText("name", Out);
  EXPECT_EQ(Out, "x\t/d\t0\t\nname\n");
}

TEST(CliOutputTest, MissingNamesAreDistinctAndComparedLikeTheSearch) {
  const NarrowString Umlaut = WideToNarrow(u"\u00E4rger.txt");
  TMissingNames Missing({"a.txt", "NOPE", "nope", "B.TXT", "other", "", Umlaut, "a.txt"});
  EXPECT_EQ(Missing.Missing(), (TStringList{"a.txt", "NOPE", "B.TXT", "other", Umlaut}));

  TFileFound Hit;
  for (const char16_t* Name : {u"A.TXT", u"b.txt", u"b.txt.bak", u"\u00C4RGER.TXT"}) {
    Hit.Name = Name;
    Missing.Found(Hit);
  }
  EXPECT_EQ(Missing.Missing(), (TStringList{"NOPE", "other"}));
  Hit.Name = u"Nope";
  Missing.Found(Hit);
  EXPECT_EQ(Missing.Missing(), (TStringList{"other"}));
}

TEST(CliOutputTest, ProgressLineShowsBarPercentAndCount) {
  struct TCase {
    float Progress;
    int32_t Count;
    std::string Line;
  } Cases[] = {
      {0.0f, 0, "[..............................]   0%  0 found"},
      {0.5f, 1, "[###############...............]  50%  1 found"},
      {0.999f, 12345, "[#############################.]  99%  12345 found"},
      {1.0f, 7, "[##############################] 100%  7 found"},
      {2.0f, 7, "[##############################] 100%  7 found"},
      {-1.0f, 7, "[..............................]   0%  7 found"},
      {std::numeric_limits<float>::quiet_NaN(), 7,
       "[..............................]   0%  7 found"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(FormatProgressLine(Case.Progress, Case.Count), Case.Line) << Case.Progress;
  }
}

TEST(CliOutputTest, OutputBufferWritesInLargeBlocks) {
  std::vector<std::size_t> Writes;
  std::vector<std::size_t> FirstEnds;
  TOutputBuffer Out([&](const char*, std::span<const std::size_t> Ends, std::size_t& Written) {
    if (Writes.empty()) FirstEnds.assign(Ends.begin(), Ends.end());
    Writes.push_back(Ends.back());
    Written = Ends.back();
    return true;
  });
  for (int I = 0; I < 100; ++I) {
    Out.Text() += "a line\n";
    Out.Commit();
  }
  EXPECT_TRUE(Writes.empty());
  Out.Flush();
  EXPECT_EQ(Writes, std::vector<std::size_t>{700});
  // The sink is told where each record ends.
  ASSERT_EQ(FirstEnds.size(), 100u);
  for (std::size_t I = 0; I < FirstEnds.size(); ++I)
    EXPECT_EQ(FirstEnds[I], 7 * (I + 1));
  Out.Flush();
  EXPECT_EQ(Writes.size(), 1u);  // nothing new, nothing written

  Writes.clear();
  const std::string Line(1000, 'x');
  for (std::size_t Total = 0; Total < 3 * TOutputBuffer::Capacity; Total += Line.size()) {
    Out.Text() += Line;
    Out.Commit();
  }
  Out.Flush();
  ASSERT_EQ(Writes.size(), 3u);
  for (std::size_t Size : Writes)
    EXPECT_GE(Size, std::size_t{1000});
  EXPECT_FALSE(Out.Failed());
}

TEST(CliOutputTest, OutputBufferStopsAfterAFailedWrite) {
  int Calls = 0;
  TOutputBuffer Out([&Calls](const char*, std::span<const std::size_t>, std::size_t&) {
    ++Calls;
    return false;
  });
  Out.Text() += "x\n";
  Out.Flush();
  EXPECT_TRUE(Out.Failed());
  EXPECT_FALSE(Out.Accepting());
  Out.Text() += "y\n";
  Out.Flush();
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Out.Text().empty());
}

// A sink that stops early (an interrupt) has ended the output with a whole record: nothing
// after it reaches the sink again, and what is appended later is dropped.
TEST(CliOutputTest, OutputBufferEndsWhereTheSinkStopped) {
  std::string Sent;
  std::vector<std::vector<std::size_t>> Blocks;
  std::size_t StopAfterRecords = 0;  // 0: take everything
  TOutputBuffer Out([&](const char* Data, std::span<const std::size_t> Ends, std::size_t& Written) {
    Blocks.emplace_back(Ends.begin(), Ends.end());
    Written = StopAfterRecords == 0            ? Ends.back()
              : StopAfterRecords > Ends.size() ? Ends.back()
                                               : Ends[StopAfterRecords - 1];
    Sent.append(Data, Written);
    return true;
  });
  // Records of different lengths, one of them longer than the buffer, and one appended in two
  // parts before its Commit.
  const std::string Long(TOutputBuffer::Capacity + 10, 'L');
  Out.Text() += "one\n";
  Out.Commit();
  Out.Text() += "tw";
  Out.Text() += "o\n";
  Out.Commit();
  Out.Text() += Long + "\n";
  Out.Commit();  // past the capacity: flushed
  ASSERT_EQ(Blocks.size(), 1u);
  EXPECT_EQ(Blocks[0], (std::vector<std::size_t>{4, 8, 8 + Long.size() + 1}));
  EXPECT_EQ(Sent, "one\ntwo\n" + Long + "\n");

  StopAfterRecords = 2;
  for (const char* Record : {"three\n", "four\n", "five\n"}) {
    Out.Text() += Record;
    Out.Commit();
  }
  Out.Text() += "six, not committed";
  Out.Flush();
  ASSERT_EQ(Blocks.size(), 2u);
  // Text appended after the last Commit counts as one record.
  EXPECT_EQ(Blocks[1], (std::vector<std::size_t>{6, 11, 16, 34}));
  EXPECT_TRUE(Out.Stopped());
  EXPECT_FALSE(Out.Failed());
  EXPECT_FALSE(Out.Accepting());
  EXPECT_EQ(Sent, "one\ntwo\n" + Long + "\nthree\nfour\n");

  StopAfterRecords = 0;
  Out.Text() += "seven\n";
  Out.Commit();
  EXPECT_TRUE(Out.Text().empty());
  Out.Text() += "eight\n";
  Out.Flush();
  EXPECT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Sent, "one\ntwo\n" + Long + "\nthree\nfour\n");
}

}  // namespace
