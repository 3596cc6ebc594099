#include "engine/HashTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A data object that counts its deletions.
class TCounted : public TObject {
 public:
  explicit TCounted(int& Deleted) : FDeleted(Deleted) {}
  ~TCounted() override { ++FDeleted; }

 private:
  int& FDeleted;
};

TEST(HashKey, KnownValues) {
  struct Case {
    std::u16string_view Key;
    uint16_t Buckets;
    uint16_t Expected;
  };
  const Case Cases[] = {
      {u"", 2711, 0},
      {u"a", 2711, 97},
      {u"ab", 2711, 1650},
      {u"abc", 2711, 2100},
      {u"abcdefgh", 2711, 17},  // the folding step runs: h ends as 0x089ABAA8
      {u"abcdefgh", 0xFFFF, 0x089ABAA8u % 0xFFFF},
      {u"\u0161", 2711, 97},  // š: only the low byte of a code unit counts
      {u"\u4E61", 2711, 97},  // so does the CJK unit with the same low byte
      {u"A", 2711, 65},       // no lower-casing in the hash itself
      {u"readme.txt", 1, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToNarrow(C.Key) + " / " + std::to_string(C.Buckets));
    EXPECT_EQ(HashKey(C.Key, C.Buckets), C.Expected);
  }
}

TEST(HashKey, StaysBelowTheBucketCountForLongKeys) {
  WideString Key;
  for (int I = 0; I < 1000; ++I) {
    Key.push_back(static_cast<char16_t>(0x20 + I % 0x5F));
    ASSERT_LT(HashKey(Key, 2711), 2711);
  }
}

TEST(THashTable, StartsEmptyWithFixedBuckets) {
  THashTable Table;
  EXPECT_EQ(Table.BucketCount(), 2711);
  EXPECT_FALSE(Table.Contains(u""));
  EXPECT_FALSE(Table.Contains(u"a"));
}

TEST(THashTable, LookupsOfAMissingKeyLeaveNoEntry) {
  THashTable Table;
  EXPECT_FALSE(Table.Contains(u"missing"));
  EXPECT_EQ(Table.GetData(u"missing"), nullptr);
  EXPECT_EQ(Table.Find(u"missing", false), nullptr);
  EXPECT_FALSE(Table.Contains(u"missing"));
  THashValue* Created = Table.Find(u"missing", true);
  ASSERT_NE(Created, nullptr);
  EXPECT_EQ(Created->Data, nullptr);
  EXPECT_EQ(Table.Find(u"missing", false), Created);
}

TEST(THashTable, KeyedOperationsIgnoreCase) {
  THashTable Table;
  int Deleted = 0;
  TCounted Data(Deleted);
  Table.SetData(u"readme.txt", &Data);
  EXPECT_TRUE(Table.Contains(u"README.TXT"));
  EXPECT_EQ(Table.GetData(u"ReadMe.Txt"), &Data);
  EXPECT_FALSE(Table.Contains(u"readme.txt.bak"));
  EXPECT_FALSE(Table.Contains(u"readme.tx"));
  // The stored key is the lower-cased one; Find takes its key unchanged.
  ASSERT_NE(Table.Find(u"readme.txt", false), nullptr);
  EXPECT_EQ(Table.Find(u"readme.txt", false)->Key, u"readme.txt");
  EXPECT_EQ(Table.Find(u"README.TXT", false), nullptr);
}

TEST(THashTable, NonAsciiLettersIgnoreCase) {
  struct Case {
    std::u16string_view Stored;
    std::u16string_view Looked;
  };
  const Case Cases[] = {
      {u"\u00E4rger.txt", u"\u00C4RGER.TXT"},                                  // ärger / ÄRGER
      {u"\u03C3\u03BF\u03C6\u03AF\u03B1", u"\u03A3\u039F\u03A6\u038A\u0391"},  // σοφία / ΣΟΦΊΑ
      {u"\u0434\u043E\u043C", u"\u0414\u041E\u041C"},                          // дом / ДОМ
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToNarrow(C.Stored));
    THashTable Table;
    Table.SetData(C.Stored, nullptr);
    EXPECT_TRUE(Table.Contains(C.Looked));
    EXPECT_TRUE(Table.Contains(C.Stored));
  }
}

