/*
 * Tests for the file-drag support. The block builders lay out a 20-byte DROPFILES header followed
 * by each non-empty name with its NUL, then one more NUL. TDragDrop serves that block as an
 * IDataObject for CF_HDROP only, building a fresh block from its current FFiles on every request.
 * TEnumerator lists that single format, and TDropSource decides whether a drag goes on, drops or
 * is cancelled. Two globals are shared across tests: FileListAlloc, the allocator the builders
 * call, which TAllocatorGuard puts back; and LiveDragObjects, the count of live objects, which
 * each test compares before and after to show that every reference it took was released.
 */
#include "shell/winDragDrop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winScoped.h"
#include "shell/winShellActions.h"

namespace {

using namespace std::string_literals;

// The cast turns each unsigned literal into the signed HRESULT type, so the expectations compare
// exact codes against what the methods return.
constexpr HRESULT kDV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT kE_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT kE_NOINTERFACE = static_cast<HRESULT>(0x80004002);

// The whole contents of a global block.
std::string ReadBlock(HGLOBAL Block) {
  // The length comes from GlobalSize, so the comparison covers every byte of the block, embedded
  // NULs included. A block that cannot be locked reads as the empty string, which no expected
  // block equals.
  TGlobalLock Lock(Block);
  if (!Lock.Data()) return {};
  return std::string(static_cast<const char*>(Lock.Data()), GlobalSize(Block));
}

// The 20-byte DROPFILES header that every block starts with: pFiles = 20, the rest zero.
const std::string kHeader = "\x14\0\0\0"s + std::string(16, '\0');

// Copies FileListFormat and changes only cfFormat, so a test varies just the clipboard format.
// 0x4242 is used elsewhere as a marker that a call wrote nothing.
FORMATETC Format(CLIPFORMAT ClipFormat) {
  FORMATETC Result = FileListFormat;
  Result.cfFormat = ClipFormat;
  return Result;
}

// A medium whose every member holds a recognisable value, to see what a call wrote.
STGMEDIUM SentinelMedium() {
  // These values are only compared with memcmp to see whether a call wrote the medium; they are
  // never released or used as handles.
  STGMEDIUM Medium{};
  Medium.tymed = 0x5A5A;
  Medium.hGlobal = reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(0x1234));
  Medium.pUnkForRelease = reinterpret_cast<IUnknown*>(static_cast<ULONG_PTR>(0x5678));
  return Medium;
}

// ptd is compared as a pointer, not by the device it points to; every format in these tests has a
// null ptd.
bool SameFormat(const FORMATETC& A, const FORMATETC& B) {
  return A.cfFormat == B.cfFormat && A.ptd == B.ptd && A.dwAspect == B.dwAspect &&
         A.lindex == B.lindex && A.tymed == B.tymed;
}

// A new TDragDrop holding Files, with one reference owned by the returned holder.
struct TDataObjectHolder {
  // A fresh TDragDrop starts with a count of 0, as the IUnknown test checks. The AddRef gives this
  // holder the one reference, and the destructor's Release frees the object unless a test took
  // more. FFiles is filled before any call, so every GetData sees these names.
  explicit TDataObjectHolder(TStringList Files) : Object(new TDragDrop) {
    Object->FFiles = std::move(Files);
    Object->AddRef();
  }
  ~TDataObjectHolder() { Object->Release(); }
  TDataObjectHolder(const TDataObjectHolder&) = delete;
  TDataObjectHolder& operator=(const TDataObjectHolder&) = delete;
  TDragDrop* operator->() const { return Object; }
  TDragDrop* Object;
};

// Restores the real allocator after a test that made allocation fail.
struct TAllocatorGuard {
  // FileListAlloc is what the builders allocate through. The destructor restores GlobalAlloc even
  // when an ASSERT leaves the test early, so a failing allocator never reaches a later test.
  explicit TAllocatorGuard(TGlobalAllocProc Replacement) { FileListAlloc = Replacement; }
  ~TAllocatorGuard() { FileListAlloc = &GlobalAlloc; }
};

// ---------------------------------------------------------------------------------------------
// The file-list block

struct TBlockCase {
  const char* Name;
  TStringList Files;
  std::string Expected;  // the whole block
};

