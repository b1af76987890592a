// The 8-bit code page and the byte-order-mark rules: job files and CSV tables
// from existing installations are read through these, so every byte counts.

#include "ToolClass.nCodePage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a byte array from integer values so a test can include bytes such as 0 or 0xFF, which a C
// string literal would end at or could not write plainly. Each value is narrowed with char(), so
// only its low eight bits count.
QByteArray Bytes(std::initializer_list<int> AValues) {
  QByteArray r;
  for (int v : AValues) r.append(char(v));
  return r;
}

// Builds a QString from raw UTF-16 code units, so a test can state lone surrogates and U+FFFD
// results that cannot be written as valid literal text.
QString Units(std::initializer_list<char16_t> AUnits) {
  QString r;
  for (char16_t u : AUnits) r.append(QChar(u));
  return r;
}

} // namespace

// Decodes all 256 byte values in order, so text[b] is the character for byte b. The size check
// proves there is one character per byte before the loops index into the text.
TEST(nCodePage, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = TnCodePage::Decode(all);
  ASSERT_EQ(text.size(), 256);

  // Plain ASCII and Latin-1 letters keep their number.
  for (int b = 0; b < 256; ++b) {
    // Bytes below 0x80 and from 0xA0 up must decode to the code point of the same number. Only the
    // 32 bytes from 0x80 to 0x9F are mapped differently.
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(text[b].unicode(), b) << b;
    }
  }
  // The Windows column 0x80..0x9F, spot checks at both ends and the gaps.
  struct {
    int Byte;
    char16_t Unit;
  } high[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8E, 0x017D},
              {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
              {0x9F, 0x0178}};
  // Each pair is checked by indexing the decoded text at the byte value. The streamed value names
  // the failing byte.
  for (const auto &h : high) EXPECT_EQ(text[h.Byte].unicode(), h.Unit) << h.Byte;

  // Starts false so the test proves that Encode sets the flag, rather than leaving it untouched.
  bool allEncoded = false;
  // Encoding the decoded text must give back exactly the original 256 bytes, which makes the
  // mapping one-to-one over the whole page.
  EXPECT_EQ(TnCodePage::Encode(text, &allEncoded), all);
  EXPECT_TRUE(allEncoded);
  EXPECT_TRUE(TnCodePage::CanEncode(text));
  // The single-byte decoder must agree with the bulk decoder for every byte value.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(TnCodePage::DecodeByte(uchar(b)), text[b]);
}

// Each listed unit has no byte in the page. They are C1 controls outside the gaps, characters
// above U+00FF that are not in the 0x80..0x9F column, the replacement character, and an unpaired
// high surrogate.
TEST(nCodePage, CharactersOutsideTheCodePage) {
  // C1 controls other than the five gaps have no byte: 0x80 is the euro sign.
  for (char16_t u : {char16_t(0x0080), char16_t(0x0083), char16_t(0x009F), char16_t(0x0100), char16_t(0x03A9),
                     char16_t(0x20AD), char16_t(0xFFFD), char16_t(0xD83D)})
    EXPECT_FALSE(TnCodePage::CanEncode(QChar(u))) << int(u);

  // Starts true so the false result proves that Encode clears the flag when any character has to
  // be replaced.
  bool allEncoded = true;
  // A surrogate pair is one character and becomes one "?".
  EXPECT_EQ(TnCodePage::Encode(QStringLiteral("aΩ😀b€"), &allEncoded), QByteArray("a??b\x80"));
  // Two characters of "aΩ😀b€" had no byte, so the flag reports the loss, while the euro sign still
  // becomes its single byte.
  EXPECT_FALSE(allEncoded);
  // One character without a byte, here a surrogate pair, is enough for the whole string to fail
  // CanEncode.
  EXPECT_FALSE(TnCodePage::CanEncode(QStringLiteral("x😀")));
  // An unpaired surrogate is also replaced by "?". This call omits the flag pointer, so that
  // argument is optional.
  EXPECT_EQ(TnCodePage::Encode(Units({0xD800, u'a'})), QByteArray("?a")); // lone surrogate
}

// Each case gives the input bytes, the requested encoding and the expected text. With Default the
// leading mark decides the encoding, and bytes without a mark are read as Windows-1252.
TEST(nCodePage, DecodeTextHonoursMarks) {
  struct {
    const char *Name;
    QByteArray Bytes;
    TnEncoding Encoding;
    QString Text;
  } cases[] = {
      {"no mark: Windows-1252", QByteArray("Gr\xFC\xDF" "e \x80"), TnEncoding::Default, QStringLiteral("Grüße €")},
      {"empty", QByteArray(), TnEncoding::Default, QString()},
      {"UTF-8 mark", QByteArray("\xEF\xBB\xBF" "a\xCE\xA9"), TnEncoding::Default, QStringLiteral("aΩ")},
      {"UTF-8 mark only", QByteArray("\xEF\xBB\xBF"), TnEncoding::Default, QString()},
      {"second UTF-8 mark is text", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), TnEncoding::Default, Units({0xFEFF, u'a'})},
      {"UTF-16 LE mark", Bytes({0xFF, 0xFE, 'a', 0, 0xA9, 0x03, 0x3D, 0xD8, 0x00, 0xDE}), TnEncoding::Default,
       QStringLiteral("aΩ😀")},
      {"UTF-16 BE mark", Bytes({0xFE, 0xFF, 0, 'a', 0x03, 0xA9}), TnEncoding::Default, QStringLiteral("aΩ")},
      {"lone 0xFF is a letter", Bytes({0xFF}), TnEncoding::Default, QStringLiteral("ÿ")},
      {"invalid UTF-8", QByteArray("\xEF\xBB\xBF" "a\xFF" "b\xC3"), TnEncoding::Default, Units({u'a', 0xFFFD, u'b', 0xFFFD})},
      {"truncated UTF-16 LE", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), TnEncoding::Default, Units({u'a', 0xFFFD})},
      {"truncated UTF-16 BE", Bytes({0xFE, 0xFF, 0}), TnEncoding::Default, Units({0xFFFD})},
      {"explicit UTF-8 without mark", QByteArray("\xC3\xA4"), TnEncoding::UTF8, QStringLiteral("ä")},
      {"explicit UTF-8 skips its mark", QByteArray("\xEF\xBB\xBF\xC3\xA4"), TnEncoding::UTF8, QStringLiteral("ä")},
      {"explicit UTF-16 LE without mark", Bytes({'a', 0}), TnEncoding::UTF16LE, QStringLiteral("a")},
      {"explicit UTF-16 BE skips its mark", Bytes({0xFE, 0xFF, 0, 'a'}), TnEncoding::UTF16BE, QStringLiteral("a")},
      {"explicit ANSI ignores marks", QByteArray("\xEF\xBB\xBF"), TnEncoding::ANSI, QStringLiteral("ï»¿")},
  };
  // A detected mark is removed, not decoded: a lone UTF-8 mark gives empty text, but a second mark
  // after it stays as U+FEFF. A trailing odd UTF-16 byte becomes one U+FFFD. Explicit UTF
  // encodings skip only their own mark, and ANSI reads the three mark bytes as three letters.
  for (const auto &c : cases) EXPECT_EQ(TnCodePage::DecodeText(c.Bytes, c.Encoding), c.Text) << c.Name;
}

