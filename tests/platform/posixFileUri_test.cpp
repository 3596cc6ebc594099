// The local paths of a text/uri-list: what a drop or the clipboard offers, read to exact bytes.
#include "platform/posixFileUri.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

TEST(UriList, LocalPathsKeepTheirBytesAndOthersAreLeftOut) {
  char Host[256] = {};
  ASSERT_EQ(gethostname(Host, sizeof Host - 1), 0);
  const struct {
    std::string UriList;
    std::vector<std::string> Paths;
  } Cases[] = {
      {"file:///a/b", {"/a/b"}},
      {"FILE:///a", {"/a"}},
      {"file://localhost/a\r\nfile://LocalHost/b", {"/a", "/b"}},
      {"file://" + std::string(Host) + "/here", {"/here"}},  // this machine by name
      {"file://elsewhere/a", {}},
      {"file:/a/b/", {"/a/b"}},  // no authority; the trailing slash goes
      {"file:///", {"/"}},
      {"file:///caf%C3%A9\nfile:///caf%e9", {"/caf\xC3\xA9", "/caf\xE9"}},  // LF alone too
      {"file:///a%2Fb%25", {"/a/b%"}},
      {"file:///a%", {"/a%"}},  // a stray percent stays
      {"file:///a?query#fragment", {"/a"}},
      {"file:///a%00b", {}},  // no NUL in a path
      {"file:relative\r\nfile://\r\nhttp://host/a\r\nsmb://host/share", {}},
      {"\r\n# comment\r\n  file:///spaced  \r\n\r\n", {"/spaced"}},
      {"", {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.UriList);
    EXPECT_EQ(LocalPathsOfUriList(Case.UriList), Case.Paths);
  }
}
