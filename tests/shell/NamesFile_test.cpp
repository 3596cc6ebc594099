// Names files as the window's drops and the command line's -f read them.
#include "shell/NamesFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// DecodeNamesText works on Text in place and returns whether it succeeded. On success Text must
// equal the expected UTF-8. On failure, Error must contain the expected fragment.
TEST(DecodeNamesText, MakesUtf8OfTextAndRefusesWhatIsNot) {
  const struct {
    const char* Case;
    std::string Bytes;
    bool Ok;
    std::string Text;  // the UTF-8 text, or a part of the message
  } Cases[] = {
      {"UTF-8", "a.txt\nb\xC3\xA9.txt\n", true, "a.txt\nb\xC3\xA9.txt\n"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "a\r\n",
       true, "a\r\n"},
      {"not UTF-8: kept as bytes", "caf\xE9\n", true, "caf\xE9\n"},
      {"UTF-16 LE",
       std::string("\xFF\xFE"
                   "a\0\xE9\0\n\0",
                   8),
       true, "a\xC3\xA9\n"},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), true, "a\xF0\x9F\x98\x80"},
      {"UTF-16 LE, unpaired surrogate",
       std::string("\xFF\xFE\x00\xDC"
                   "b\0",
                   6),
       true,
       "\xEF\xBF\xBD"
       "b"},
      {"UTF-16 with a NUL character",
       std::string("\xFF\xFE"
                   "a\0\0\0",
                   6),
       false, "NUL"},
      {"UTF-16 without its mark", std::string("a\0b\0c\0\n\0", 8), false, "UTF-16"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\0\0\0\x01\x02",
                   10),
       false, "byte 5"},
      {"empty", "", true, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    std::string Text = Case.Bytes, Error;
    // ASSERT stops a case whose outcome is wrong before its text or message is compared, and it
    // prints the message.
    ASSERT_EQ(DecodeNamesText(Text, Error), Case.Ok) << Error;
    if (Case.Ok)
      EXPECT_EQ(Text, Case.Text);
    else
      EXPECT_NE(Error.find(Case.Text), std::string::npos) << Error;
  }
}

// Each byte that does not begin a valid sequence becomes 0xDC00 plus that byte, so 0xFF becomes
// 0xDCFF. Overlong and surrogate encodings are not decoded; each of their bytes is escaped on its
// own.
TEST(WideOfUtf8, InvalidBytesBecomeTheirLoneSurrogates) {
  EXPECT_EQ(WideOfUtf8("a\xC3\xA9"), u"a\u00e9");
  EXPECT_EQ(WideOfUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(WideOfUtf8("x\xFFy"), (std::u16string{u'x', 0xDCFF, u'y'}));
  EXPECT_EQ(WideOfUtf8("\xC3"), (std::u16string{0xDCC3}));                          // cut short
  EXPECT_EQ(WideOfUtf8("\xC0\xAF"), (std::u16string{0xDCC0, 0xDCAF}));              // overlong
  EXPECT_EQ(WideOfUtf8("\xED\xA0\x80"), (std::u16string{0xDCED, 0xDCA0, 0xDC80}));  // surrogate
}

TEST(ReadNamesFile, ReadsDecodesAndHoldsToTheLimit) {
  // The folder has a fixed name in the temp directory. It is removed only at the end, so a failing
  // ASSERT above leaves it behind.
  const auto Folder = std::filesystem::temp_directory_path() / "sf-names-file-test";
  std::filesystem::create_directories(Folder);
  const auto Path = Folder / "names.txt";
  // A leading byte-order mark is read past, and the text after it is kept as it is.
  std::ofstream(Path, std::ios::binary) << "\xEF\xBB\xBF"
                                           "one\ntwo\n";
  std::string Text, Error;
  ASSERT_TRUE(ReadNamesFile(Path.string(), Text, Error)) << Error;
  EXPECT_EQ(Text, "one\ntwo\n");

  // One byte over the limit is refused without reading further.
  {
    // The block scope closes Big, so the whole file is flushed before ReadNamesFile opens it. The
    // file is MaxNamesFileBytes >> 20 blocks of 1 MiB each, plus one byte.
    std::ofstream Big(Path, std::ios::binary);
    const std::string Block(1 << 20, 'x');
    for (std::size_t I = 0; I < (MaxNamesFileBytes >> 20); ++I)
      Big << Block;
    Big << 'x';
  }
  EXPECT_FALSE(ReadNamesFile(Path.string(), Text, Error));
  // The refusal message must name the limit.
  EXPECT_NE(Error.find("32 MiB"), std::string::npos) << Error;

  // A missing file fails with a message rather than an empty text.
  EXPECT_FALSE(ReadNamesFile((Folder / "absent.txt").string(), Text, Error));
  EXPECT_FALSE(Error.empty());
  std::filesystem::remove_all(Folder);
}

}  // namespace