TEST(THashTable, KeysSharingABucketStayApart) {
  THashTable Table;
  int Deleted = 0;
  TCounted A(Deleted), S(Deleted);
  Table.SetData(u"a", &A);
  Table.SetData(u"\u0161", &S);  // š
  ASSERT_EQ(HashKey(u"a", Table.BucketCount()), HashKey(u"\u0161", Table.BucketCount()));
  EXPECT_EQ(Table.GetData(u"a"), &A);
  EXPECT_EQ(Table.GetData(u"\u0161"), &S);
  EXPECT_EQ(Table.GetData(u"\u0160"), &S);  // Š lower-cases to š
}

TEST(THashTable, SetDataTwiceKeepsOneEntryAndTheSecondData) {
  THashTable Table;
  int Deleted = 0;
  auto First = std::make_unique<TCounted>(Deleted);
  auto Second = std::make_unique<TCounted>(Deleted);
  Table.SetData(u"Key", First.get());
  THashValue* Entry = Table.Find(u"key", false);
  Table.SetData(u"KEY", Second.get());
  EXPECT_EQ(Table.Find(u"key", false), Entry);
  EXPECT_EQ(Table.GetData(u"key"), Second.get());
  EXPECT_EQ(Deleted, 0);
}

TEST(THashTable, NullDataIsPresentButGivesNull) {
  THashTable Table;
  Table.SetData(u"name", nullptr);
  EXPECT_TRUE(Table.Contains(u"NAME"));
  EXPECT_EQ(Table.GetData(u"NAME"), nullptr);
}

TEST(THashTable, EmptyKeyIsStoredLikeAnyOther) {
  THashTable Table;
  int Deleted = 0;
  TCounted Data(Deleted);
  EXPECT_FALSE(Table.Contains(u""));
  Table.SetData(u"", &Data);
  EXPECT_TRUE(Table.Contains(u""));
  EXPECT_EQ(Table.GetData(u""), &Data);
  Table.Clear();
  EXPECT_FALSE(Table.Contains(u""));
}

TEST(THashTable, ClearRemovesEveryEntryAndNeverFreesData) {
  THashTable Table;
  int Deleted = 0;
  TCounted A(Deleted), S(Deleted), B(Deleted);
  Table.SetData(u"a", &A);
  Table.SetData(u"\u0161", &S);  // same bucket as a
  Table.SetData(u"b", &B);
  Table.SetData(u"none", nullptr);
  Table.Clear();
  EXPECT_EQ(Deleted, 0);
  for (std::u16string_view Key : {u"a", u"\u0161", u"b", u"none"}) {
    SCOPED_TRACE(WideToNarrow(Key));
    EXPECT_FALSE(Table.Contains(Key));
  }
  // The table takes entries again, in the buckets used before and in others.
  Table.SetData(u"a", &B);
  Table.SetData(u"c", nullptr);
  EXPECT_EQ(Table.GetData(u"A"), &B);
  EXPECT_TRUE(Table.Contains(u"C"));
  EXPECT_FALSE(Table.Contains(u"b"));
}

TEST(THashTable, DestructionNeverFreesData) {
  int Deleted = 0;
  TCounted Data(Deleted);
  {
    THashTable Table;
    Table.SetData(u"x", &Data);
  }
  EXPECT_EQ(Deleted, 0);
}

}  // namespace

