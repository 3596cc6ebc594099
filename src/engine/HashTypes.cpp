#include "engine/HashTypes.h"

#include <algorithm>

#include "platform/Cpu.h"

namespace {

// One code unit more of ElfHash: H = (H << 4) + low byte; the high nibble G of that is folded
// into bits 4 to 7 and cleared. Written without a branch on G (mispredicted about every other
// character) and as two independent halves, so that a step takes four operations in a row.
inline uint32_t ElfStep(uint32_t H, char16_t U) {
  const uint32_t T = (H << 4) + (static_cast<uint32_t>(U) & 0xFFu);
  return (T & 0x0FFFFFFFu) ^ ((T >> 24) & 0xF0u);
}

}  // namespace

uint32_t ElfHash(std::u16string_view Key) {
  uint32_t H = 0;
  for (char16_t U : Key)
    H = ElfStep(H, U);
  return H;
}

uint16_t HashKey(std::u16string_view Key, uint16_t BucketCount) {
  if (Key.empty() || BucketCount == 0) return 0;
  return static_cast<uint16_t>(ElfHash(Key) % BucketCount);
}

THashTable::THashTable() : FBucketCount(DefaultBucketCount), FBuckets(FBucketCount) {}

// Entries and bucket lists go with their unique_ptrs; data objects are never freed here.
THashTable::~THashTable() = default;

// Bucket lists stay allocated for the entries to come.
void THashTable::Clear() {
  for (auto& Bucket : FBuckets) {
    if (Bucket) Bucket->clear();
  }
}

THashValue* THashTable::Find(std::u16string_view Key, bool Create) {
  std::unique_ptr<TBucket>& Slot = FBuckets[HashKey(Key, FBucketCount)];
  if (!Slot) Slot = std::make_unique<TBucket>();
  for (auto& Entry : *Slot) {
    if (Entry->Key.size() == Key.size() && SameKeyText(Entry->Key.data(), Key.data(), Key.size()))
      return Entry.get();
  }
  if (!Create) return nullptr;
  auto Entry = std::make_unique<THashValue>();
  Entry->Key.assign(Key);
  Slot->push_back(std::move(Entry));
  return Slot->back().get();
}

TObject* THashTable::GetData(std::u16string_view Key) {
  THashValue* Entry = Find(Lowered(Key), false);
  return Entry ? Entry->Data : nullptr;
}

bool THashTable::Contains(std::u16string_view Key) {
  return Find(Lowered(Key), false) != nullptr;
}

void THashTable::SetData(std::u16string_view Key, TObject* Data) {
  Find(Lowered(Key), true)->Data = Data;
}

std::u16string_view THashTable::Lowered(std::u16string_view Key) {
  FScratch.assign(Key);
  LowerCaseWide(FScratch.data(), FScratch.size());
  return FScratch;
}

// ---------------------------------------------------------------------------------------------
// TNameSet

namespace {

// Fibonacci hashing spreads the 28 bits of ElfHash over the table: its low bits alone depend on
// the last few characters only (".txt").
inline std::size_t SlotOf(uint32_t Hash, unsigned Shift) {
  return static_cast<std::size_t>((Hash * 0x9E3779B9u) >> Shift);
}

inline uint64_t LengthBit(std::size_t Length) {
  return uint64_t{1} << (Length < 63 ? Length : 63);
}

// Writes Key lower-cased (LowerCaseWide) to Out, which holds Key.size() code units, and answers
// the ElfHash of that. ASCII letters lower-case to ASCII letters under every platform's mapping
// (CharLowerBuffW maps 'I' to 'i' whatever the user's language), and nothing else of ASCII
// changes, so the ASCII part of a key needs no call to the system.
uint32_t LowerAndHash(std::u16string_view Key, char16_t* Out) {
  uint32_t H = 0;
  std::size_t I = 0;
  for (; I < Key.size(); ++I) {
    char16_t U = Key[I];
    if (U >= 0x80) break;
    if (U >= u'A' && U <= u'Z') U = static_cast<char16_t>(U + (u'a' - u'A'));
    Out[I] = U;
    H = ElfStep(H, U);
  }
  if (I == Key.size()) return H;
  // The rest starts at a unit of 0x80 or more, so no surrogate pair is split here.
  std::copy(Key.begin() + static_cast<std::ptrdiff_t>(I), Key.end(), Out + I);
  LowerCaseWide(Out + I, Key.size() - I);
  for (; I < Key.size(); ++I)
    H = ElfStep(H, Out[I]);
  return H;
}

}  // namespace

