// QR codes are checked against zxing-cpp: every symbol painted here must read
// back as the text it was made from. Mode choice, capacity and the mask
// penalty are pinned separately because any valid symbol would decode.

#include "Obj.QRCode.h"
#include "TestSupport.h"
#include "ZXingSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>
#include <set>

using zxingsupport::TSymbology;

// gtest calls this to print a segment in failure messages as "{Mode Start+Count}", so a mismatch
// in Segments() reads as modes and character ranges.
void PrintTo(const TQRCodeSegment &ASegment, std::ostream *AOut) {
  // The names are indexed by the mode's integer value, so their order has to follow the
  // enumerators of TQRCodeMode; a mode outside the four would index past the array.
  static const char *names[] = {"Numeric", "Alphanumeric", "Byte", "Kanji"};
  *AOut << "{" << names[int(ASegment.Mode)] << " " << ASegment.Start << "+" << ASegment.Count << "}";
}

namespace {

// Each module becomes a 4 x 4 pixel square, so a version 1 symbol of 21 modules renders 84 pixels
// wide.
constexpr int ModulePixels = 4;
// Passed to OnWhite as QuietModules * ModulePixels, that is 16 pixels of margin.
constexpr int QuietModules = 4;

using M = TQRCodeMode;

QString Repeat(QChar AChar, int ACount) { return QString(ACount, AChar); }

// The symbol at ModulePixels per module with a quiet zone on white.
QImage Render(const QString &AText, int AMask = -1) {
  TQRCode qr;
  qr.Code = AText;
  // A failed encode yields a null image, which Read still hands to Decode; callers check Valid
  // before anything else.
  if (!qr.Encode(AMask)) return {};
  // Size() counts modules per side, so side is in pixels, e.g. 21 x 4 = 84.
  const int side = qr.Size() * ModulePixels;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    // A negative mask leaves the choice to the encoder, and Paint draws what it chose.
    if (AMask < 0) {
      qr.Paint(painter, QRectF(0, 0, side, side));
    } else { // Paint always picks the mask itself: draw the forced one here
      // Every module is filled black or white from Module(x, y), so the image is exactly the
      // matrix Encode(AMask) built.
      for (int y = 0; y < qr.Size(); ++y)
        for (int x = 0; x < qr.Size(); ++x)
          painter.fillRect(x * ModulePixels, y * ModulePixels, ModulePixels, ModulePixels,
                           qr.Module(x, y) ? Qt::black : Qt::white);
    }
  }
  return zxingsupport::OnWhite(image, QuietModules * ModulePixels);
}

zxingsupport::TDecoded Read(const QString &AText, int AMask = -1) {
  // Rendering and decoding in one step, so a fault in either shows up as Valid being false.
  return zxingsupport::Decode(Render(AText, AMask), TSymbology::QRCode);
}

// The phrase is lower case with spaces and punctuation, so the whole text falls outside the
// numeric and alphanumeric sets and encodes as one byte segment; it is repeated and then cut to
// exactly ALength.
QString Lorem(int ALength) {
  const QString words = QStringLiteral("lorem ipsum dolor sit amet, consectetur adipiscing elit; ");
  QString text;
  while (text.size() < ALength) text += words;
  return text.left(ALength);
}

} // namespace

