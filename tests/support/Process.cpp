/*
 * Splits output text into the records between terminators; an empty text gives no records.
 */
#include "support/Process.h"

std::vector<std::string> SplitRecords(const std::string& Out, char End) {
  std::vector<std::string> Records;
  std::size_t Start = 0;
  while (Start < Out.size()) {
    std::size_t Stop = Out.find(End, Start);
    if (Stop == std::string::npos) Stop = Out.size();
    Records.push_back(Out.substr(Start, Stop - Start));
    // Start steps past the terminator, so "a\n\nb" gives "a", "", "b", and "a\n" gives only "a".
    Start = Stop + 1;
  }
  return Records;
}
