/*
 * Records which names no hit matched: Found looks each hit's name up in the built set and flags
 * that name's index, and VisitMissing reads back the unflagged names in the order added.
 */
#include "engine/MissingNames.h"

TMissingNames::TMissingNames(const TNameSet& Names) : FNames(Names), FFound(Names.Size(), false) {}

namespace {

std::unique_ptr<TNameSet> BuiltSet(const TStringList& Names) {
  auto Set = std::make_unique<TNameSet>();
  for (const NarrowString& Name : Names) {
    if (!Name.empty()) Set->AddNarrow(Name);
  }
  Set->Build();
  return Set;
}

}  // namespace

// FOwned is declared before FNames, so the set exists before the reference binds to it.
TMissingNames::TMissingNames(const TStringList& Names)
    : FOwned(BuiltSet(Names)), FNames(*FOwned), FFound(FNames.Size(), false) {}

void TMissingNames::Found(const TFileFound& Hit) {
  const std::size_t Index = FNames.Find(Hit.Name, FScratch);
  if (Index != TNameSet::NotFound) FFound[Index] = true;
}

void TMissingNames::VisitMissing(const std::function<bool(const NarrowString& Name)>& Visit) const {
  NarrowString Name;
  for (std::size_t I = 0; I < FFound.size(); ++I) {
    // Find answers only placed names, so a duplicate's flag stays false; skipping it reports each
    // key once, under its first spelling.
    if (FFound[I] || FNames.IsDuplicate(I)) continue;
    WideToNarrow(FNames.Name(I), Name);
    if (!Visit(Name)) return;
  }
}

TStringList TMissingNames::Missing() const {
  TStringList Result;
  VisitMissing([&Result](const NarrowString& Name) {
    Result.push_back(Name);
    return true;
  });
  return Result;
}