TEST(QRCode, DecodesToTheText) {
  // Segments are {mode, start, count} with start and count in characters of the text, not bytes.
  struct {
    QString Text;
    std::vector<TQRCodeSegment> Segments;
    int Version;
  } cases[] = {
      {QStringLiteral("12345678"), {{M::Numeric, 0, 8}}, 1},
      {QStringLiteral("HELLO WORLD"), {{M::Alphanumeric, 0, 11}}, 1},
      {QStringLiteral("hello world"), {{M::Byte, 0, 11}}, 1},
      {QStringLiteral("order#12345678901234ABCDEFGHIJKLxyz"),
       {{M::Byte, 0, 6}, {M::Numeric, 6, 14}, {M::Alphanumeric, 20, 12}, {M::Byte, 32, 3}},
       2},
      {Repeat(u'a', 17), {{M::Byte, 0, 17}}, 1},
      {Repeat(u'a', 18), {{M::Byte, 0, 18}}, 2},
      {Lorem(1000), {{M::Byte, 0, 1000}}, 22},
      {QStringLiteral("漢字のテスト"), {{M::Kanji, 0, 6}}, 1},
  };
  for (const auto &c : cases) {
    TQRCode qr;
    qr.Code = c.Text;
    ASSERT_TRUE(qr.Encode()) << c.Text.toStdString();
    EXPECT_EQ(qr.Segments(), c.Segments) << c.Text.toStdString();
    EXPECT_EQ(qr.Version(), c.Version) << c.Text.toStdString();
    // Side length grows by 4 modules per version: version 2 gives 25, version 22 gives 105.
    EXPECT_EQ(qr.Size(), 17 + 4 * c.Version);
    EXPECT_FALSE(qr.Utf8Eci()) << c.Text.toStdString();
    const auto read = Read(c.Text);
    ASSERT_TRUE(read.Valid) << c.Text.toStdString();
    EXPECT_EQ(read.Text, c.Text);
    // Every case here is expected at the lowest error correction level, L.
    EXPECT_EQ(read.EcLevel, QStringLiteral("L"));
    EXPECT_FALSE(read.HasEci) << c.Text.toStdString();
  }
}

TEST(QRCode, Latin1IsWrittenAsSingleBytesWithoutEci) {
  const QString text = QStringLiteral("Bär ä ß é");
  TQRCode qr;
  qr.Code = text;
  ASSERT_TRUE(qr.Encode());
  EXPECT_FALSE(qr.Utf8Eci());
  ASSERT_EQ(qr.Segments().size(), 1u);
  EXPECT_EQ(qr.Segments()[0].Mode, M::Byte);
  // byte mode, count 9, then "B" 0x42 and "ä" 0xE4
  EXPECT_EQ(qr.DataCodewords()[0], 0x40);
  // The 4-bit mode indicator shifts every later field by a nibble: codeword 1 holds the count's
  // low four bits and the high nibble of "B", codeword 2 the rest of "B" and the high nibble of
  // "ä".
  EXPECT_EQ(qr.DataCodewords()[1], 0x94);
  EXPECT_EQ(qr.DataCodewords()[2], 0x2E);
  EXPECT_EQ(qr.DataCodewords()[3], 0x47);

  const auto read = Read(text);
  ASSERT_TRUE(read.Valid);
  // Matching toLatin1 shows each character took one byte; UTF-8 would have spent two on each
  // umlaut.
  EXPECT_EQ(read.Bytes, text.toLatin1());
  EXPECT_EQ(read.Text, text);
  EXPECT_FALSE(read.HasEci);

  // A lone "ä" must come back as the single byte 0xE4, not a two-byte UTF-8 sequence.
  const auto umlaut = Read(QStringLiteral("ä"));
  ASSERT_TRUE(umlaut.Valid);
  EXPECT_EQ(umlaut.Bytes, QByteArray("\xE4"));
}

TEST(QRCode, CharactersAbove255UseUtf8UnderEci) {
  const QString texts[] = {
      QStringLiteral("Grüße für 5 €"),
      QStringLiteral("Ωμέγα ΑΒΓ"),
      QStringLiteral("😀 smile"),             // a surrogate pair
      QStringLiteral("漢字 and € together"),
  };
  // Any character above 255 switches the whole text to UTF-8 under an ECI header; the surrogate
  // pair becomes one four-byte UTF-8 sequence.
  for (const QString &text : texts) {
    TQRCode qr;
    qr.Code = text;
    ASSERT_TRUE(qr.Encode()) << text.toStdString();
    EXPECT_TRUE(qr.Utf8Eci()) << text.toStdString();
    // ECI mode 0111, designator 26
    EXPECT_EQ(qr.DataCodewords()[0], 0x71) << text.toStdString();
    // Designator 26 is 0001 1010: codeword 0 is mode 0111 plus the high nibble 0001, and codeword
    // 1 starts with the low nibble 1010.
    EXPECT_EQ(qr.DataCodewords()[1] >> 4, 0xA) << text.toStdString();
    const auto read = Read(text);
    ASSERT_TRUE(read.Valid) << text.toStdString();
    EXPECT_TRUE(read.HasEci) << text.toStdString();
    EXPECT_EQ(read.Text, text);
  }
}