// Empty names add no bytes. An empty list still gets the closing NUL, giving a 21-byte block, and
// a leading empty name does not end the list early.
TEST(FileListBlockTest, LayoutOfTheBlock) {
  const TBlockCase Cases[] = {
      {"8-byte path, empty string, 4-byte path",
       {"C:\\a.txt", "", "C:\\b"},
       kHeader + "C:\\a.txt\0C:\\b\0\0"s},
      {"no strings", {}, kHeader + "\0"s},
      {"only empty strings", {"", ""}, kHeader + "\0"s},
      {"an empty string first does not end the list", {"", "x"}, kHeader + "x\0\0"s},
      {"one path", {"C:\\Data\\readme.txt"}, kHeader + "C:\\Data\\readme.txt\0\0"s},
      {"bytes of the code page are copied unchanged",
       {"C:\\\xE9t\xE9", "D:\\\xFF"},
       kHeader + "C:\\\xE9t\xE9\0D:\\\xFF\0\0"s},
  };
  for (const TBlockCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const HGLOBAL Block = BuildFileListBlock(Case.Files);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(ReadBlock(Block), Case.Expected);
    // A non-zero lock count would mean the builder left its own lock on the block it hands out;
    // the receiver locks it itself.
    EXPECT_EQ(GlobalFlags(Block) & GMEM_LOCKCOUNT, 0u) << "the block must be handed out unlocked";
    GlobalFree(Block);
    // The name list must equal the block without its 20-byte header, so both builders share one
    // layout for the names.
    EXPECT_EQ(BuildFileNameList(Case.Files), Case.Expected.substr(20));
  }
}

// Worked size: 20 header + (8 + 1) + (4 + 1) + 1 closing NUL = 35; the empty string contributes
// nothing.
TEST(FileListBlockTest, ExampleBlockIs35Bytes) {
  const HGLOBAL Block = BuildFileListBlock({"12345678", "", "abcd"});
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(GlobalSize(Block), 35u);
  GlobalFree(Block);
}