namespace {

// The name set answers as the fixed table does for the same names, whatever their number.
TEST(TNameSet, AnswersAsTheHashTableDoes) {
  const std::u16string_view Stored[] = {u"readme.txt", u"a",       u"\u0161",        u"",
                                        u"ReadMe.TXT", u"LICENSE", u"\u00C9t\u00E9", u"abcdefgh"};
  const std::u16string_view Asked[] = {
      u"README.TXT", u"readme.txt.bak", u"readme.tx",     u"A",        u"\u0160",  u"\u4E61",
      u"",           u"license",        u"\u00E9T\u00C9", u"ABCDEFGH", u"abcdefg", u"b"};
  THashTable Table;
  TNameSet Set;
  for (std::u16string_view Key : Stored) {
    Table.SetData(Key, nullptr);
    Set.Add(Key);
  }
  // readme.txt and ReadMe.TXT lower-case alike: one entry.
  EXPECT_EQ(Set.Count(), std::size(Stored) - 1);
  // Long names share the set's last length class: each is still told apart.
  const WideString Long(70, u'x'), LongUpper(70, u'X'), Longer(100, u'x'), Other(80, u'x');
  Table.SetData(Long, nullptr);
  Set.Add(Long);
  Table.SetData(Longer, nullptr);
  Set.Add(Longer);
  for (std::u16string_view Key : Asked) {
    SCOPED_TRACE(WideToNarrow(Key));
    EXPECT_EQ(Set.Contains(Key), Table.Contains(Key));
  }
  for (const WideString& Key : {Long, LongUpper, Longer, Other}) {
    SCOPED_TRACE(Key.size());
    EXPECT_EQ(Set.Contains(Key), Table.Contains(Key));
  }
  EXPECT_TRUE(Set.Contains(LongUpper));
  EXPECT_FALSE(Set.Contains(Other));
}

TEST(TNameSet, AMillionNamesGrowAndAreAllFound) {
  // Names that share their last characters, as a list of files of one kind does: the slot must
  // not come from the hash's low bits alone.
  auto NameOf = [](int I) { return NarrowToWide("name-" + std::to_string(I) + ".txt"); };
  for (bool Reserved : {true, false}) {
    SCOPED_TRACE(Reserved ? "reserved" : "grown");
    TNameSet Set;
    const int Count = 1000000;
    if (Reserved) Set.Reserve(Count);
    for (int I = 0; I < Count; ++I)
      Set.Add(NameOf(I));
    EXPECT_EQ(Set.Count(), static_cast<std::size_t>(Count));
    int Missed = 0, Wrong = 0;
    for (int I = 0; I < Count; I += 7)
      Missed += Set.Contains(NameOf(I)) ? 0 : 1;
    for (int I = Count; I < Count + 100000; ++I)
      Wrong += Set.Contains(NameOf(I)) ? 1 : 0;
    EXPECT_EQ(Missed, 0);
    EXPECT_EQ(Wrong, 0);
    EXPECT_TRUE(Set.Contains(u"NAME-999999.TXT"));
  }
}

// Names stay as given, in the order added; of names that lower-case alike the first is the set's,
// also when the later one comes after a build.
TEST(TNameSet, KeepsNamesAsGivenAndFindsTheFirstOfEqualKeys) {
  const std::u16string_view Added[] = {u"ReadMe.txt", u"b",          u"README.TXT", u"\u00C4rger",
                                       u"B",          u"\u00E4RGER", u"new"};
  const bool Duplicate[] = {false, false, true, false, true, true, false};
  TNameSet Set;
  for (std::size_t I = 0; I < std::size(Added); ++I) {
    Set.Add(Added[I]);
    if (I == 4) Set.Build();
  }
  EXPECT_EQ(Set.Count(), 4u);
  ASSERT_EQ(Set.Size(), std::size(Added));
  for (std::size_t I = 0; I < std::size(Added); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Set.Name(I), Added[I]);
    EXPECT_EQ(Set.IsDuplicate(I), Duplicate[I]);
  }
  WideString Scratch;
  EXPECT_EQ(Set.Find(u"readme.TXT", Scratch), 0u);
  EXPECT_EQ(Set.Find(u"B", Scratch), 1u);
  EXPECT_EQ(Set.Find(u"\u00E4rger", Scratch), 3u);
  EXPECT_EQ(Set.Find(u"NEW", Scratch), 6u);
  EXPECT_EQ(Set.Find(u"readme", Scratch), TNameSet::NotFound);
  EXPECT_EQ(Set.Find(u"", Scratch), TNameSet::NotFound);
}