TEST(QRCode, KanjiModeOnlyForRealShiftJisKanji) {
  struct {
    QString Text;
    bool Eci;
    std::vector<TQRCodeSegment> Segments;
  } cases[] = {
      {QStringLiteral("漢字"), false, {{M::Kanji, 0, 2}}},
      {QStringLiteral("ΑΒΓ"), false, {{M::Kanji, 0, 3}}}, // Greek capitals are in the Kanji rows too
      // U+8140 has the value of a Shift JIS Kanji code but is another character.
      {QString(QChar(0x8140)), true, {{M::Byte, 0, 1}}},
      // Once UTF-8 is needed, Kanji are UTF-8 as well.
      {QStringLiteral("漢€"), true, {{M::Byte, 0, 2}}},
      {QStringLiteral("ä漢"), true, {{M::Byte, 0, 2}}},
  };
  // Kanji mode is chosen from the character itself, not from its code value: U+8140 falls back to
  // byte mode under ECI, and once any character needs UTF-8 the Kanji go to UTF-8 bytes too.
  for (const auto &c : cases) {
    TQRCode qr;
    qr.Code = c.Text;
    ASSERT_TRUE(qr.Encode());
    EXPECT_EQ(qr.Utf8Eci(), c.Eci) << c.Text.toStdString();
    EXPECT_EQ(qr.Segments(), c.Segments) << c.Text.toStdString();
    const auto read = Read(c.Text);
    ASSERT_TRUE(read.Valid) << c.Text.toStdString();
    EXPECT_EQ(read.Text, c.Text);
  }
}

// A run is split out of its neighbours only when it is long enough to pay for a new header, and
// the needed length grows with the count-field widths of each version group: digits inside bytes
// split at 6, 8 and 9 in the three groups, a leading run of 4 digits splits before bytes, 6
// alphanumerics before a byte, 11 alphanumerics inside bytes, and 13 digits inside alphanumerics.
TEST(QRCode, ModeChoiceFollowsTheThresholdsOfTheVersionGroup) {
  // 240 bytes exceed the 230 that version 9 holds, so the symbol is at least version 10.
  const QString group2 = Repeat(u'x', 240); // too long for versions 1-9
  // 1400 bytes exceed the 1367 of version 26, so the symbol lands in versions 27 to 40.
  const QString group3 = Repeat(u'x', 1400); // too long for versions 10-26
  struct {
    QString Text;
    std::vector<TQRCodeSegment> Segments;
  } cases[] = {
      // versions 1-9
      {QStringLiteral("a12345b"), {{M::Byte, 0, 7}}},
      {QStringLiteral("a123456b"), {{M::Byte, 0, 1}, {M::Numeric, 1, 6}, {M::Byte, 7, 1}}},
      {QStringLiteral("123abc"), {{M::Byte, 0, 6}}},
      {QStringLiteral("1234abc"), {{M::Numeric, 0, 4}, {M::Byte, 4, 3}}},
      {QStringLiteral("12345A"), {{M::Alphanumeric, 0, 6}}},
      {QStringLiteral("123456A"), {{M::Numeric, 0, 6}, {M::Alphanumeric, 6, 1}}},
      {QStringLiteral("ABCDEa"), {{M::Byte, 0, 6}}},
      {QStringLiteral("ABCDEFa"), {{M::Alphanumeric, 0, 6}, {M::Byte, 6, 1}}},
      {QStringLiteral("A123456789012B"), {{M::Alphanumeric, 0, 14}}},
      {QStringLiteral("A1234567890123B"), {{M::Alphanumeric, 0, 1}, {M::Numeric, 1, 13}, {M::Alphanumeric, 14, 1}}},
      {QStringLiteral("aABCDEFGHIJb"), {{M::Byte, 0, 12}}},
      {QStringLiteral("aABCDEFGHIJKb"), {{M::Byte, 0, 1}, {M::Alphanumeric, 1, 11}, {M::Byte, 12, 1}}},
      {QStringLiteral("a漢字"), {{M::Byte, 0, 1}, {M::Kanji, 1, 2}}},
      {QStringLiteral("漢字AB12"), {{M::Kanji, 0, 2}, {M::Alphanumeric, 2, 4}}},
      // versions 10-26
      {group2 + QStringLiteral("1234567x"), {{M::Byte, 0, 248}}},
      {group2 + QStringLiteral("12345678x"), {{M::Byte, 0, 240}, {M::Numeric, 240, 8}, {M::Byte, 248, 1}}},
      // versions 27-40
      {group3 + QStringLiteral("12345678x"), {{M::Byte, 0, 1409}}},
      {group3 + QStringLiteral("123456789x"), {{M::Byte, 0, 1400}, {M::Numeric, 1400, 9}, {M::Byte, 1409, 1}}},
  };
  for (const auto &c : cases) {
    TQRCode qr;
    qr.Code = c.Text;
    ASSERT_TRUE(qr.Encode()) << c.Text.right(20).toStdString();
    EXPECT_EQ(qr.Segments(), c.Segments) << c.Text.right(20).toStdString();
  }
  // Only the largest case is decoded, as a check that the split segments read back in group 3.
  const auto read = Read(group3 + QStringLiteral("123456789x"));
  ASSERT_TRUE(read.Valid);
  EXPECT_EQ(read.Text, group3 + QStringLiteral("123456789x"));
}