// The shell reads the block as the file list it is meant to be.
TEST(FileListBlockTest, ShellReadsTheNames) {
  // Index 0xFFFFFFFF asks DragQueryFileA for the count. The skipped empty name gives 2, so index 1
  // is the third string passed in.
  const HGLOBAL Block = BuildFileListBlock({"C:\\one.txt", "", "C:\\two\\three"});
  ASSERT_NE(Block, nullptr);
  const auto Drop = static_cast<HDROP>(Block);
  ASSERT_EQ(DragQueryFileA(Drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char Name[MAX_PATH] = {};
  DragQueryFileA(Drop, 0, Name, MAX_PATH);
  EXPECT_STREQ(Name, "C:\\one.txt");
  DragQueryFileA(Drop, 1, Name, MAX_PATH);
  EXPECT_STREQ(Name, "C:\\two\\three");
  GlobalFree(Block);
}

// A name outside the ANSI code page has no exact narrow form: the wide block carries it exactly,
// with fWide set, and the shell reads it back in both forms of DragQueryFile.
TEST(FileListBlockTest, WideBlockCarriesNamesOutsideTheCodePage) {
  const WideString Greek = u"C:\\\u03b1\u03b2\u03b3.txt";
  const HGLOBAL Block = BuildWideFileListBlock({Greek, u"", u"C:\\b"});
  ASSERT_NE(Block, nullptr);
  // 20-byte header, then (10 + 1) + (4 + 1) + 1 code units.
  EXPECT_EQ(GlobalSize(Block), 20u + 17u * 2u);
  {
    // The header is read while the block is locked. fWide tells the shell to read the names as
    // UTF-16 units, and the lock is released before DragQueryFileW locks the block itself.
    const auto* Header = static_cast<const DROPFILES*>(GlobalLock(Block));
    ASSERT_NE(Header, nullptr);
    EXPECT_EQ(Header->pFiles, 20u);
    EXPECT_TRUE(Header->fWide);
    EXPECT_FALSE(Header->fNC);
    GlobalUnlock(Block);
  }
  const auto Drop = static_cast<HDROP>(Block);
  ASSERT_EQ(DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0), 2u);
  wchar_t Name[MAX_PATH] = {};
  DragQueryFileW(Drop, 0, Name, MAX_PATH);
  EXPECT_EQ(WideString(reinterpret_cast<const char16_t*>(Name)), Greek);
  DragQueryFileW(Drop, 1, Name, MAX_PATH);
  EXPECT_EQ(WideString(reinterpret_cast<const char16_t*>(Name)), u"C:\\b");
  GlobalFree(Block);
}

TEST(FileListBlockTest, OnlyPathsWithoutAnExactNarrowFormTakeTheWideBlock) {
  // One path that loses characters in the narrow conversion makes the whole set fail, as the Greek
  // alpha does in the second call.
  EXPECT_TRUE(PathsSurviveNarrowing({u"C:\\plain\\name.txt", u"C:\\a b"}));
  EXPECT_FALSE(PathsSurviveNarrowing({u"C:\\plain.txt", u"C:\\\u03b1.txt"}));

  IDataObject* Data = nullptr;
  IDropSource* Source = nullptr;
  // The objects built for wide names serve the wide block through the same FileListFormat. The
  // block and both references are the caller's to release afterwards.
  ASSERT_TRUE(CreateWideFileDragObjects({u"C:\\\u03b1.txt"}, &Data, &Source));
  FORMATETC Format = FileListFormat;
  STGMEDIUM Medium{};
  ASSERT_EQ(Data->GetData(&Format, &Medium), S_OK);
  wchar_t Name[MAX_PATH] = {};
  ASSERT_EQ(DragQueryFileW(static_cast<HDROP>(Medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 1u);
  DragQueryFileW(static_cast<HDROP>(Medium.hGlobal), 0, Name, MAX_PATH);
  EXPECT_EQ(WideString(reinterpret_cast<const char16_t*>(Name)), u"C:\\\u03b1.txt");
  GlobalFree(Medium.hGlobal);
  Source->Release();
  Data->Release();
}

// When allocation yields null, the builder reports null instead of a block.
TEST(FileListBlockTest, NoBlockWhenAllocationFails) {
  const TAllocatorGuard Guard([](UINT, SIZE_T) -> HGLOBAL { return nullptr; });
  EXPECT_EQ(BuildFileListBlock({"C:\\a"}), nullptr);
}

TEST(FileListBlockTest, NoBlockWhenLockingFails) {
  // A zero-byte moveable block is allocated discarded: GlobalLock gives null for it.
  const TAllocatorGuard Guard([](UINT, SIZE_T) { return GlobalAlloc(GMEM_MOVEABLE, 0); });
  EXPECT_EQ(BuildFileListBlock({"C:\\a"}), nullptr);
}

// ---------------------------------------------------------------------------------------------
// TDragDrop as IDataObject

TEST(DataObjectTest, GetDataHandsOutANewBlockEachCall) {
  // Each GetData returns a new block with the same bytes, tymed HGLOBAL and no pUnkForRelease.
  // ReleaseStgMedium can therefore free each one, and the two frees do not clash because the
  // handles differ.
  TDataObjectHolder Data({"C:\\a.txt", "C:\\b"});
  FORMATETC Requested = FileListFormat;
  STGMEDIUM First = SentinelMedium();
  STGMEDIUM Second = SentinelMedium();
  ASSERT_EQ(Data->GetData(&Requested, &First), S_OK);
  ASSERT_EQ(Data->GetData(&Requested, &Second), S_OK);
  EXPECT_EQ(First.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  EXPECT_EQ(First.pUnkForRelease, nullptr);
  EXPECT_NE(First.hGlobal, Second.hGlobal);
  EXPECT_EQ(ReadBlock(First.hGlobal), kHeader + "C:\\a.txt\0C:\\b\0\0"s);
  EXPECT_EQ(ReadBlock(First.hGlobal), ReadBlock(Second.hGlobal));
  // The receiver owns the blocks.
  ReleaseStgMedium(&First);
  ReleaseStgMedium(&Second);
}

// FFiles is read on every call rather than captured once, so a name pushed after the first GetData
// appears in the second block.
TEST(DataObjectTest, EveryCallReadsTheCurrentList) {
  TDataObjectHolder Data({"C:\\a"});
  FORMATETC Requested = FileListFormat;
  STGMEDIUM Medium{};
  ASSERT_EQ(Data->GetData(&Requested, &Medium), S_OK);
  EXPECT_EQ(ReadBlock(Medium.hGlobal), kHeader + "C:\\a\0\0"s);
  ReleaseStgMedium(&Medium);
  Data->FFiles.push_back("C:\\b");
  ASSERT_EQ(Data->GetData(&Requested, &Medium), S_OK);
  EXPECT_EQ(ReadBlock(Medium.hGlobal), kHeader + "C:\\a\0C:\\b\0\0"s);
  ReleaseStgMedium(&Medium);
}

// Aspect, index, tymed and target device are all ignored: even a TYMED_NULL or TYMED_ISTREAM
// request receives an HGLOBAL block. QueryGetData gives S_OK for the same requests, so it agrees
// with GetData.
TEST(DataObjectTest, OnlyTheClipboardFormatIsExamined) {
  DVTARGETDEVICE Device{};
  const FORMATETC Requests[] = {
      {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
      {CF_HDROP, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL},
      {CF_HDROP, nullptr, DVASPECT_CONTENT, 3, TYMED_HGLOBAL},
      {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM},
      {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL},
      {CF_HDROP, &Device, DVASPECT_THUMBNAIL, 7, TYMED_FILE | TYMED_GDI},
  };
  TDataObjectHolder Data({"C:\\a"});
  for (const FORMATETC& Request : Requests) {
    SCOPED_TRACE(testing::Message() << "aspect " << Request.dwAspect << ", index " << Request.lindex
                                    << ", tymed " << Request.tymed);
    FORMATETC Copy = Request;
    STGMEDIUM Medium = SentinelMedium();
    ASSERT_EQ(Data->GetData(&Copy, &Medium), S_OK);
    EXPECT_EQ(Medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(ReadBlock(Medium.hGlobal), kHeader + "C:\\a\0\0"s);
    ReleaseStgMedium(&Medium);
    EXPECT_EQ(Data->QueryGetData(&Copy), S_OK);
  }
}

// For any cfFormat other than CF_HDROP, both getters return DV_E_FORMATETC without writing the
// medium. QueryGetData answers S_FALSE rather than an error code.
TEST(DataObjectTest, OtherFormatsAreRefused) {
  const CLIPFORMAT Others[] = {0, CF_TEXT, CF_UNICODETEXT, CF_HDROP - 1, CF_HDROP + 1, 0xC000};
  TDataObjectHolder Data({"C:\\a"});
  for (const CLIPFORMAT Other : Others) {
    SCOPED_TRACE(testing::Message() << "cfFormat " << Other);
    FORMATETC Requested = Format(Other);
    STGMEDIUM Medium = SentinelMedium();
    EXPECT_EQ(Data->GetData(&Requested, &Medium), kDV_E_FORMATETC);
    EXPECT_EQ(Data->GetDataHere(&Requested, &Medium), kDV_E_FORMATETC);
    const STGMEDIUM Untouched = SentinelMedium();
    EXPECT_EQ(std::memcmp(&Medium, &Untouched, sizeof Medium), 0) << "the medium was written";
    EXPECT_EQ(Data->QueryGetData(&Requested), S_FALSE);
  }
}

// GetDataHere does not fill the caller's block. It overwrites hGlobal with a new block and neither
// writes nor frees the old one, which is why the test still frees Previous itself.
TEST(DataObjectTest, GetDataHereReplacesTheMediumWithANewBlock) {
  TDataObjectHolder Data({"C:\\a"});
  const HGLOBAL Previous = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(Previous, nullptr);
  {
    // The lock ends with this scope, before the block is placed in the medium.
    TGlobalLock Lock(Previous);
    std::memcpy(Lock.Data(), "keep", 4);
  }
  STGMEDIUM Medium{};
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = Previous;
  FORMATETC Requested = FileListFormat;
  ASSERT_EQ(Data->GetDataHere(&Requested, &Medium), S_OK);
  EXPECT_NE(Medium.hGlobal, Previous);
  EXPECT_EQ(Medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  EXPECT_EQ(Medium.pUnkForRelease, nullptr);
  EXPECT_EQ(ReadBlock(Medium.hGlobal), kHeader + "C:\\a\0\0"s);
  EXPECT_EQ(ReadBlock(Previous), "keep") << "the block held before must be left alone";
  ReleaseStgMedium(&Medium);
  GlobalFree(Previous);
}

// Both failure modes surface from both getters as E_OUTOFMEMORY, and the medium keeps every
// sentinel value. The guard is built inside the loop, so the real allocator is back after each
// case.
TEST(DataObjectTest, OutOfMemoryLeavesTheMediumUntouched) {
  struct TCase {
    const char* Name;
    TGlobalAllocProc Alloc;
  };
  const TCase Cases[] = {
      {"allocation fails", [](UINT, SIZE_T) -> HGLOBAL { return nullptr; }},
      {"locking fails", [](UINT, SIZE_T) { return GlobalAlloc(GMEM_MOVEABLE, 0); }},
  };
  TDataObjectHolder Data({"C:\\a"});
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TAllocatorGuard Guard(Case.Alloc);
    FORMATETC Requested = FileListFormat;
    STGMEDIUM Medium = SentinelMedium();
    EXPECT_EQ(Data->GetData(&Requested, &Medium), E_OUTOFMEMORY);
    EXPECT_EQ(Data->GetDataHere(&Requested, &Medium), E_OUTOFMEMORY);
    const STGMEDIUM Untouched = SentinelMedium();
    EXPECT_EQ(std::memcmp(&Medium, &Untouched, sizeof Medium), 0);
  }
}

// Each unsupported method returns E_NOTIMPL. Out structures and the connection cookie stay as they
// were, and only EnumDAdvise clears its out pointer.
TEST(DataObjectTest, UnsupportedMethodsAnswerNotImplemented) {
  TDataObjectHolder Data({"C:\\a"});
  FORMATETC In = FileListFormat;
  FORMATETC Out = Format(0x4242);
  EXPECT_EQ(Data->GetCanonicalFormatEtc(&In, &Out), kE_NOTIMPL);
  EXPECT_EQ(Out.cfFormat, 0x4242) << "nothing is written";

  // SetData does not take the medium over: it stays the caller's to free.
  STGMEDIUM Medium{};
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 8);
  // Even with fRelease TRUE the 8-byte block survives, so ownership stays with the caller, who
  // frees it below.
  EXPECT_EQ(Data->SetData(&In, &Medium, TRUE), kE_NOTIMPL);
  EXPECT_EQ(GlobalSize(Medium.hGlobal), 8u);
  ReleaseStgMedium(&Medium);

  DWORD Connection = 77;
  EXPECT_EQ(Data->DAdvise(&In, ADVF_NODATA, nullptr, &Connection), kE_NOTIMPL);
  EXPECT_EQ(Connection, 77u);
  EXPECT_EQ(Data->DUnadvise(1), kE_NOTIMPL);

  IEnumSTATDATA* Advises = reinterpret_cast<IEnumSTATDATA*>(static_cast<ULONG_PTR>(0x99));
  EXPECT_EQ(Data->EnumDAdvise(&Advises), kE_NOTIMPL);
  EXPECT_EQ(Advises, nullptr);
}

// Only DATADIR_GET yields an enumerator; every other direction, unknown values included, gets
// E_NOTIMPL with the out pointer cleared. The enumerator counts as one more live object and is
// freed when the TComRef lets go.
TEST(DataObjectTest, EnumFormatEtcServesTheGetDirectionOnly) {
  TDataObjectHolder Data({});
  const DWORD Refused[] = {0, DATADIR_SET, 3, 0xFFFFFFFF};
  for (const DWORD Direction : Refused) {
    SCOPED_TRACE(testing::Message() << "direction " << Direction);
    IEnumFORMATETC* Enum = reinterpret_cast<IEnumFORMATETC*>(static_cast<ULONG_PTR>(0x99));
    EXPECT_EQ(Data->EnumFormatEtc(Direction, &Enum), kE_NOTIMPL);
    EXPECT_EQ(Enum, nullptr);
  }

  const long Alive = LiveDragObjects;
  TComRef<IEnumFORMATETC> Enum;
  ASSERT_EQ(Data->EnumFormatEtc(DATADIR_GET, Enum.Put()), S_OK);
  ASSERT_TRUE(Enum);
  EXPECT_EQ(LiveDragObjects, Alive + 1);
  // AddRef returning 2 proves the enumerator arrived with a count of exactly 1.
  EXPECT_EQ(Enum->AddRef(), 2u) << "the caller holds the only reference";
  Enum->Release();
  FORMATETC Given{};
  ULONG Fetched = 0;
  EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_OK);
  EXPECT_TRUE(SameFormat(Given, FileListFormat));
  Enum.Reset();
  EXPECT_EQ(LiveDragObjects, Alive);
}

// ---------------------------------------------------------------------------------------------
// TEnumerator as IEnumFORMATETC

// A TEnumerator with one reference owned by the holder.
struct TEnumHolder {
  // Same ownership pattern as TDataObjectHolder: the holder takes the only reference and releases
  // it on destruction.
  TEnumHolder() : Object(new TEnumerator) { Object->AddRef(); }
  ~TEnumHolder() { Object->Release(); }
  TEnumHolder(const TEnumHolder&) = delete;
  TEnumHolder& operator=(const TEnumHolder&) = delete;
  TEnumerator* operator->() const { return Object; }
  TEnumerator* Object;
};

// One format is served once. The raw values checked here are those FileListFormat holds, as the
// SameFormat check after Reset confirms.
TEST(EnumeratorTest, GivesTheFormatOnceUntilReset) {
  TEnumHolder Enum;
  FORMATETC Given{};
  ULONG Fetched = 99;
  EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_OK);
  EXPECT_EQ(Fetched, 1u);
  EXPECT_EQ(Given.cfFormat, 15);
  EXPECT_EQ(Given.ptd, nullptr);
  EXPECT_EQ(Given.dwAspect, 1u);
  EXPECT_EQ(Given.lindex, -1);
  EXPECT_EQ(Given.tymed, 1u);

  FORMATETC Untouched = Format(0x4242);
  // Once exhausted, Next returns S_FALSE, sets Fetched to 0 and leaves the buffer as it was.
  EXPECT_EQ(Enum->Next(1, &Untouched, &Fetched), S_FALSE);
  EXPECT_EQ(Fetched, 0u);
  EXPECT_EQ(Untouched.cfFormat, 0x4242);

  EXPECT_EQ(Enum->Reset(), S_OK);
  EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_OK);
  EXPECT_EQ(Fetched, 1u);
  EXPECT_TRUE(SameFormat(Given, FileListFormat));
}

// With an array and any Count of at least 1, exactly one element is written and S_OK returned. For
// example, Count 5 fills Array[0] only, sets Fetched to 1 and leaves Array[1..4] at 0x4242. Count
// 0 or a null array gives S_FALSE and writes nothing, a null Fetched pointer is allowed, and
// FIndex moves to 1 only on S_OK.
TEST(EnumeratorTest, NextCounts) {
  struct TCase {
    ULONG Count;
    bool WithArray;
    bool WithFetched;
    HRESULT Result;
    ULONG Fetched;
  };
  const TCase Cases[] = {
      {1, true, true, S_OK, 1},      {5, true, true, S_OK, 1},
      {0, true, true, S_FALSE, 0},   {1, true, false, S_OK, 0},
      {1, false, true, S_FALSE, 0},  {0xFFFFFFFF, true, true, S_OK, 1},
      {0, false, false, S_FALSE, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << "count " << Case.Count << ", array " << Case.WithArray
                                    << ", fetched " << Case.WithFetched);
    TEnumHolder Enum;
    FORMATETC Array[5];
    for (FORMATETC& Element : Array)
      Element = Format(0x4242);
    ULONG Fetched = 99;
    EXPECT_EQ(Enum->Next(Case.Count, Case.WithArray ? Array : nullptr,
                         Case.WithFetched ? &Fetched : nullptr),
              Case.Result);
    if (Case.WithFetched) {
      EXPECT_EQ(Fetched, Case.Fetched);
    }
    EXPECT_EQ(Array[0].cfFormat, Case.Result == S_OK ? CF_HDROP : 0x4242);
    for (int I = 1; I < 5; ++I)
      EXPECT_EQ(Array[I].cfFormat, 0x4242) << "element " << I;
    EXPECT_EQ(Enum->FIndex, Case.Result == S_OK ? 1 : 0);
  }
}

// Skip moves past the single format whatever its count, Skip(0) included, and returns S_OK the
// first time and S_FALSE once exhausted.
TEST(EnumeratorTest, SkipIgnoresItsCount) {
  const ULONG Counts[] = {0, 1, 5};
  for (const ULONG Count : Counts) {
    SCOPED_TRACE(testing::Message() << "Skip(" << Count << ")");
    TEnumHolder Enum;
    EXPECT_EQ(Enum->Skip(Count), S_OK);
    EXPECT_EQ(Enum->Skip(Count), S_FALSE);
    FORMATETC Given{};
    ULONG Fetched = 99;
    EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_FALSE);
    EXPECT_EQ(Fetched, 0u);
    EXPECT_EQ(Enum->Reset(), S_OK);
    EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_OK);
  }
}