TEST(TNameSet, NarrowNamesAreTheirWideForms) {
  const NarrowString Names[] = {"plain.txt", "MiXeD.TxT", WideToNarrow(u"\u00C4rger.txt"),
                                "\xFF\xFE"
                                "raw",
                                ""};
  TNameSet Narrow, Wide;
  for (const NarrowString& Name : Names) {
    Narrow.AddNarrow(Name);
    Wide.Add(NarrowToWide(Name));
  }
  ASSERT_EQ(Narrow.Size(), Wide.Size());
  for (std::size_t I = 0; I < Narrow.Size(); ++I)
    EXPECT_EQ(Narrow.Name(I), Wide.Name(I));
  for (const NarrowString& Name : Names) {
    for (const WideString& Asked : {NarrowToWide(Name), NarrowToWide("MIXED.txt"),
                                    WideString(u"\u00E4RGER.TXT"), NarrowToWide(Name) + u"x"}) {
      SCOPED_TRACE(WideToNarrow(Asked));
      EXPECT_EQ(Narrow.Contains(Asked), Wide.Contains(Asked));
    }
    EXPECT_TRUE(Narrow.Contains(NarrowToWide(Name)));
  }
}

// Keys that mix ASCII with other characters are lower-cased as the system does it, wherever the
// ASCII stands: the fixed table lower-cases every key with the system's mapping alone.
TEST(TNameSet, MixedKeysLowerCaseAsTheSystemDoes) {
  const std::u16string_view Stored[] = {u"ABC\u00C4DEF",  u"x\u0130Y", u"\U0001F600Ab",
                                        u"\u00C9T\u00C9", u"\u212A",   u"Zz"};
  const std::u16string_view Asked[] = {u"abc\u00E4def",
                                       u"ABC\u00C4DEF",
                                       u"abc\u00C4def",
                                       u"abcadef",
                                       u"X\u0130y",
                                       u"xiy",
                                       u"XIY",
                                       u"\U0001F600aB",
                                       u"\U0001F600ab",
                                       u"\U0001F601ab",
                                       u"\u00E9t\u00E9",
                                       u"\u00C9t\u00E9",
                                       u"k",
                                       u"K",
                                       u"\u212A",
                                       u"zZ",
                                       u"z"};
  THashTable Table;
  TNameSet Set;
  for (std::u16string_view Key : Stored) {
    Table.SetData(Key, nullptr);
    Set.Add(Key);
  }
  for (std::u16string_view Key : Asked) {
    SCOPED_TRACE(WideToNarrow(Key));
    EXPECT_EQ(Set.Contains(Key), Table.Contains(Key));
  }
  for (std::u16string_view Key : {u"abc\u00C4def", u"\U0001F600aB", u"\u00C9t\u00E9", u"zZ"})
    EXPECT_TRUE(Set.Contains(Key));
}

TEST(TNameSet, ClearEmptiesTheSet) {
  TNameSet Set;
  EXPECT_FALSE(Set.Contains(u""));
  Set.Add(u"x");
  Set.Add(u"");
  EXPECT_TRUE(Set.Contains(u""));
  Set.Clear();
  EXPECT_EQ(Set.Count(), 0u);
  EXPECT_FALSE(Set.Contains(u"x"));
  EXPECT_FALSE(Set.Contains(u""));
  Set.Add(u"y");
  EXPECT_TRUE(Set.Contains(u"Y"));
  EXPECT_FALSE(Set.Contains(u"x"));
}

// Two sets are equal when they hold the same names as given, in the same order: lookups built
// for one of them, or a name that merely lower-cases alike, change nothing of that.
TEST(TNameSet, EqualWhenTheSameNamesWereAddedInTheSameOrder) {
  struct TCase {
    std::vector<std::u16string_view> A, B;
    bool Equal;
  };
  const TCase Cases[] = {
      {{}, {}, true},
      {{u"a", u"b"}, {u"a", u"b"}, true},
      {{u"a", u"b"}, {u"b", u"a"}, false},
      {{u"a"}, {u"A"}, false},
      {{u"a", u"a"}, {u"a"}, false},
      {{u"a"}, {u"a", u""}, false},
      {{u"ab", u"c"}, {u"a", u"bc"}, false},
  };
  for (const TCase& C : Cases) {
    for (const bool BuildA : {false, true}) {
      TNameSet A, B;
      for (std::u16string_view Name : C.A)
        A.Add(Name);
      for (std::u16string_view Name : C.B)
        B.Add(Name);
      if (BuildA) A.Build();
      SCOPED_TRACE(std::to_string(&C - Cases) + (BuildA ? " built" : ""));
      EXPECT_EQ(A == B, C.Equal);
      EXPECT_EQ(B == A, C.Equal);
    }
  }
}

}  // namespace