bool operator==(const TNameSet& A, const TNameSet& B) {
  if (A.Size() != B.Size()) return false;
  for (std::size_t I = 0; I < A.Size(); ++I) {
    if (A.Name(I) != B.Name(I)) return false;
  }
  return true;
}

void TNameSet::Clear() {
  FSlots.clear();
  FShift = 32;
  FEntries.clear();
  FPlaced = 0;
  FLengths = 0;
  FCount = 0;
  FKeys.clear();
}

void TNameSet::Reserve(std::size_t Count, std::size_t Length) {
  auto Grown = [](std::size_t Size, std::size_t More, std::size_t Capacity) {
    return Size + More <= Capacity ? Capacity : std::max(Size + More, Capacity + Capacity / 2);
  };
  FEntries.reserve(Grown(FEntries.size(), Count, FEntries.capacity()));
  FKeys.reserve(Grown(FKeys.size(), Length, FKeys.capacity()));
}

std::u16string_view TNameSet::Name(std::size_t Index) const {
  const TEntry& Entry = FEntries[Index];
  return std::u16string_view(FKeys).substr(Entry.Offset, Entry.Length & LengthMask);
}

bool TNameSet::IsDuplicate(std::size_t Index) const {
  return (FEntries[Index].Length & DuplicateBit) != 0;
}

void TNameSet::Append(std::u16string_view Name) {
  FEntries.push_back(
      TEntry{static_cast<uint32_t>(FKeys.size()), static_cast<uint32_t>(Name.size())});
  FKeys.append(Name);
  FLengths |= LengthBit(Name.size());
}

void TNameSet::Add(std::u16string_view Name) {
  Append(Name);
}

void TNameSet::AddNarrow(std::string_view Name) {
  unsigned char Any = 0;  // the bits of every byte
  for (const char C : Name)
    Any |= static_cast<unsigned char>(C);
  if (Any >= 0x80) {
    NarrowToWide(Name, FScratch);
    Append(FScratch);
    return;
  }
  // ASCII converts byte for byte on every platform: it goes straight to the key buffer.
  const std::size_t Offset = FKeys.size();
  FKeys.resize(Offset + Name.size());
  char16_t* Out = FKeys.data() + Offset;
  for (std::size_t I = 0; I < Name.size(); ++I)
    Out[I] = static_cast<unsigned char>(Name[I]);
  FEntries.push_back(TEntry{static_cast<uint32_t>(Offset), static_cast<uint32_t>(Name.size())});
  FLengths |= LengthBit(Name.size());
}

std::size_t TNameSet::Probe(std::u16string_view Key, uint32_t Hash, char16_t* Compare) const {
  const std::size_t Mask = FSlots.size() - 1;
  for (std::size_t I = SlotOf(Hash, FShift);; I = (I + 1) & Mask) {
    const TSlot& Slot = FSlots[I];
    if (Slot.Entry == 0) return I;
    if (Slot.Hash != Hash) continue;
    const std::u16string_view Stored = Name(Slot.Entry - 1);
    if (Stored.size() != Key.size()) continue;
    LowerAndHash(Stored, Compare);
    if (SameKeyText(Compare, Key.data(), Key.size())) return I;
  }
}