// The clone is a separate object counted in LiveDragObjects. It starts at index 0 regardless of
// the source's position and arrives with one reference, which its single Release drops to 0.
TEST(EnumeratorTest, CloneStartsAtTheBeginning) {
  TEnumHolder Enum;
  ASSERT_EQ(Enum->Skip(1), S_OK);
  const long Alive = LiveDragObjects;
  IEnumFORMATETC* Clone = reinterpret_cast<IEnumFORMATETC*>(static_cast<ULONG_PTR>(0x99));
  ASSERT_EQ(Enum->Clone(&Clone), S_OK);
  ASSERT_NE(Clone, nullptr);
  EXPECT_NE(Clone, static_cast<IEnumFORMATETC*>(Enum.Object));
  EXPECT_EQ(LiveDragObjects, Alive + 1);
  FORMATETC Given{};
  ULONG Fetched = 0;
  EXPECT_EQ(Clone->Next(1, &Given, &Fetched), S_OK) << "a clone of an exhausted one starts at 0";
  EXPECT_TRUE(SameFormat(Given, FileListFormat));
  EXPECT_EQ(Enum->Next(1, &Given, &Fetched), S_FALSE) << "the original stays exhausted";
  EXPECT_EQ(Clone->Release(), 0u) << "the clone came with one reference";
  EXPECT_EQ(LiveDragObjects, Alive);
}

