/*
 * Builds CSV text from result rows and writes bytes over a file through a temporary file beside
 * it. ResultsCsv turns each wide field into UTF-8 with Utf8OfWide, quotes it with AppendField and
 * joins the fields with AppendLine. WriteFileReplacing writes a temporary file with a stamped
 * name, renames it over the target, and removes the temporary file on each failure after it was
 * created.
 */
#include "shell/ResultsExport.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>

#include "platform/SystemError.h"

namespace {

void AppendField(std::string& Out, std::string_view Field) {
  // A field is quoted only when it holds a comma, a quote, CR or LF, and each quote inside it is
  // doubled: a"b is written as "a""b".
  if (Field.find_first_of(",\"\r\n") == std::string_view::npos) {
    Out += Field;
    return;
  }
  Out += '"';
  for (char C : Field) {
    if (C == '"') Out += '"';
    Out += C;
  }
  Out += '"';
}

void AppendLine(std::string& Out, std::initializer_list<std::string_view> Fields) {
  bool First = true;
  for (std::string_view Field : Fields) {
    // Every field but the first is preceded by a comma, so {"a", "b,c"} gives a,"b,c" followed by
    // CR LF.
    if (!First) Out += ',';
    First = false;
    AppendField(Out, Field);
  }
  Out += "\r\n";
}

// Writes one code point as 1 to 4 bytes. For example, U+00E9 gives 0xC0|(0xE9>>6) = C3, then
// 0x80|(0xE9&0x3F) = A9.
void AppendUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// The file-system path of a wide path: its wide form where paths are wide (Windows), else its
// exact narrow bytes (a conversion through UTF-8 would fail on a name that is not).
std::filesystem::path FsPath(const WideString& Path) {
  if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>)
    return std::filesystem::path(std::wstring(Path.begin(), Path.end()));
  else
    return std::filesystem::path(WideToNarrow(Path));
}

// The error's message is narrow text from the library and is converted in the active code page.
WideString Reason(const std::error_code& Error) {
  return NarrowToWide(Error.message());
}

}  // namespace

std::string Utf8OfWide(std::u16string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      // A high surrogate followed by a low one is a single code point: D83D DE00 gives 0x10000 +
      // (0x3D<<10) + 0x200 = 0x1F600, which is four bytes.
      AppendUtf8(Out, 0x10000 + ((char32_t{C} - 0xD800) << 10) + (Text[I + 1] - 0xDC00));
      ++I;
    } else if (C >= 0xDC80 && C <= 0xDCFF) {
      // The unit's low byte is the raw byte itself: U+DC9F gives the single byte 0x9F.
      Out += static_cast<char>(C - 0xDC00);
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      AppendUtf8(Out, 0xFFFD);
    } else {
      AppendUtf8(Out, C);
    }
  }
  return Out;
}

std::string ResultsCsv(const std::vector<TExportRow>& Rows, bool Bom) {
  std::string Out = Bom ? "\xEF\xBB\xBF" : "";
  AppendLine(Out, {"Name", "Location", "Size", "Type"});
  for (const TExportRow& Row : Rows)
    AppendLine(Out, {Utf8OfWide(Row.Name), Utf8OfWide(Row.Location), Utf8OfWide(Row.Size),
                     Utf8OfWide(Row.Type)});
  return Out;
}

bool WriteFileReplacing(const WideString& Path, std::string_view Bytes, WideString& Error) {
  namespace fs = std::filesystem;
  const fs::path Target = FsPath(Path);
  auto Fail = [&](const WideString& Why) {
    Error = ConcatWide({u"\"", Path, u"\" could not be written: ", Why});
    return false;
  };
  // A name of its own beside the target: the rename then stays on one file system.
  const auto Stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path Temporary = Target;
  // The steady-clock count gives each call its own name. A file that already has that name is
  // refused and never overwritten.
  Temporary += ".partial-" + std::to_string(Stamp);
  std::error_code Code;
  if (fs::exists(Temporary, Code)) return Fail(u"a file of the temporary name exists");
  {
    std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
    if (!Out) return Fail(NarrowToWide(ErrnoText(errno)));
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    Out.close();  // a full disk may show only now
    if (!Out) {
      // errno is saved before remove, which may change it.
      const int Write = errno;
      fs::remove(Temporary, Code);
      return Fail(NarrowToWide(ErrnoText(Write)));
    }
  }
  // A folder is refused only after the write, so the temporary file is removed here as well.
  if (fs::is_directory(Target, Code)) {
    fs::remove(Temporary, Code);
    return Fail(u"it is a folder");
  }
  fs::rename(Temporary, Target, Code);
  if (Code) {
    // The rename's error is copied first because remove reuses Code.
    const std::error_code Rename = Code;
    fs::remove(Temporary, Code);
    return Fail(Reason(Rename));
  }
  return true;
}