// Lengths sit on each side of a version boundary; version 1 holds 19 codewords = 152 bits, less 4
// for the mode and 8 for the count leaves 140 bits, 17 bytes, so 18 needs version 2.
TEST(QRCode, VersionIsTheFirstThatHoldsTheData) {
  struct {
    int Length; // lower-case letters, so one byte segment
    int Version;
  } cases[] = {{17, 1}, {18, 2}, {230, 9}, {231, 10}, {1367, 26}, {1368, 27}, {2953, 40}, {2954, 0}};
  for (const auto &c : cases) {
    TQRCode qr;
    qr.Code = Repeat(u'q', c.Length);
    EXPECT_EQ(qr.Encode(), c.Version != 0) << c.Length;
    EXPECT_EQ(qr.Version(), c.Version) << c.Length;
  }
  // Decoded at the first version 10 symbol and at a full version 40 symbol.
  for (int length : {231, 2953}) {
    const auto read = Read(Repeat(u'q', length));
    ASSERT_TRUE(read.Valid) << length;
    EXPECT_EQ(read.Text, Repeat(u'q', length));
  }
  // Digits take 10 bits per three: 7089 digits are 23630 bits, exactly 23648 - 4 - 14, so one more
  // digit does not fit.
  TQRCode numeric; // 7089 digits is the numeric capacity of version 40
  numeric.Code = Repeat(u'7', 7089);
  EXPECT_TRUE(numeric.Encode());
  EXPECT_EQ(numeric.Version(), 40);
  numeric.Code += u'7';
  EXPECT_FALSE(numeric.Encode());
}

TEST(QRCode, StandardTables) {
  const std::pair<int, int> capacities[] = {{1, 19},    {2, 34},    {6, 136},   {7, 156},   {9, 232},
                                            {10, 274},  {14, 461},  {26, 1370}, {27, 1468}, {32, 1955},
                                            {39, 2812}, {40, 2956}};
  // Counts are data codewords at level L, checked on both sides of each version group.
  for (const auto &[version, codewords] : capacities) EXPECT_EQ(TQRCode::DataCodewordCount(version), codewords);
  // Alignment positions are the centre coordinates used in both directions; version 1 has none.
  EXPECT_EQ(TQRCode::AlignmentPositions(1), std::vector<int>{});
  EXPECT_EQ(TQRCode::AlignmentPositions(2), (std::vector<int>{6, 18}));
  EXPECT_EQ(TQRCode::AlignmentPositions(7), (std::vector<int>{6, 22, 38}));
  EXPECT_EQ(TQRCode::AlignmentPositions(15), (std::vector<int>{6, 26, 48, 70}));
  EXPECT_EQ(TQRCode::AlignmentPositions(32), (std::vector<int>{6, 34, 60, 86, 112, 138}));
  EXPECT_EQ(TQRCode::AlignmentPositions(36), (std::vector<int>{6, 24, 50, 76, 102, 128, 154}));
  EXPECT_EQ(TQRCode::AlignmentPositions(40), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));

  // The worked example of the standard: "01234567" at version 1-M.
  const std::vector<std::uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                          0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  const std::vector<std::uint8_t> ec = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
  // ReedSolomon(data, n) returns n error correction codewords for the data block.
  EXPECT_EQ(TQRCode::ReedSolomon(data, 10), ec);
}