// The enumerator keeps working after the data object's last reference is gone; only the enumerator
// is still counted as live.
TEST(EnumeratorTest, OutlivesTheDataObject) {
  const long Alive = LiveDragObjects;
  IEnumFORMATETC* Enum = nullptr;
  {
    TDataObjectHolder Data({"C:\\a"});
    ASSERT_EQ(Data->EnumFormatEtc(DATADIR_GET, &Enum), S_OK);
  }
  EXPECT_EQ(LiveDragObjects, Alive + 1);
  FORMATETC Given{};
  EXPECT_EQ(Enum->Next(1, &Given, nullptr), S_OK);
  EXPECT_EQ(Enum->Release(), 0u);
  EXPECT_EQ(LiveDragObjects, Alive);
}

// ---------------------------------------------------------------------------------------------
// TDropSource as IDropSource

TEST(DropSourceTest, QueryContinueDrag) {
  // Any non-zero Escape cancels, 2 included. Otherwise a released left button drops and a held
  // left button continues, with all other buttons and keys ignored.
  struct TCase {
    BOOL Escape;
    DWORD KeyState;
    HRESULT Result;
  };
  const TCase Cases[] = {
      {TRUE, 0, DRAGDROP_S_CANCEL},
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {2, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {FALSE, 0, DRAGDROP_S_DROP},
      {FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
      {FALSE, MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON, DRAGDROP_S_DROP},
      {FALSE, MK_LBUTTON, S_OK},
      {FALSE, MK_LBUTTON | MK_RBUTTON, S_OK},
      {FALSE, MK_LBUTTON | MK_SHIFT | MK_CONTROL | MK_ALT, S_OK},
  };
  auto* Object = new TDropSource;
  Object->AddRef();
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Object->QueryContinueDrag(Case.Escape, Case.KeyState), Case.Result)
        << "escape " << Case.Escape << ", key state 0x" << std::hex << Case.KeyState;
  }
  // The exact values of the two drag codes the cases above rely on.
  EXPECT_EQ(DRAGDROP_S_CANCEL, static_cast<HRESULT>(0x00040101));
  EXPECT_EQ(DRAGDROP_S_DROP, static_cast<HRESULT>(0x00040100));
  Object->Release();
}