// With Default, text that fits Windows-1252 is written without a mark, and anything else becomes
// UTF-8 with a mark. Explicit UTF-8 and UTF-16 always write their mark, and ANSI replaces
// characters that do not fit with "?".
TEST(nCodePage, EncodeTextChoosesTheMark) {
  struct {
    const char *Name;
    QString Text;
    TnEncoding Encoding;
    QByteArray Bytes;
  } cases[] = {
      {"fits 1252: no mark", QStringLiteral("Grüße €"), TnEncoding::Default, QByteArray("Gr\xFC\xDF" "e \x80")},
      {"empty", QString(), TnEncoding::Default, QByteArray()},
      {"Omega needs UTF-8", QStringLiteral("aΩ"), TnEncoding::Default, QByteArray("\xEF\xBB\xBF" "a\xCE\xA9")},
      {"emoji needs UTF-8", QStringLiteral("😀"), TnEncoding::Default, QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80")},
      {"ANSI loses", QStringLiteral("aΩ"), TnEncoding::ANSI, QByteArray("a?")},
      {"UTF-8 always marked", QStringLiteral("a"), TnEncoding::UTF8, QByteArray("\xEF\xBB\xBF" "a")},
      {"UTF-16 LE", QStringLiteral("a€"), TnEncoding::UTF16LE, Bytes({0xFF, 0xFE, 'a', 0, 0xAC, 0x20})},
      {"UTF-16 BE", QStringLiteral("a€"), TnEncoding::UTF16BE, Bytes({0xFE, 0xFF, 0, 'a', 0x20, 0xAC})},
  };
  for (const auto &c : cases) EXPECT_EQ(TnCodePage::EncodeText(c.Text, c.Encoding), c.Bytes) << c.Name;

  // Whatever was written reads back unchanged without being told the encoding.
  const QString mixed = QStringLiteral("Zoë;Ω;😀;\r\n€");
  // The mixed text holds characters outside Windows-1252, so Default also writes marked UTF-8.
  // Each of the four encodings therefore starts with a mark, and DecodeText without an encoding
  // argument can read every result back.
  for (TnEncoding e : {TnEncoding::Default, TnEncoding::UTF8, TnEncoding::UTF16LE, TnEncoding::UTF16BE})
    EXPECT_EQ(TnCodePage::DecodeText(TnCodePage::EncodeText(mixed, e)), mixed) << int(e);
}

// Runs 400 rounds with random bodies of 0 to 40 bytes, each tried bare and behind each of the
// three marks. The fixed seed makes any failure repeatable.
TEST(nCodePage, ArbitraryBytesNeverFail) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  const QByteArray marks[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), Bytes({0xFF, 0xFE}), Bytes({0xFE, 0xFF})};
  for (int round = 0; round < 400; ++round) {
    QByteArray body;
    for (int i = length(rng); i > 0; --i) body.append(char(byte(rng)));
    for (const QByteArray &mark : marks) {
      const QByteArray bytes = mark + body;
      // Decoding must not throw on any input. The checks below tie the length of the decoded text
      // to the number of body bytes.
      const QString text = TnCodePage::DecodeText(bytes);
      qsizetype markLength = 0;
      // DetectMark reports which mark begins the bytes and how long it is, so n counts only the
      // bytes after it. A random body may itself begin with a mark, and that case is covered the
      // same way.
      const TnEncoding e = TnCodePage::DetectMark(bytes, &markLength);
      const qsizetype n = bytes.size() - markLength;
      // Without a mark each byte becomes exactly one character.
      if (e == TnEncoding::Default) {
        EXPECT_EQ(text.size(), n);
      } else if (e == TnEncoding::UTF16LE || e == TnEncoding::UTF16BE) {
        // Each byte pair becomes one unit, and a trailing odd byte becomes one U+FFFD. For
        // example, n = 5 gives (5 + 1) / 2 = 3.
        EXPECT_EQ(text.size(), (n + 1) / 2);
      } else {
        // UTF-8 takes one to four bytes per character, so the test only requires that the text is
        // never longer than the body.
        EXPECT_LE(text.size(), n);
      }
    }
  }
}
