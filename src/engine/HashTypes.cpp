#include "engine/HashTypes.h"

#include <algorithm>

uint32_t ElfHash(std::u16string_view Key) {
  uint32_t H = 0;
  for (char16_t U : Key) {
    H = (H << 4) + (static_cast<uint32_t>(U) & 0xFFu);
    const uint32_t G = H & 0xF0000000u;
    if (G != 0) H = (H ^ (G >> 24)) & 0x0FFFFFFFu;
  }
  return H;
}

uint16_t HashKey(std::u16string_view Key, uint16_t BucketCount) {
  if (Key.empty() || BucketCount == 0) return 0;
  return static_cast<uint16_t>(ElfHash(Key) % BucketCount);
}

THashTable::THashTable() : FBucketCount(DefaultBucketCount), FBuckets(FBucketCount) {}

// Entries and bucket lists go with their unique_ptrs; data objects are never freed here.
THashTable::~THashTable() = default;

void THashTable::Clear(bool FreeData) {
  for (auto& Bucket : FBuckets) {
    if (!Bucket) continue;
    if (FreeData) {
      for (auto& Entry : *Bucket)
        delete Entry->Data;
    }
    Bucket->clear();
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

std::size_t THashTable::AllocatedBucketCount() const {
  std::size_t Count = 0;
  for (const auto& Bucket : FBuckets)
    Count += Bucket ? 1 : 0;
  return Count;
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

}  // namespace

void TNameSet::Clear() {
  FSlots.clear();
  FShift = 32;
  FEntries.clear();
  FPlaced = 0;
  FLengths = 0;
  FCount = 0;
  FKeys.clear();
}

void TNameSet::Reserve(std::size_t Count) {
  FEntries.reserve(Count);
}

std::size_t TNameSet::Probe(std::u16string_view Key, uint32_t Hash) const {
  const std::size_t Mask = FSlots.size() - 1;
  for (std::size_t I = SlotOf(Hash, FShift);; I = (I + 1) & Mask) {
    const TSlot& Slot = FSlots[I];
    if (Slot.Entry == 0) return I;
    if (Slot.Hash != Hash) continue;
    const TEntry& Entry = FEntries[Slot.Entry - 1];
    if (Entry.Length == Key.size() &&
        SameKeyText(FKeys.data() + Entry.Offset, Key.data(), Key.size()))
      return I;
  }
}

void TNameSet::Add(std::u16string_view Name) {
  FScratch.assign(Name);
  LowerCaseWide(FScratch.data(), FScratch.size());
  FEntries.push_back(TEntry{static_cast<uint32_t>(FKeys.size()),
                            static_cast<uint32_t>(FScratch.size()), ElfHash(FScratch)});
  FKeys.append(FScratch);
  FLengths |= LengthBit(FScratch.size());
}

void TNameSet::Build() {
  if (FPlaced == FEntries.size()) return;
  std::size_t Size = 16;
  while (Size < 2 * FEntries.size())
    Size *= 2;
  unsigned Shift = 32;
  for (std::size_t S = Size; S > 1; S /= 2)
    --Shift;
  // Every key again, in the order of its first slot: the table fills from front to back. Keys
  // of one slot keep the order they were added in, so the first of equal keys stays.
  struct TPlace {
    uint64_t SlotAndIndex;
    uint32_t Hash;
  };
  std::vector<TPlace> Order(FEntries.size());
  for (std::size_t I = 0; I < FEntries.size(); ++I) {
    const uint32_t Hash = FEntries[I].Hash;
    Order[I] = TPlace{(static_cast<uint64_t>(SlotOf(Hash, Shift)) << 32) | I, Hash};
  }
  std::sort(Order.begin(), Order.end(),
            [](const TPlace& A, const TPlace& B) { return A.SlotAndIndex < B.SlotAndIndex; });
  FSlots.assign(Size, TSlot{0, 0});
  FShift = Shift;
  FCount = 0;
  const std::size_t Mask = Size - 1;
  for (const TPlace& Place : Order) {
    const uint32_t Index = static_cast<uint32_t>(Place.SlotAndIndex);
    // Walk the run from the key's first slot; keys are read only where a whole hash matches.
    std::size_t I = static_cast<std::size_t>(Place.SlotAndIndex >> 32);
    bool Present = false;
    for (; FSlots[I].Entry != 0; I = (I + 1) & Mask) {
      if (FSlots[I].Hash != Place.Hash) continue;
      const TEntry& Other = FEntries[FSlots[I].Entry - 1];
      const TEntry& Entry = FEntries[Index];
      if (Other.Length == Entry.Length &&
          SameKeyText(FKeys.data() + Other.Offset, FKeys.data() + Entry.Offset, Entry.Length)) {
        Present = true;  // an equal key is in already
        break;
      }
    }
    if (Present) continue;
    FSlots[I] = TSlot{Place.Hash, Index + 1};
    ++FCount;
  }
  FPlaced = FEntries.size();
}

std::size_t TNameSet::Count() {
  Build();
  return FCount;
}

bool TNameSet::Contains(std::u16string_view Name) {
  Build();
  // Lower-casing keeps the length: one code unit maps to one.
  if (FCount == 0 || (FLengths & LengthBit(Name.size())) == 0) return false;
  FScratch.assign(Name);
  LowerCaseWide(FScratch.data(), FScratch.size());
  return FSlots[Probe(FScratch, ElfHash(FScratch))].Entry != 0;
}
