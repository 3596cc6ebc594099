/*
 * Converts between paths and file URIs on raw bytes: encoding keeps the unreserved characters and
 * '/', and decoding turns each valid %XX back into its byte. LocalPathsOfUriList splits a uri-list
 * into lines, drops blank and comment lines, and passes each line to LocalPathOfUri. That function
 * checks the scheme and the host, cuts off the query and fragment, and decodes the rest. It
 * refuses relative paths and paths that hold a NUL.
 */
#include "platform/posixFileUri.h"

#include <unistd.h>

#include <optional>

#include "platform/AsciiText.h"

namespace {

bool IsUnreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
         C == '_' || C == '.' || C == '~';
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

bool IsThisMachine(std::string_view Host) {
  if (Host.empty() || AsciiEqualIgnoringCase(Host, "localhost")) return true;
  // gethostname may leave a truncated name unterminated; the zeroed buffer and the size one short
  // keep a final NUL.
  char Name[256] = {};
  return gethostname(Name, sizeof Name - 1) == 0 && AsciiEqualIgnoringCase(Host, Name);
}

std::optional<std::string> LocalPathOfUri(std::string_view Uri) {
  Uri = AsciiTrim(Uri);
  constexpr std::string_view Scheme = "file:";
  if (Uri.size() < Scheme.size() || !AsciiEqualIgnoringCase(Uri.substr(0, Scheme.size()), Scheme))
    return std::nullopt;
  std::string_view Rest = Uri.substr(Scheme.size());
  if (Rest.substr(0, 2) == "//") {
    Rest.remove_prefix(2);
    const std::size_t Slash = Rest.find('/');
    if (Slash == std::string_view::npos || !IsThisMachine(Rest.substr(0, Slash)))
      return std::nullopt;
    Rest.remove_prefix(Slash);
  }
  // Cut before decoding, so an encoded %3F stays part of the name.
  Rest = Rest.substr(0, Rest.find_first_of("?#"));
  std::string Path = PercentDecode(Rest);
  // Decoding can produce a NUL from %00, which no path may hold.
  if (Path.empty() || Path.front() != '/' || Path.find('\0') != std::string::npos)
    return std::nullopt;
  while (Path.size() > 1 && Path.back() == '/')
    Path.pop_back();
  return Path;
}

}  // namespace

NarrowString PercentEncodePath(std::string_view Path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  NarrowString Out;
  Out.reserve(Path.size() * 3);
  for (const char Ch : Path) {
    const auto C = static_cast<unsigned char>(Ch);
    if (IsUnreserved(C) || C == '/') {
      Out += Ch;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 0x0F];
    }
  }
  return Out;
}

NarrowString PercentDecode(std::string_view Text) {
  NarrowString Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // I + 2 < size makes sure both hex digits lie inside Text, so a "%4" at the end stays literal;
    // "a%2Fb" gives "a/b".
    if (Text[I] == '%' && I + 2 < Text.size() && HexValue(Text[I + 1]) >= 0 &&
        HexValue(Text[I + 2]) >= 0) {
      Out += static_cast<char>(HexValue(Text[I + 1]) * 16 + HexValue(Text[I + 2]));
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

NarrowString FileUrlFromPath(std::string_view AbsolutePath) {
  return "file://" + PercentEncodePath(AbsolutePath);
}

std::vector<std::string> LocalPathsOfUriList(std::string_view UriList) {
  std::vector<std::string> Paths;
  while (!UriList.empty()) {
    // On a last line with no newline, find gives npos and min turns it into the text's end, so the
    // remove below empties UriList and ends the loop.
    const std::size_t End = std::min(UriList.find('\n'), UriList.size());
    std::string_view Line = UriList.substr(0, End);
    UriList.remove_prefix(std::min(End + 1, UriList.size()));
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.empty() || Line.front() == '#') continue;
    if (std::optional<std::string> Path = LocalPathOfUri(Line)) Paths.push_back(std::move(*Path));
  }
  return Paths;
}
