/*
 * Turns an errno value into text through the generic error category.
 */
#include "platform/SystemError.h"

#include <system_error>

std::string ErrnoText(int Error) {
  return std::generic_category().message(Error);
}