// One fixed success code comes back for every effect, undefined bits included.
TEST(DropSourceTest, GiveFeedbackAlwaysUsesTheDefaultCursors) {
  const DWORD Effects[] = {DROPEFFECT_NONE, DROPEFFECT_COPY,        DROPEFFECT_MOVE,
                           DROPEFFECT_LINK, DROPEFFECT_SCROLL | 7u, 0xFFFFFFFF};
  auto* Object = new TDropSource;
  Object->AddRef();
  for (const DWORD Effect : Effects) {
    EXPECT_EQ(Object->GiveFeedback(Effect), static_cast<HRESULT>(0x00040102))
        << "effect 0x" << std::hex << Effect;
  }
  Object->Release();
}

// ---------------------------------------------------------------------------------------------
// IUnknown of the three classes

TEST(DragObjectUnknownTest, QueryInterfaceAnswersForIUnknownAndTheOwnInterfaceOnly) {
  // Each object is made with a count of 0. QueryInterface succeeds only for IUnknown and the
  // class's own IID, returning the same pointer with one reference added. Every other IID gives
  // E_NOINTERFACE, a null out pointer and no added reference.
  struct TObjectCase {
    const char* Name;
    IUnknown* (*Make)();  // a new object, count 0
    const IID* Own;
  };
  const TObjectCase Objects[] = {
      {"TDragDrop", [] { return static_cast<IUnknown*>(new TDragDrop); }, &IID_IDataObject},
      {"TEnumerator", [] { return static_cast<IUnknown*>(new TEnumerator); }, &IID_IEnumFORMATETC},
      {"TDropSource", [] { return static_cast<IUnknown*>(new TDropSource); }, &IID_IDropSource},
  };
  struct TIidCase {
    const char* Name;
    const IID* Iid;
  };
  const TIidCase Iids[] = {
      {"IUnknown", &IID_IUnknown},
      {"IDataObject", &IID_IDataObject},
      {"IEnumFORMATETC", &IID_IEnumFORMATETC},
      {"IDropSource", &IID_IDropSource},
      {"IDropTarget", &IID_IDropTarget},
      {"IStream", &IID_IStream},
      {"IDispatch", &IID_IDispatch},
  };
  // The identifiers as published.
  EXPECT_EQ(IID_IDataObject.Data1, 0x0000010Eu);
  EXPECT_EQ(IID_IEnumFORMATETC.Data1, 0x00000103u);
  EXPECT_EQ(IID_IDropSource.Data1, 0x00000121u);

  const long Alive = LiveDragObjects;
  for (const TObjectCase& Object : Objects) {
    IUnknown* Unknown = Object.Make();
    // The first AddRef returning 1 shows the constructor took no reference.
    EXPECT_EQ(Unknown->AddRef(), 1u) << Object.Name << ": count 0 after construction";
    for (const TIidCase& Iid : Iids) {
      SCOPED_TRACE(testing::Message() << Object.Name << " asked for " << Iid.Name);
      const bool Expected = IsEqualIID(*Iid.Iid, IID_IUnknown) || IsEqualIID(*Iid.Iid, *Object.Own);
      void* Result = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x99));
      const HRESULT Code = Unknown->QueryInterface(*Iid.Iid, &Result);
      if (Expected) {
        EXPECT_EQ(Code, S_OK);
        // Each class exposes one interface, so IUnknown and its own interface share a single
        // pointer.
        EXPECT_EQ(Result, static_cast<void*>(Unknown)) << "one interface, one pointer";
        EXPECT_EQ(Unknown->Release(), 1u) << "the answer carried one added reference";
      } else {
        EXPECT_EQ(Code, kE_NOINTERFACE);
        EXPECT_EQ(Result, nullptr);
        EXPECT_EQ(Unknown->AddRef(), 2u) << "no reference was added";
        Unknown->Release();
      }
    }
    // The last Release must free the object, bringing LiveDragObjects back to its starting value.
    EXPECT_EQ(Unknown->Release(), 0u);
    EXPECT_EQ(LiveDragObjects, Alive) << Object.Name << ": the last Release frees the object";
  }
}

