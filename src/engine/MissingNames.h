// The names of a search that matched no entry.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/FileFound.h"
#include "engine/HashTypes.h"
#include "platform/Text.h"

// The names of a search that no hit matched, the command line's --missing and the
// window's Names not found. Names are compared as the search compares them: through its name
// set.
class TMissingNames {
 public:
  // Over the search's set (TSearchThread::Names), which must outlive this object; Found may be
  // called while the search runs.
  explicit TMissingNames(const TNameSet& Names);
  // Over a set of its own of the names of Names (empty ones skipped).
  explicit TMissingNames(const TStringList& Names);
  TMissingNames(const TMissingNames&) = delete;
  TMissingNames& operator=(const TMissingNames&) = delete;

  void Found(const TFileFound& Hit);
  // Each distinct name (its first spelling) that no hit has matched so far, in the order given,
  // narrow, to Visit until it answers false.
  void VisitMissing(const std::function<bool(const NarrowString& Name)>& Visit) const;
  // The same names as a list.
  TStringList Missing() const;

 private:
  std::unique_ptr<TNameSet> FOwned;  // the set of the list constructor
  const TNameSet& FNames;
  std::vector<bool> FFound;  // by the index of the set's name
  WideString FScratch;
};
