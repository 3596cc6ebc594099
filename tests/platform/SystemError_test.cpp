// The text of errno values, the same wording on every platform.
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrnoText, DescribesErrnoValuesAsTheCLibraryDoes) {
  EXPECT_EQ(ErrnoText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrnoText(EACCES), "Permission denied");
  EXPECT_NE(ErrnoText(ENOSPC), ErrnoText(EEXIST));
}

}  // namespace
