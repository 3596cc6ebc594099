// File URIs: percent-encoding from the exact bytes of a path (for the freedesktop trash's
// .trashinfo files and the URLs handed to the desktop: open, drag, clipboard) and the local paths
// of a text/uri-list (what a drop or the clipboard offers). Pure functions but for the host name
// that LocalPathsOfUriList compares with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

// Percent-encodes every byte of Path except the unreserved ASCII characters (letters, digits,
// '-', '_', '.', '~') and '/', with upper-case hex digits. Any byte sequence is accepted (also one
// that is not UTF-8), and decoding gives back the same bytes.
NarrowString PercentEncodePath(std::string_view Path);

// The bytes that a percent-encoded text stands for; a '%' not followed by two hex digits stays
// as it is.
NarrowString PercentDecode(std::string_view Text);

// "file://" followed by the percent-encoded absolute path.
NarrowString FileUrlFromPath(std::string_view AbsolutePath);

// The local paths in a text/uri-list (RFC 2483), in its order: one URI per line (LF or CR LF),
// '#' lines are comments. A file URI with no host, "localhost" or this machine's name gives its
// path, percent-decoded to the exact bytes the file system uses (no detour through a UTF-16
// string, which would change a name that is not UTF-8), without a trailing '/' (except "/"); a
// query or fragment is cut off. Other schemes and hosts, relative or empty paths and paths with a
// NUL byte are left out.
std::vector<std::string> LocalPathsOfUriList(std::string_view UriList);