TEST(QRCode, DataCodewordsOfANumericText) {
  TQRCode qr;
  qr.Code = QStringLiteral("12345678");
  ASSERT_TRUE(qr.Encode());
  // 0001 0000001000 0001111011 0111001000 1001110, terminator, byte boundary, pads
  const std::vector<std::uint8_t> expected = {0x10, 0x20, 0x7B, 0x72, 0x27, 0x00, 0xEC, 0x11, 0xEC, 0x11,
                                              0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC};
  // The 41 data bits plus a 4-bit terminator reach 45, padding to a byte boundary gives 6 bytes,
  // and 13 alternating pad bytes fill the 19 codewords of version 1-L.
  EXPECT_EQ(qr.DataCodewords(), expected);
}

TEST(QRCode, EmptyTextIsAVersion1SymbolOfPaddingOnly) {
  TQRCode qr;
  qr.Code.clear();
  ASSERT_TRUE(qr.Encode());
  EXPECT_EQ(qr.Version(), 1);
  EXPECT_TRUE(qr.Segments().empty());
  std::vector<std::uint8_t> expected = {0x00};
  // Only the terminator, padded to a zero byte, then 18 pad bytes alternating 0xEC and 0x11
  // starting with 0xEC at i = 1.
  for (int i = 1; i < 19; ++i) expected.push_back(i % 2 ? 0xEC : 0x11);
  EXPECT_EQ(qr.DataCodewords(), expected);
  const auto read = Read(QString());
  ASSERT_TRUE(read.Valid);
  EXPECT_TRUE(read.Text.isEmpty());
}

// A checkerboard scores nothing; each case changes it just enough to
// trigger one rule.
std::vector<std::uint8_t> Checkerboard(int ASize) {
  // Dark where x + y is even, so (0, 0) is dark, no run is longer than one, no 2 x 2 block is
  // uniform, and even sizes are half dark.
  std::vector<std::uint8_t> m(size_t(ASize) * ASize);
  for (int y = 0; y < ASize; ++y)
    for (int x = 0; x < ASize; ++x) m[size_t(y) * ASize + x] = (x + y) % 2 == 0;
  return m;
}

int PenaltyWithFirstRow(const char *ARow) {
  const int size = int(strlen(ARow));
  std::vector<std::uint8_t> m = Checkerboard(size);
  // The grid is square with side strlen(ARow); only row 0 is replaced, the rest stays
  // checkerboard.
  for (int x = 0; x < size; ++x) m[size_t(x)] = ARow[x] == '1';
  return TQRCode::Penalty(m, size);
}

TEST(QRCode, PenaltyRules) {
  EXPECT_EQ(TQRCode::Penalty(Checkerboard(10), 10), 0);
  // All dark 5x5: runs 10 x 3, blocks 16 x 3, balance p=100 -> d=50 -> 49 -> 90.
  EXPECT_EQ(TQRCode::Penalty(std::vector<std::uint8_t>(25, 1), 5), 30 + 48 + 90);

  struct {
    const char *Row;
    int Penalty;
  } rows[] = {
      {"1111101010", 3},              // a run of 5
      {"1111111010", 5},              // a run of 7
      {"10111010000", 40},            // finder-like, light after
      {"00001011101", 40},            // finder-like, light before
      {"000010111010000", 40},        // light on both sides: one occurrence
      {"10111010100", 0},             // only three light modules after it
  };
  // A run of 5 scores 3 and each extra module adds one; a finder-like pattern needs four light
  // modules on one side and scores 40 once even with light on both sides.
  for (const auto &r : rows) EXPECT_EQ(PenaltyWithFirstRow(r.Row), r.Penalty) << r.Row;

  // Columns count like rows.
  std::vector<std::uint8_t> column = Checkerboard(11);
  const char *pattern = "10111010000";
  // The same finder-like pattern down column 0 instead of across row 0.
  for (int y = 0; y < 11; ++y) column[size_t(y) * 11] = pattern[y] == '1';
  EXPECT_EQ(TQRCode::Penalty(column, 11), 40);

  // Balance: flip squares of a 10x10 checkerboard far enough apart that no
  // run, block or pattern appears. 100 modules, so dark count = per cent.
  const std::pair<int, int> lightSquares[] = {{1, 0}, {5, 0}, {9, 0}, {1, 4}, {5, 4}, {9, 4}, {1, 8}, {5, 8}, {9, 8}};
  const std::pair<int, int> darkSquares[] = {{0, 0}, {4, 0}, {8, 0}, {0, 4}, {4, 4}, {8, 4}, {0, 8}, {4, 8}, {8, 8}};
  auto balance = [&](int ADark) {
    std::vector<std::uint8_t> m = Checkerboard(10);
    // Above 50 light squares turn dark, below 50 dark squares turn light, up to nine each way, so
    // dark counts from 41 to 59 can be built.
    for (int i = 0; i < ADark - 50; ++i) m[size_t(lightSquares[i].second) * 10 + lightSquares[i].first] = 1;
    for (int i = 0; i < 50 - ADark; ++i) m[size_t(darkSquares[i].second) * 10 + darkSquares[i].first] = 0;
    return TQRCode::Penalty(m, 10);
  };
  const std::pair<int, int> balanceCases[] = {{52, 0}, {55, 0}, {56, 10}, {59, 10}, {45, 0}, {44, 10}, {41, 10}};
  // Balance scores 10 for each whole 5 in |dark% - 50| minus one: 55 or 45 give 0, 56 or 44 give
  // 10, and all dark gives 90.
  for (const auto &[dark, penalty] : balanceCases) EXPECT_EQ(balance(dark), penalty) << dark;
}