// ---------------------------------------------------------------------------------------------
// CreateFileDragObjects

TEST(CreateFileDragObjectsTest, HandsOutOneReferenceToEachObject) {
  // Each out pointer receives a new object with one reference. The list is copied at creation:
  // later edits to Paths leave the block at the original non-empty names, and the empty name is
  // still skipped.
  const long Alive = LiveDragObjects;
  TStringList Paths = {"C:\\a.txt", "", "C:\\b"};
  IDataObject* Data = reinterpret_cast<IDataObject*>(static_cast<ULONG_PTR>(0x99));
  IDropSource* Source = reinterpret_cast<IDropSource*>(static_cast<ULONG_PTR>(0x99));
  ASSERT_TRUE(CreateFileDragObjects(Paths, &Data, &Source));
  ASSERT_NE(Data, nullptr);
  ASSERT_NE(Source, nullptr);
  EXPECT_EQ(LiveDragObjects, Alive + 2);

  // Later changes to the caller's list do not reach the data object.
  Paths.push_back("C:\\c");
  Paths[0] = "C:\\changed";
  FORMATETC Requested = FileListFormat;
  STGMEDIUM Medium{};
  ASSERT_EQ(Data->GetData(&Requested, &Medium), S_OK);
  EXPECT_EQ(ReadBlock(Medium.hGlobal), kHeader + "C:\\a.txt\0C:\\b\0\0"s);
  ReleaseStgMedium(&Medium);

  // The objects answer as their classes do.
  void* Foreign = nullptr;
  EXPECT_EQ(Source->QueryInterface(IID_IDataObject, &Foreign), kE_NOINTERFACE);
  EXPECT_EQ(Foreign, nullptr);
  EXPECT_EQ(Source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);

  // The two objects are independent, so releasing the source first frees only the source and
  // leaves the data object alive.
  EXPECT_EQ(Source->Release(), 0u);
  EXPECT_EQ(LiveDragObjects, Alive + 1);
  EXPECT_EQ(Data->Release(), 0u);
  EXPECT_EQ(LiveDragObjects, Alive);
}