void TNameSet::Build() {
  if (FPlaced == FEntries.size()) return;
  std::size_t Size = 16;
  while (Size < 2 * FEntries.size())
    Size *= 2;
  if (Size != FSlots.size()) {
    // A bigger table: the names placed so far move over with their hashes. No two of them are
    // equal, so their order does not matter.
    std::vector<TSlot> Old;
    Old.swap(FSlots);
    FSlots.assign(Size, TSlot{0, 0});
    FShift = 32;
    for (std::size_t S = Size; S > 1; S /= 2)
      --FShift;
    const std::size_t Mask = Size - 1;
    for (const TSlot& Slot : Old) {
      if (Slot.Entry == 0) continue;
      std::size_t I = SlotOf(Slot.Hash, FShift);
      while (FSlots[I].Entry != 0)
        I = (I + 1) & Mask;
      FSlots[I] = Slot;
    }
  }
  Place(FPlaced);
  FPlaced = FEntries.size();
}

void TNameSet::Place(std::size_t From) {
  const std::size_t End = FEntries.size();
  const std::size_t Mask = FSlots.size() - 1;
  // Each name's first slot is fetched a few names ahead, so that the cache misses of a big table
  // overlap instead of coming one after another.
  constexpr std::size_t Ahead = 8;
  uint32_t Hashes[Ahead];
  auto HashOf = [this](std::size_t Index) {
    const std::u16string_view Key = Name(Index);
    if (FScratch.size() < 2 * Key.size()) FScratch.resize(2 * Key.size());
    const uint32_t Hash = LowerAndHash(Key, FScratch.data());
    PrefetchForRead(&FSlots[SlotOf(Hash, FShift)]);
    return Hash;
  };
  for (std::size_t I = From; I < End && I < From + Ahead; ++I)
    Hashes[I % Ahead] = HashOf(I);
  for (std::size_t I = From; I < End; ++I) {
    const uint32_t Hash = Hashes[I % Ahead];
    if (I + Ahead < End) Hashes[I % Ahead] = HashOf(I + Ahead);
    std::size_t S = SlotOf(Hash, FShift);
    while (FSlots[S].Entry != 0 && FSlots[S].Hash != Hash)
      S = (S + 1) & Mask;
    if (FSlots[S].Entry != 0) {
      // A whole hash matches: only now are keys read, this name's lower-cased again (the scratch
      // buffer has moved on) and compared from its first slot on.
      const std::u16string_view Key = Name(I);
      if (FScratch.size() < 2 * Key.size()) FScratch.resize(2 * Key.size());
      LowerAndHash(Key, FScratch.data());
      S = Probe(std::u16string_view(FScratch.data(), Key.size()), Hash,
                FScratch.data() + Key.size());
      if (FSlots[S].Entry != 0) {  // an equal key is in already
        FEntries[I].Length |= DuplicateBit;
        continue;
      }
    }
    FSlots[S] = TSlot{Hash, static_cast<uint32_t>(I + 1)};
    ++FCount;
  }
}

std::size_t TNameSet::Count() {
  Build();
  return FCount;
}

bool TNameSet::Contains(std::u16string_view Name) {
  Build();
  return Find(Name, FScratch) != NotFound;
}

std::size_t TNameSet::Find(std::u16string_view Name, WideString& Scratch) const {
  // Lower-casing keeps the length: one code unit maps to one.
  if (FCount == 0 || (FLengths & LengthBit(Name.size())) == 0) return NotFound;
  if (Scratch.size() < 2 * Name.size()) Scratch.resize(2 * Name.size());
  const uint32_t Hash = LowerAndHash(Name, Scratch.data());
  const TSlot& Slot = FSlots[Probe(std::u16string_view(Scratch.data(), Name.size()), Hash,
                                   Scratch.data() + Name.size())];
  return Slot.Entry == 0 ? NotFound : Slot.Entry - 1;
}
