#include "platform/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dir_enum.h"
#include "platform/file_ops.h"
#include "platform/testing/log_bytes.h"
#include "platform/testing/move_file.h"
#include "platform/testing/temp_folder.h"

namespace morwick::platform {

using testing_only::MoveFileNoReplace;

namespace {

struct DecodeRow {
  const char* label;
  std::string bytes;
  std::u16string text;
};

void PrintTo(const DecodeRow& row, std::ostream* out) { *out << row.label; }

class DecodeTest : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(DecodeTest, DecodesAndEncodesBackToTheSameBytes) {
  const DecodeRow& row = GetParam();
  EXPECT_EQ(FromNative(row.bytes), row.text);
  EXPECT_EQ(ToNative(row.text), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeTest,
    ::testing::Values(DecodeRow{"Empty", "", u""},
                      DecodeRow{"Ascii", "report.docx", u"report.docx"},
                      DecodeRow{"Korean", "\xEB\xB3\xB4\xEA\xB3\xA0\xEC\x84\x9C.hwp",
                                u"보고서.hwp"},
                      DecodeRow{"OutsideBmp", "\xF0\x9F\x98\x80.txt", u"\xD83D\xDE00.txt"},
                      DecodeRow{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                      DecodeRow{"ByteFF",
                                "a\xFF"
                                "b",
                                u"a\xDCFF"
                                "b"},
                      DecodeRow{"LoneContinuation", "\x80", u"\xDC80"},
                      DecodeRow{"OverlongSlash", "\xC0\xAF", u"\xDCC0\xDCAF"},
                      DecodeRow{"OverlongThreeBytes", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
                      DecodeRow{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
                      DecodeRow{"AboveUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
                      DecodeRow{"TruncatedAtEnd", "x\xE2\x82", u"x\xDCE2\xDC82"},
                      DecodeRow{"TruncatedBeforeAscii", "\xE2\x82z", u"\xDCE2\xDC82z"},
                      DecodeRow{"Latin1Name", "caf\xE9.txt", u"caf\xDCE9.txt"},
                      DecodeRow{"ValidAfterInvalid", "\xFE\xC3\xA9", u"\xDCFE\xE9"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TextRoundTrip, EveryTwoByteStringSurvives) {
  std::string bytes(2, '\0');
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      bytes[0] = static_cast<char>(first);
      bytes[1] = static_cast<char>(second);
      ASSERT_EQ(ToNative(FromNative(bytes)), bytes) << first << " " << second;
    }
  }
}

TEST(TextRoundTrip, RandomHighByteStringsSurvive) {
  std::mt19937 generator(20161215);
  std::uniform_int_distribution<int> byte(0x7E, 0xFF);  // mostly non-ASCII
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(1 + round % 9, '\0');
    for (char& b : bytes) b = static_cast<char>(byte(generator));
    ASSERT_EQ(ToNative(FromNative(bytes)), bytes);
  }
}

// Names and records are mostly ASCII with the odd other character: runs of
// every length on both sides of multi-byte sequences, escapes and pairs.
TEST(TextRoundTrip, AsciiRunsBetweenOtherBytesSurvive) {
  std::mt19937 generator(20170301);
  const std::vector<std::string> pieces = {"\xEB\xB3\xB4", "\xF0\x9F\x98\x80", "\xFF",
                                           "\xC3\xA9",     "\xE2\x82",         "\x80"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> run_length(0, 70);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int part = 0; part < 1 + round % 5; ++part) {
      bytes.append(static_cast<std::size_t>(run_length(generator)), static_cast<char>('a' + part));
      bytes += pieces[pick(generator)];
    }
    bytes.append(static_cast<std::size_t>(run_length(generator)), 'z');
    ASSERT_EQ(ToNative(FromNative(bytes)), bytes);
  }
}

TEST(TextDecode, KeepsEveryCodeUnitOfALongMixedText) {
  const std::string ascii(300, 'x');
  const std::u16string wide_ascii(300, u'x');
  EXPECT_EQ(FromNative(ascii + "\xEB\xB3\xB4" + ascii + "\xF0\x9F\x98\x80" + ascii),
            wide_ascii + u"보" + wide_ascii + u"\xD83D\xDE00" + wide_ascii);
  EXPECT_EQ(ToNative(wide_ascii + u"보\xDCFF" + wide_ascii), ascii + "\xEB\xB3\xB4\xFF" + ascii);
}

// Every length of text around the block sizes, with one other character at
// every position (or none): each part of the ASCII copy, whole blocks, the
// last block overlapping what is done, and single units; the log encoding
// too, which on Windows narrows the leading ASCII itself and converts only
// the rest.
TEST(TextBlocks, EveryLengthAndPositionOfOneOtherCharacter) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string bytes;
      std::u16string text;
      for (std::size_t k = 0; k < length; ++k) {
        if (k == at) {
          bytes += "\xEB\xB3\xB4";
          text += u'보';
        } else {
          bytes += static_cast<char>('a' + k % 26);
          text += static_cast<char16_t>(u'a' + k % 26);
        }
      }
      ASSERT_EQ(FromNative(bytes), text) << length << " " << at;
      ASSERT_EQ(ToNative(text), bytes) << length << " " << at;
      ASSERT_EQ(ToLogEncoding(text), testing::LogBytes(bytes)) << length << " " << at;
    }
  }
}

// The encoders into a caller's own room, and the decoder into a caller's
// text, which replaces what it held, also when the new text is shorter.
TEST(TextEncode, IntoABufferReplacesItsContent) {
  // Into a caller's own room: exactly the bytes, their count, nothing after.
  std::string room(3 * 6 + 4, '#');
  const std::u16string mixed = u"a\xDCFF보\xD83D\xDE00.";
  ASSERT_EQ(PutNative(mixed, room.data()), 10u);
  EXPECT_EQ(room, std::string("a\xFF\xEB\xB3\xB4\xF0\x9F\x98\x80.") + std::string(12, '#'));
  const std::string log_bytes = testing::LogBytes("x보");
  ASSERT_EQ(PutLogEncoding(u"x보", room.data()), log_bytes.size());
  EXPECT_EQ(room.substr(0, log_bytes.size()), log_bytes);

  std::u16string text = u"a much longer earlier content of the text";
  FromNative("\xEB\xB3\xB4.hwp", text);
  EXPECT_EQ(text, u"보.hwp");
  FromNative("a\xFF", text);
  EXPECT_EQ(text, u"a\xDCFF");
  FromNative("", text);
  EXPECT_EQ(text, u"");
}

TEST(TextEncode, SurrogatesThatStandForNoByteBecomeReplacement) {
  EXPECT_EQ(ToNative(u"a\xD800"
                     "b"),
            "a\xEF\xBF\xBD"
            "b");                                                    // lone high
  EXPECT_EQ(ToNative(u"\xDC7F"), "\xEF\xBF\xBD");                    // below the escapes
  EXPECT_EQ(ToNative(u"\xDD00"), "\xEF\xBF\xBD");                    // above the escapes
  EXPECT_EQ(ToNative(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // pair in wrong order
}

TEST(TextEncode, Utf8NeverCarriesRawBytes) {
  EXPECT_EQ(ToUtf8(u"a\xDCFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8(u"보\xD83D\xDE00"), "\xEB\xB3\xB4\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8("\xEB\xB3\xB4"), u"보");
}

TEST(TextEncode, LogEncodingRestoresEscapedBytes) {
#ifdef _WIN32
  // No name Windows lists holds an escape: the unit is a lone surrogate,
  // which no code page holds.
  EXPECT_EQ(ToLogEncoding(u"a\xDCFF보"), "a?" + testing::LogBytes("보"));
#else
  EXPECT_EQ(ToLogEncoding(u"a\xDCFF보"), "a\xFF\xEB\xB3\xB4");
#endif
}

struct LogEncodingRow {
  const char* label;
  std::u16string text;
  std::string utf8;  // the same text, for the expected bytes
};

void PrintTo(const LogEncodingRow& row, std::ostream* out) { *out << row.label; }

class LogEncodingTest : public ::testing::TestWithParam<LogEncodingRow> {};

// UTF-8 on POSIX, the ANSI code page on Windows, which writes what it cannot
// hold as the conversion gives it.
TEST_P(LogEncodingTest, WritesTheLogFilesBytes) {
  const LogEncodingRow& row = GetParam();
  EXPECT_EQ(ToLogEncoding(row.text), testing::LogBytes(row.utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LogEncodingTest,
    ::testing::Values(
        LogEncodingRow{"Ascii", u"[14:03:27 512]I:a.txt", "[14:03:27 512]I:a.txt"},
        LogEncodingRow{"KoreanFileName", u"2017-11-13처리결과.Log", "2017-11-13처리결과.Log"},
        LogEncodingRow{"CountLine", u"3건 변형처리", "3건 변형처리"},
        LogEncodingRow{"OutsideTheBasicPlane", u"a\U0001F600b", "a\U0001F600b"},
        // A look-alike in 949 ("e"), after ASCII and first.
        LogEncodingRow{"LatinAccentAfterAscii", u"caf\u00E9.txt", "caf\u00E9.txt"},
        LogEncodingRow{"LatinAccentFirst", u"\u00E9t\u00E9.doc", "\u00E9t\u00E9.doc"},
        // A look-alike in 1252 and 949 ("a").
        LogEncodingRow{"MacronAfterAscii", u"b\u0101r.txt", "b\u0101r.txt"},
        LogEncodingRow{"MacronBetweenHangul", u"\u0101보고서\u0101", "\u0101보고서\u0101"}),
    [](const auto& info) { return std::string(info.param.label); });

// A character the log encoding cannot hold is written as the one stand-in
// that no Windows name holds ("?"; POSIX: U+FFFD, for a lone surrogate),
// never as a look-alike that would spell another file's name: alone, after
// ASCII (the part copied without conversion) and between held characters.
TEST(TextEncode, EveryCharacterTheLogCannotHoldBecomesTheStandIn) {
  const std::string stand_in = testing::LogBytes("\xEF\xBF\xBD");
  std::size_t unheld = 0;
  std::vector<char16_t> wrong;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
    const std::u16string one(1, static_cast<char16_t>(unit));
    if (LogEncodingHolds(one)) continue;
    ++unheld;
    const bool right = ToLogEncoding(one) == stand_in &&
                       ToLogEncoding(u"name" + one) == "name" + stand_in &&
                       ToLogEncoding(one + u"." + one) == stand_in + "." + stand_in;
    if (!right) wrong.push_back(one[0]);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " characters of " << unheld
                             << " are written otherwise, the first U+" << std::hex
                             << (wrong.empty() ? 0 : static_cast<int>(wrong[0]));
  EXPECT_GT(unheld, 0u);
}

// Reading a log back gives the text that was written, wherever the log's
// encoding held it; where it did not (Hangul in code page 1252), the
// stand-in the writer put down, never a guess at the original.
enum class HeldBy { kEveryLogEncoding, kPosixAnd1252, kPosixAnd949, kPosixOnly };

struct LogDecodeRow {
  const char* label;
  std::u16string text;
  HeldBy held;
};

void PrintTo(const LogDecodeRow& row, std::ostream* out) { *out << row.label; }

bool ExpectedHeld(HeldBy held) {
#ifdef _WIN32
  const unsigned code_page = GetACP();
  if (code_page != 1252 && code_page != 949) {
    ADD_FAILURE() << "no expectation for ANSI code page " << code_page;
    return false;
  }
  switch (held) {
    case HeldBy::kEveryLogEncoding:
      return true;
    case HeldBy::kPosixAnd1252:
      return code_page == 1252;
    case HeldBy::kPosixAnd949:
      return code_page == 949;
    case HeldBy::kPosixOnly:
      return false;
  }
  return false;
#else
  (void)held;
  return true;
#endif
}

class LogDecodeTest : public ::testing::TestWithParam<LogDecodeRow> {};

TEST_P(LogDecodeTest, GivesBackEveryTextTheLogEncodingHolds) {
  const LogDecodeRow& row = GetParam();
  const bool held = ExpectedHeld(row.held);
  ASSERT_EQ(LogEncodingHolds(row.text), held);
  const std::u16string read = FromLogEncoding(ToLogEncoding(row.text));
  if (held) {
    EXPECT_EQ(read, row.text);
  } else {
    // The writer's stand-in ("?"), which reads as itself.
    EXPECT_NE(read, row.text);
    EXPECT_EQ(read, FromLogEncoding(ToLogEncoding(read)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LogDecodeTest,
    ::testing::Values(
        LogDecodeRow{"Empty", u"", HeldBy::kEveryLogEncoding},
        LogDecodeRow{"AsciiRecord",
                     u"[14:03:27 512]I:SUCC                :[/a/b.txt] >> [/a/b^txtcv++]",
                     HeldBy::kEveryLogEncoding},
        LogDecodeRow{"LineBreaksInAName", u"[a\r\nb\nc\rd.txt]", HeldBy::kEveryLogEncoding},
        LogDecodeRow{"KoreanName", u"보고서^hwpcv++ 처리결과", HeldBy::kPosixAnd949},
        LogDecodeRow{"WesternName", u"caf\u00E9 \u00FCber.txt", HeldBy::kPosixAnd1252},
        LogDecodeRow{"EscapedBytesOfANameThatIsNotUtf8",
                     u"a\xDCFF\xDC80"
                     u"b.txt",
                     HeldBy::kPosixOnly},
        LogDecodeRow{"OutsideTheBasicPlane", u"a\U0001F600b", HeldBy::kPosixOnly}),
    [](const auto& info) { return std::string(info.param.label); });

// Every character of the basic plane that the log encoding holds reads back
// as itself, alone and all of them in one text (a code page's two-byte
// characters side by side). Hangul syllables are held on POSIX and in code
// page 949, and the Latin letters of code page 1252 there.
TEST(LogDecode, EveryCharacterTheEncodingHoldsReadsBackAsItself) {
  std::u16string held;
  std::vector<char16_t> wrong;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const std::u16string one(1, static_cast<char16_t>(unit));
    if (!LogEncodingHolds(one)) continue;
    held += one;
    if (FromLogEncoding(ToLogEncoding(one)) != one) wrong.push_back(one[0]);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " characters read back otherwise, the first U+"
                             << std::hex << (wrong.empty() ? 0 : static_cast<int>(wrong[0]));
  EXPECT_EQ(FromLogEncoding(ToLogEncoding(held)), held);
  std::size_t syllables = 0;
  for (const char16_t unit : held) {
    if (unit >= 0xAC00 && unit <= 0xD7A3) ++syllables;
  }
#ifdef _WIN32
  EXPECT_EQ(syllables, GetACP() == 949 ? 11172u : 0u);
  EXPECT_EQ(held.find(u'\u00E9') != std::u16string::npos, GetACP() == 1252);
#else
  EXPECT_EQ(syllables, 11172u);
  EXPECT_EQ(held.size(), 0xFFFFu - 0x800u);
#endif
}

// The bytes as the log files hold them, written out by hand (LogBytes), read
// back; on POSIX a byte that is not UTF-8 comes back as its escape, so the
// name it stands for is the one on disk.
TEST(LogDecode, ReadsTheLogFilesBytes) {
  EXPECT_EQ(FromLogEncoding(testing::LogBytes("2017-11-13처리결과.Log")),
#ifdef _WIN32
            GetACP() == 949 ? u"2017-11-13처리결과.Log" : u"2017-11-13????.Log");
#else
            u"2017-11-13처리결과.Log");
#endif
  EXPECT_EQ(FromLogEncoding("[a.txt] >> [a^txtcv++]\r\n"), u"[a.txt] >> [a^txtcv++]\r\n");
#ifndef _WIN32
  EXPECT_EQ(FromLogEncoding("a\xFF\xC3"
                            "b"),
            u"a\xDCFF\xDCC3"
            "b");
  EXPECT_EQ(ToLogEncoding(FromLogEncoding("a\xFF\xED\xA0\x80.txt")), "a\xFF\xED\xA0\x80.txt");
#endif
}

// A name that is not UTF-8 on disk: listed as escapes, moved away, moved
// back, and it ends up with exactly the bytes it had.
TEST(TextOnDisk, NameWithByteFFRoundTripsThroughListAndMove) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: Windows names are UTF-16, with no byte that is not UTF-8";
#endif
  testing::TempFolder folder;
  const std::string original =
      "a\xFF"
      "b.txt";
  folder.WriteFile(original, "content");
  const std::u16string root = FromNative(folder.Path()) + u"/";

  std::u16string listed;
  DirEnumerator list(root, u"*.*");
  DirEntry entry;
  while (list.Next(entry)) {
    if (!entry.directory) listed = entry.name;
  }
  ASSERT_EQ(listed,
            u"a\xDCFF"
            "b.txt");

  ASSERT_TRUE(MoveFileNoReplace(root + listed, root + u"plain"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"plain"});
  ASSERT_TRUE(MoveFileNoReplace(root + u"plain", root + listed));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{original});
  EXPECT_EQ(folder.ReadFile(original), "content");
}

}  // namespace
}  // namespace morwick::platform