// A receiver's own reference keeps the data object alive and answering GetData after the creator
// has released both of its references.
TEST(CreateFileDragObjectsTest, ADataObjectKeptByAReceiverStaysUsable) {
  const long Alive = LiveDragObjects;
  IDataObject* Data = nullptr;
  IDropSource* Source = nullptr;
  ASSERT_TRUE(CreateFileDragObjects({"C:\\a"}, &Data, &Source));
  EXPECT_EQ(Data->AddRef(), 2u);  // a receiver keeps it after the drop
  Source->Release();
  Data->Release();
  EXPECT_EQ(LiveDragObjects, Alive + 1);
  FORMATETC Requested = FileListFormat;
  STGMEDIUM Medium{};
  EXPECT_EQ(Data->GetData(&Requested, &Medium), S_OK);
  ReleaseStgMedium(&Medium);
  EXPECT_EQ(Data->Release(), 0u);
  EXPECT_EQ(LiveDragObjects, Alive);
}

// A null out pointer makes the call fail before anything is created; the live count is unchanged
// and the other out pointer still holds null.
TEST(CreateFileDragObjectsTest, MissingOutCreatesNothing) {
  const long Alive = LiveDragObjects;
  IDataObject* Data = nullptr;
  IDropSource* Source = nullptr;
  EXPECT_FALSE(CreateFileDragObjects({"C:\\a"}, nullptr, &Source));
  EXPECT_FALSE(CreateFileDragObjects({"C:\\a"}, &Data, nullptr));
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(Source, nullptr);
  EXPECT_EQ(LiveDragObjects, Alive);
}

}  // namespace