TEST(QRCode, EveryMaskDecodesAndTheLowestPenaltyWins) {
  const QString texts[] = {QStringLiteral("https://example.org/a?code=XK42-7781"), Lorem(300)};
  for (const QString &text : texts) {
    TQRCode qr;
    qr.Code = text;
    ASSERT_TRUE(qr.Encode());
    ASSERT_EQ(qr.MaskPenalties().size(), 8u);
    const auto &p = qr.MaskPenalties();
    // min_element returns the first minimum, so on ties the lowest mask number has to win.
    const int best = int(std::min_element(p.begin(), p.end()) - p.begin());
    EXPECT_EQ(qr.Mask(), best);

    // The winner's matrix is the one forced with its number; its penalty as recorded.
    TQRCode forced;
    forced.Code = text;
    ASSERT_TRUE(forced.Encode(best));
    std::vector<std::uint8_t> modules;
    for (int y = 0; y < forced.Size(); ++y)
      for (int x = 0; x < forced.Size(); ++x) {
        modules.push_back(forced.Module(x, y));
        ASSERT_EQ(forced.Module(x, y), qr.Module(x, y));
      }
    // Recomputing the penalty on the forced matrix has to match what Encode recorded for that
    // mask.
    EXPECT_EQ(TQRCode::Penalty(modules, forced.Size()), p[size_t(best)]);

    std::set<std::vector<bool>> distinct;
    for (int mask = 0; mask < 8; ++mask) {
      const auto read = Read(text, mask);
      ASSERT_TRUE(read.Valid) << "mask " << mask;
      EXPECT_EQ(read.Text, text) << "mask " << mask;
      TQRCode m;
      m.Code = text;
      ASSERT_TRUE(m.Encode(mask));
      std::vector<bool> bits;
      for (int y = 0; y < m.Size(); ++y)
        for (int x = 0; x < m.Size(); ++x) bits.push_back(m.Module(x, y));
      distinct.insert(bits);
    }
    // Eight different matrices show that each mask changes the pattern.
    EXPECT_EQ(distinct.size(), 8u);
  }
}

