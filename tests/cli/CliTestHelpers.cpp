#include "cli/CliTestHelpers.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TTempTree::TTempTree() {
  std::random_device Seed;
  std::mt19937_64 Random(Seed());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    fs::path Candidate = fs::temp_directory_path() / ("sf-cli-test-" + std::to_string(Random()));
    if (fs::create_directory(Candidate)) {
      FRoot = Candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temp folder");
}

TTempTree::~TTempTree() {
  std::error_code Ignored;
  fs::remove_all(FRoot, Ignored);
}

std::string TTempTree::RootText() const {
  return FRoot.string();
}

std::string NativeRel(const std::string& Rel) {
  std::string Native = Rel;
  std::replace(Native.begin(), Native.end(), '/', static_cast<char>(fs::path::preferred_separator));
  return Native;
}

void TTempTree::AddFile(const std::string& Rel, std::uintmax_t Size) {
  fs::path File = FRoot / fs::path(NativeRel(Rel));
  fs::create_directories(File.parent_path());
  { std::ofstream(File, std::ios::binary | std::ios::trunc); }
  if (Size > 0) fs::resize_file(File, Size);
}

void TTempTree::AddFolder(const std::string& Rel) {
  fs::create_directories(FRoot / fs::path(NativeRel(Rel)));
}

std::string TTempTree::Path(const std::string& Rel) const {
  if (Rel.empty()) return RootText();
  return RootText() + static_cast<char>(fs::path::preferred_separator) + NativeRel(Rel);
}

std::vector<std::string> SplitRecords(const std::string& Out, char End) {
  std::vector<std::string> Records;
  std::size_t Start = 0;
  while (Start < Out.size()) {
    std::size_t Stop = Out.find(End, Start);
    if (Stop == std::string::npos) Stop = Out.size();
    Records.push_back(Out.substr(Start, Stop - Start));
    Start = Stop + 1;
  }
  return Records;
}

std::vector<std::string> SortedCopy(std::vector<std::string> Items) {
  std::sort(Items.begin(), Items.end());
  return Items;
}