TEST(QRCode, PaintsCentredSquareWithoutQuietZone) {
  TQRCode qr;
  qr.Code = QStringLiteral("HELLO WORLD");
  qr.BarColor = 0xFF102030u;
  qr.BackColor = 0x00000000u; // transparent: light modules leave the background alone
  ASSERT_TRUE(qr.Encode());
  const int n = qr.Size(); // 21
  const int m = 5;
  // A wide rectangle: the square touches top and bottom and sits in the middle.
  const QRect rect(10, 20, n * m + 40, n * m);
  QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xFF, 0x00, 0x00));
  {
    QPainter painter(&image);
    qr.Paint(painter, rect);
  }
  const int left = rect.left() + 20;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Sampling each module's centre, offset m / 2 = 2, keeps the check away from module edges.
      const QRgb pixel = image.pixel(left + x * m + m / 2, rect.top() + y * m + m / 2);
      EXPECT_EQ(pixel, qr.Module(x, y) ? 0xFF102030u : 0xFFFF0000u) << x << "," << y;
    }
  // The outer modules touch the square's edges: the finder's corner module
  // is dark at the very first pixel, and nothing is drawn beside the square.
  EXPECT_EQ(image.pixel(left, rect.top()), 0xFF102030u);
  EXPECT_EQ(image.pixel(left + n * m - 1, rect.top()), 0xFF102030u);
  EXPECT_EQ(image.pixel(left, rect.top() + n * m - 1), 0xFF102030u);
  // Column 7 is the light separator beside the finder, so the red background shows through.
  EXPECT_EQ(image.pixel(left + 7 * m, rect.top()), 0xFFFF0000u); // the light separator
  EXPECT_EQ(image.pixel(left - 1, rect.top()), 0xFFFF0000u);
  EXPECT_EQ(image.pixel(left + n * m, rect.top()), 0xFFFF0000u);

  // An opaque back colour fills the whole square.
  qr.BackColor = 0xFFFFFFFFu;
  {
    QPainter painter(&image);
    qr.Paint(painter, rect);
  }
  // With an opaque back colour the separator is painted white.
  EXPECT_EQ(image.pixel(left + 7 * m, rect.top()), 0xFFFFFFFFu);
  // The cropped square has no quiet zone of its own, so OnWhite adds 20 pixels before decoding.
  const auto read = zxingsupport::Decode(zxingsupport::OnWhite(image.copy(left, rect.top(), n * m, n * m), 20),
                                         TSymbology::QRCode);
  ASSERT_TRUE(read.Valid);
  EXPECT_EQ(read.Text, QStringLiteral("HELLO WORLD"));
}

TEST(QRCode, TooLongAndHostileTextsPaintNothingAndDoNotCrash) {
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x12, 0x34, 0x56));
  const QImage before = image.copy();
  // 1000 euro signs need UTF-8 at three bytes each, 3000 bytes, beyond the 2953 that version 40
  // holds.
  for (const QString &text : {Repeat(u'q', 2954), Repeat(u'x', 1 << 20), Repeat(u'€', 1000)}) {
    TQRCode qr;
    qr.Code = text;
    EXPECT_FALSE(qr.Encode());
    EXPECT_EQ(qr.Version(), 0);
    EXPECT_EQ(qr.Size(), 0);
    // An unencoded symbol reports false for any module instead of reading an empty matrix.
    EXPECT_FALSE(qr.Module(0, 0));
    QPainter painter(&image);
    qr.Paint(painter, QRectF(0, 0, 300, 300));
  }
  // An unchanged image shows that Paint draws nothing after a failed encode.
  EXPECT_EQ(image, before);

  // A failed encode forgets the previous symbol.
  TQRCode qr;
  qr.Code = QStringLiteral("ok");
  ASSERT_TRUE(qr.Encode());
  qr.Code = Repeat(u'q', 3000);
  EXPECT_FALSE(qr.Encode());
  EXPECT_TRUE(qr.Segments().empty());
  EXPECT_TRUE(qr.DataCodewords().empty());

  // NUL characters are bytes like any other.
  const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0);
  const auto nul = Read(withNul);
  ASSERT_TRUE(nul.Valid);
  // Built with an explicit length, since a C string would end at the first NUL.
  EXPECT_EQ(nul.Bytes, QByteArray("a\0b\0", 4));

  // Lone surrogates cannot be written as UTF-8; they become "?" and the rest survives.
  const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xDC00);
  const auto surrogates = Read(lone);
  ASSERT_TRUE(surrogates.Valid);
  // Each lone surrogate is replaced by "?" while the characters around it keep their places.
  EXPECT_EQ(surrogates.Text, QStringLiteral("x?y?"));

  // An empty or inverted rectangle paints the unit square at the origin at most.
  QImage small(4, 4, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::transparent);
  {
    QPainter painter(&small);
    TQRCode empty;
    empty.Code = QStringLiteral("A");
    // A rectangle with zero width and negative height; every pixel except (0, 0) must stay
    // transparent.
    empty.Paint(painter, QRectF(2, 2, 0, -5));
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if (x > 0 || y > 0) {
        EXPECT_EQ(small.pixel(x, y), 0u) << x << "," << y;
      }
}
