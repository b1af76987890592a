/*
 * Encodes the Code text as a QR symbol at error correction level L and paints it. Encode runs the
 * whole path: Analyse classifies each character and chooses Latin-1 bytes, Kanji mode or UTF-8
 * under an ECI, MakeSegments splits the text into mode runs for a version group, StreamBits sizes
 * them to find the smallest version, and WriteStream fills a bit buffer that is then terminated
 * and padded to capacity. InterleaveWithErrorCorrection adds Reed-Solomon blocks, and TMatrix lays
 * out the function patterns and the zig-zag of codewords. Each mask is applied to a copy and
 * scored by Penalty unless one is forced. The results sit in TQRCode fields that Clear resets and
 * that Module and Paint read.
 */
#include "Obj.QRCode.h"

#include "ToolClass.nBmpFmx.h"

#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Level L only: error correction codewords per block and number of blocks.
constexpr std::array<int, 41> EcCodewordsPerBlock = {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26,
                                                     30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30,
                                                     30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
// Indexed by version 1-40, entry 0 unused; both tables feed DataCodewordCount and
// InterleaveWithErrorCorrection, so a changed entry changes capacity and block layout together.
constexpr std::array<int, 41> EcBlockCount = {0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,
                                              4,  6,  6,  6,  6,  7,  8,  8,  9,  9,  10, 12, 12, 12,
                                              13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25};

// Every character costs at least 10/3 bits (a digit), so longer texts cannot
// fit version 40 and are refused before any work is done.
constexpr int MaxCodeUnits = 7089;

// Written in 8 bits after the ECI mode indicator 0x7; StreamBits counts the two together as 12
// bits.
constexpr int Utf8EciDesignator = 26;

// Kanji is set by Analyse only after every character above 127 proved to be a Shift JIS Kanji;
// until then such characters are Byte.
enum class TCharClass : std::uint8_t { Numeric, Alphanumeric, Byte, Kanji };

// Version groups 1-9, 10-26, 27-40.
constexpr int GroupFirstVersion[3] = {1, 10, 27};
// A version's group selects both the count field widths and the switching thresholds, so segments
// are rebuilt for each group.
constexpr int GroupLastVersion[3] = {9, 26, 40};

// Run lengths, in characters, at which StartMode and MakeSegments switch modes; a run shorter than
// its threshold stays in the surrounding mode.
struct TModeThresholds {
  int NumericBeforeByteAtStart;
  int AlphanumericBeforeByteAtStart;
  int NumericInByte;
  int NumericInAlphanumeric;
  int AlphanumericInByte;
  int NumericBeforeAlphanumericAtStart;
};
// One row per group, fields in declaration order; in group 0 a digit run inside byte data needs 6
// digits to get its own Numeric segment.
constexpr TModeThresholds Thresholds[3] = {{4, 6, 6, 13, 11, 6}, {4, 7, 8, 15, 15, 7}, {5, 8, 9, 17, 16, 8}};

int CountBits(TQRCodeMode AMode, int AGroup) {
  // Rows are indexed by int(AMode), columns by group; a count of 2^width or more makes StreamBits
  // reject the group, so Byte in group 0 (8 bits) allows at most 255 bytes per segment.
  static constexpr int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
  return widths[int(AMode)][AGroup];
}

// The 4-bit indicator written before each segment's count field.
std::uint32_t ModeIndicator(TQRCodeMode AMode) {
  switch (AMode) {
  case TQRCodeMode::Numeric: return 0x1;
  case TQRCodeMode::Alphanumeric: return 0x2;
  case TQRCodeMode::Byte: return 0x4;
  case TQRCodeMode::Kanji: return 0x8;
  }
  return 0;
}

// Index 0-44 in the alphanumeric set, or -1; lower-case letters are not in the set, so they are
// classed as Byte.
int AlphanumericValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  switch (c) {
  case u' ': return 36;
  case u'$': return 37;
  case u'%': return 38;
  case u'*': return 39;
  case u'+': return 40;
  case u'-': return 41;
  case u'.': return 42;
  case u'/': return 43;
  case u':': return 44;
  default: return -1;
  }
}

// Bits are kept one per byte, most significant first, which keeps Size exact at any bit count so
// Encode can pad to a precise capacity.
class TBitBuffer {
public:
  // Appends the low ABitCount bits of AValue, high bit first; higher bits are ignored, e.g.
  // Append(5, 3) adds 1, 0, 1.
  void Append(std::uint32_t AValue, int ABitCount) {
    for (int i = ABitCount - 1; i >= 0; --i) FBits.push_back(std::uint8_t((AValue >> i) & 1u));
  }
  int Size() const { return int(FBits.size()); }
  // Packs eight bits per byte; a trailing partial byte is dropped, so Encode byte-aligns the
  // stream before calling it.
  std::vector<std::uint8_t> ToBytes() const {
    std::vector<std::uint8_t> bytes(FBits.size() / 8, 0);
    for (size_t i = 0; i < bytes.size() * 8; ++i) bytes[i / 8] = std::uint8_t(bytes[i / 8] | (FBits[i] << (7 - i % 8)));
    return bytes;
  }

private:
  std::vector<std::uint8_t> FBits;
};

// Characters that a reader gets back through Kanji mode: those whose Shift
// JIS form is a double-byte value of the Kanji ranges and maps back to them.
class TShiftJisKanji {
public:
  // The Shift JIS value, or 0 when the character is not written in Kanji mode.
  std::uint16_t Value(char16_t AChar) {
    // Characters below 0x100 are never Kanji; a lone surrogate cannot be encoded on its own.
    if (AChar < 0x100 || QChar::isSurrogate(AChar)) return 0;
    // Without a Shift JIS codec no character qualifies, which sends any text above 255 to UTF-8
    // under the ECI.
    if (!FEncoder.isValid() || !FDecoder.isValid()) return 0;
    // Reset so that state left by the previous character does not affect this one.
    FEncoder.resetState();
    const QByteArray bytes = FEncoder.encode(QStringView(&AChar, 1));
    // Unmappable characters come back as a substitute outside the Kanji
    // ranges; the converters' error flags are not reliable after the first one.
    if (bytes.size() != 2) return 0;
    // The lead byte becomes the high byte.
    const std::uint16_t value = std::uint16_t((std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]));
    // Only these two double-byte ranges can be written in Kanji mode; the offsets in WriteStream
    // rely on it.
    if (!((value >= 0x8140 && value <= 0x9FFC) || (value >= 0xE040 && value <= 0xEBBF))) return 0;
    FDecoder.resetState();
    // Round trip: bytes that decode to another character would be read back wrongly.
    const QString back = FDecoder.decode(bytes);
    if (back.size() != 1 || back[0].unicode() != AChar) return 0;
    return value;
  }

private:
  QStringEncoder FEncoder{"Shift_JIS"};
  QStringDecoder FDecoder{"Shift_JIS"};
};

// Classes plus run lengths computed once, so MakeSegments and StartMode look ahead in constant
// time.
struct TAnalysis {
  std::vector<TCharClass> Classes;
  std::vector<std::uint16_t> KanjiValues;
  std::vector<int> NumericRun;      // digits from here on
  std::vector<int> AlphanumericRun; // alphanumeric characters (digits included) from here on
  bool Utf8Eci = false;
};

// Texts of characters 0-255 are written as they are (Latin-1 bytes). Beyond
// that a reader only gets the text back in one of two ways: every character
// above 127 is a Shift JIS Kanji (Kanji mode, no ECI), or all of them are
// written as UTF-8 under the UTF-8 ECI. Readers disagree on how Kanji mode
// combines with an ECI, so the two are never mixed.
TAnalysis Analyse(const QString &AText) {
  TAnalysis a;
  const int n = int(AText.size());
  a.Classes.resize(n);
  a.KanjiValues.assign(n, 0);
  bool above255 = false;
  for (int i = 0; i < n; ++i) {
    const char16_t c = AText[i].unicode();
    if (c >= u'0' && c <= u'9')
      a.Classes[i] = TCharClass::Numeric;
    else if (AlphanumericValue(c) >= 0)
      a.Classes[i] = TCharClass::Alphanumeric;
    else
      a.Classes[i] = TCharClass::Byte;
    // Only a character above 255 calls for Kanji mode or UTF-8; otherwise every character fits one
    // Latin-1 byte.
    above255 = above255 || c > 0xFF;
  }
  if (above255) {
    TShiftJisKanji shiftJis;
    // Stops at the first character above 127 that is not a Kanji, e.g. 'é' in a text that also
    // holds a Kanji: Value returns 0 for it, so the whole text goes UTF-8.
    for (int i = 0; i < n && !a.Utf8Eci; ++i) {
      const char16_t c = AText[i].unicode();
      if (c < 0x80) continue;
      a.KanjiValues[i] = shiftJis.Value(c);
      a.Utf8Eci = a.KanjiValues[i] == 0;
    }
    // Under UTF-8 the characters above 127 stay Byte; otherwise every character above 127 becomes
    // Kanji and the rest keep their class.
    if (a.Utf8Eci)
      a.KanjiValues.assign(n, 0);
    else
      for (int i = 0; i < n; ++i)
        if (a.KanjiValues[i]) a.Classes[i] = TCharClass::Kanji;
  }
  // The extra entry of 0 ends the backward scan. For "AB12C" the numeric runs are 0,0,2,1,0 and
  // the alphanumeric runs 5,4,3,2,1.
  a.NumericRun.assign(n + 1, 0);
  a.AlphanumericRun.assign(n + 1, 0);
  for (int i = n - 1; i >= 0; --i) {
    a.NumericRun[i] = a.Classes[i] == TCharClass::Numeric ? a.NumericRun[i + 1] + 1 : 0;
    a.AlphanumericRun[i] = (a.Classes[i] == TCharClass::Numeric || a.Classes[i] == TCharClass::Alphanumeric)
                               ? a.AlphanumericRun[i + 1] + 1
                               : 0;
  }
  return a;
}

// The mode in which a segment starting at AIndex begins.
TQRCodeMode StartMode(const TAnalysis &A, int AIndex, const TModeThresholds &T) {
  const int n = int(A.Classes.size());
  // Past the end this gives Numeric, but every use is guarded by next < n.
  auto classAt = [&](int i) { return i < n ? A.Classes[i] : TCharClass::Numeric; };
  switch (A.Classes[AIndex]) {
  case TCharClass::Byte: return TQRCodeMode::Byte;
  case TCharClass::Kanji: return TQRCodeMode::Kanji;
  case TCharClass::Alphanumeric: {
    const int run = A.AlphanumericRun[AIndex];
    const int next = AIndex + run;
    // A short alphanumeric run directly followed by byte data starts in Byte instead of opening a
    // segment of its own.
    if (run < T.AlphanumericBeforeByteAtStart && next < n && classAt(next) == TCharClass::Byte)
      return TQRCodeMode::Byte;
    return TQRCodeMode::Alphanumeric;
  }
  case TCharClass::Numeric: {
    const int run = A.NumericRun[AIndex];
    const int next = AIndex + run;
    // A digit run shorter than the threshold joins the mode that follows: in group 0 "12AB" starts
    // Alphanumeric, as the run of 2 is below 6.
    if (next < n && classAt(next) == TCharClass::Byte && run < T.NumericBeforeByteAtStart) return TQRCodeMode::Byte;
    if (next < n && classAt(next) == TCharClass::Alphanumeric && run < T.NumericBeforeAlphanumericAtStart)
      return TQRCodeMode::Alphanumeric;
    return TQRCodeMode::Numeric;
  }
  }
  return TQRCodeMode::Byte;
}

// A left-to-right state machine: each character keeps the current mode or switches by AGroup's
// thresholds, and consecutive characters in one mode merge into a {Mode, Start, Count} segment.
// Empty text gives no segments; StreamBits then counts 0 bits and Encode still makes the smallest
// version.
std::vector<TQRCodeSegment> MakeSegments(const TAnalysis &A, int AGroup) {
  const TModeThresholds &t = Thresholds[AGroup];
  const int n = int(A.Classes.size());
  std::vector<TQRCodeSegment> segments;
  if (n == 0) return segments;
  TQRCodeMode mode = StartMode(A, 0, t);
  for (int i = 0; i < n; ++i) {
    const TCharClass c = A.Classes[i];
    switch (mode) {
    case TQRCodeMode::Byte:
      // A digit leaves Byte for Numeric only when the digit run ahead reaches NumericInByte; the
      // Alphanumeric test also takes a shorter digit run that continues into letters.
      if (c == TCharClass::Kanji)
        mode = TQRCodeMode::Kanji;
      else if (c == TCharClass::Numeric && A.NumericRun[i] >= t.NumericInByte)
        mode = TQRCodeMode::Numeric;
      else if (c != TCharClass::Byte && A.AlphanumericRun[i] >= t.AlphanumericInByte)
        mode = TQRCodeMode::Alphanumeric;
      break;
    case TQRCodeMode::Alphanumeric:
      // Alphanumeric also covers digits, so only a long enough digit run moves to Numeric.
      if (c == TCharClass::Byte)
        mode = TQRCodeMode::Byte;
      else if (c == TCharClass::Kanji)
        mode = TQRCodeMode::Kanji;
      else if (c == TCharClass::Numeric && A.NumericRun[i] >= t.NumericInAlphanumeric)
        mode = TQRCodeMode::Numeric;
      break;
    case TQRCodeMode::Numeric:
      // Numeric holds digits only, so any other class forces a switch.
      if (c == TCharClass::Byte)
        mode = TQRCodeMode::Byte;
      else if (c == TCharClass::Kanji)
        mode = TQRCodeMode::Kanji;
      else if (c == TCharClass::Alphanumeric)
        mode = TQRCodeMode::Alphanumeric;
      break;
    case TQRCodeMode::Kanji:
      // After Kanji the mode is chosen afresh, as at the start of the text.
      if (c != TCharClass::Kanji) mode = StartMode(A, i, t);
      break;
    }
    if (!segments.empty() && segments.back().Mode == mode)
      ++segments.back().Count;
    else
      segments.push_back({mode, i, 1});
  }
  return segments;
}

// Bytes of a Byte segment: UTF-8 under the ECI, otherwise the low 8 bits of each character.
// Without the ECI every Byte character is below 0x100, and below 0x80 when Kanji mode is used, so
// no bits are lost.
QByteArray ByteSegmentData(const QString &AText, const TQRCodeSegment &ASegment, bool AUtf8) {
  const QStringView part = QStringView(AText).mid(ASegment.Start, ASegment.Count);
  if (AUtf8) return part.toUtf8();
  QByteArray bytes(part.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < part.size(); ++i) bytes[i] = char(part[i].unicode() & 0xFF);
  return bytes;
}

// Bits of the whole bit stream before the terminator, or -1 when a character
// count does not fit its field in this version group.
int StreamBits(const QString &AText, const std::vector<TQRCodeSegment> &ASegments, bool AUtf8Eci, int AGroup) {
  // The ECI header: 4 bits of mode and the 8-bit designator.
  long long bits = AUtf8Eci ? 12 : 0;
  for (const TQRCodeSegment &s : ASegments) {
    int count = s.Count;
    long long dataBits = 0;
    switch (s.Mode) {
    // Three digits take 10 bits, two left over take 7 and one takes 4: seven digits cost 20 + 4 =
    // 24 bits.
    case TQRCodeMode::Numeric: dataBits = 10LL * (count / 3) + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0); break;
    // Pairs take 11 bits, a lone last character 6.
    case TQRCodeMode::Alphanumeric: dataBits = 11LL * (count / 2) + 6 * (count % 2); break;
    case TQRCodeMode::Byte:
      // Byte segments are counted in bytes, which under UTF-8 can exceed the character count.
      count = int(ByteSegmentData(AText, s, AUtf8Eci).size());
      dataBits = 8LL * count;
      break;
    case TQRCodeMode::Kanji: dataBits = 13LL * count; break;
    }
    const int width = CountBits(s.Mode, AGroup);
    // A count too big for the field makes this group unusable; Encode then tries the next group,
    // whose fields are wider.
    if (count >= (1 << width)) return -1;
    bits += 4 + width + dataBits;
  }
  // Capped so that the total and Encode's (bits + 7) / 8 stay within int.
  return bits > (1 << 20) ? -1 : int(bits);
}

void WriteStream(TBitBuffer &ABuffer, const QString &AText, const TAnalysis &A,
                 const std::vector<TQRCodeSegment> &ASegments, int AGroup) {
  // The ECI header goes ahead of all segments, once per symbol.
  if (A.Utf8Eci) {
    ABuffer.Append(0x7, 4);
    ABuffer.Append(Utf8EciDesignator, 8);
  }
  for (const TQRCodeSegment &s : ASegments) {
    ABuffer.Append(ModeIndicator(s.Mode), 4);
    const int width = CountBits(s.Mode, AGroup);
    switch (s.Mode) {
    case TQRCodeMode::Numeric: {
      ABuffer.Append(std::uint32_t(s.Count), width);
      for (int i = 0; i < s.Count; i += 3) {
        const int digits = std::min(3, s.Count - i);
        std::uint32_t value = 0;
        // Builds up to three digits as one decimal number; "45" left at the end gives 45.
        for (int k = 0; k < digits; ++k) value = value * 10 + (AText[s.Start + i + k].unicode() - u'0');
        // digits * 3 + 1 gives 10, 7 or 4 bits, the same widths StreamBits counts.
        ABuffer.Append(value, digits * 3 + 1);
      }
      break;
    }
    case TQRCodeMode::Alphanumeric: {
      ABuffer.Append(std::uint32_t(s.Count), width);
      for (int i = 0; i < s.Count; i += 2) {
        const int first = AlphanumericValue(AText[s.Start + i].unicode());
        if (i + 1 < s.Count)
          ABuffer.Append(std::uint32_t(first * 45 + AlphanumericValue(AText[s.Start + i + 1].unicode())), 11);
        else
          ABuffer.Append(std::uint32_t(first), 6);
      }
      break;
    }
    case TQRCodeMode::Byte: {
      const QByteArray bytes = ByteSegmentData(AText, s, A.Utf8Eci);
      // The count field holds bytes, not characters.
      ABuffer.Append(std::uint32_t(bytes.size()), width);
      for (char b : bytes) ABuffer.Append(std::uint8_t(b), 8);
      break;
    }
    case TQRCodeMode::Kanji: {
      ABuffer.Append(std::uint32_t(s.Count), width);
      for (int i = 0; i < s.Count; ++i) {
        std::uint32_t v = A.KanjiValues[s.Start + i];
        // The lower range drops 0x8140, the upper 0xC140, then high byte * 0xC0 + low byte fits 13
        // bits: 0x935F gives 0x121F and 0x12 * 0xC0 + 0x1F = 3487.
        v -= v <= 0x9FFC ? 0x8140 : 0xC140;
        ABuffer.Append((v >> 8) * 0xC0 + (v & 0xFF), 13);
      }
      break;
    }
    }
  }
}

// --- GF(256) arithmetic ---

std::uint8_t GfMultiply(std::uint8_t A, std::uint8_t B) {
  // Shift-and-add over the bits of B, highest first: z is doubled and reduced by 0x11D when it
  // passes 8 bits, then A is added if B's bit is set. z stays below 256 between steps, so z >> 7
  // is 0 or 1.
  unsigned z = 0;
  for (int i = 7; i >= 0; --i) {
    z = (z << 1) ^ ((z >> 7) * 0x11D);
    z ^= ((B >> i) & 1u) * A;
  }
  return std::uint8_t(z);
}

// --- the matrix ---

class TMatrix {
public:
  // FDark holds module colours and FFunction marks modules taken by function patterns; placement
  // and masking skip marked modules, so DrawFunctionPatterns must run before PlaceCodewords.
  explicit TMatrix(int AVersion)
      : FVersion(AVersion), FSize(TQRCode::SizeOfVersion(AVersion)), FDark(size_t(FSize) * FSize, 0),
        FFunction(size_t(FSize) * FSize, 0) {}

  int Size() const { return FSize; }
  bool Dark(int x, int y) const { return FDark[size_t(y) * FSize + x]; }
  const std::vector<std::uint8_t> &Modules() const { return FDark; }

  void DrawFunctionPatterns() {
    // Timing patterns on row and column 6, dark at even positions; the finders drawn next
    // overwrite their ends.
    for (int i = 0; i < FSize; ++i) {
      SetFunction(6, i, i % 2 == 0);
      SetFunction(i, 6, i % 2 == 0);
    }
    DrawFinder(3, 3);
    DrawFinder(FSize - 4, 3);
    DrawFinder(3, FSize - 4);
    const std::vector<int> positions = TQRCode::AlignmentPositions(FVersion);
    const int count = int(positions.size());
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j) {
        // Skips the three corners where alignment positions fall on finders; version 1 has no
        // positions at all.
        const bool nearFinder = (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
        if (!nearFinder) DrawAlignment(positions[i], positions[j]);
      }
    DrawFormat(0); // reserves the area; rewritten for the chosen mask
    DrawVersion();
  }

  // The zig-zag from the bottom-right corner, two columns at a time.
  void PlaceCodewords(const std::vector<std::uint8_t> &ACodewords) {
    // Bits are taken from each codeword most significant first; modules left once all bits are
    // placed stay light.
    const size_t bitCount = ACodewords.size() * 8;
    size_t i = 0;
    for (int right = FSize - 1; right >= 1; right -= 2) {
      // Column 6 holds the vertical timing pattern, so from there the pairs shift left by one: in
      // a symbol 21 wide the pairs are 20-19 ... 8-7, then 5-4, 3-2, 1-0.
      if (right == 6) right = 5;
      // Direction alternates between pairs: right = 20 gives 21 & 2 = 0 (upward), 18 gives 19 & 2
      // = 2 (downward).
      const bool upward = ((right + 1) & 2) == 0;
      for (int vert = 0; vert < FSize; ++vert)
        for (int j = 0; j < 2; ++j) {
          const int x = right - j;
          const int y = upward ? FSize - 1 - vert : vert;
          if (!IsFunction(x, y) && i < bitCount) {
            FDark[size_t(y) * FSize + x] = (ACodewords[i >> 3] >> (7 - (i & 7))) & 1u;
            ++i;
          }
        }
    }
  }

  // XORs data modules only; function modules never change. x is the column, y the row.
  void ApplyMask(int AMask) {
    for (int y = 0; y < FSize; ++y)
      for (int x = 0; x < FSize; ++x) {
        if (IsFunction(x, y)) continue;
        bool invert = false;
        switch (AMask) {
        case 0: invert = (x + y) % 2 == 0; break;
        case 1: invert = y % 2 == 0; break;
        case 2: invert = x % 3 == 0; break;
        case 3: invert = (x + y) % 3 == 0; break;
        case 4: invert = (x / 3 + y / 2) % 2 == 0; break;
        case 5: invert = x * y % 2 + x * y % 3 == 0; break;
        case 6: invert = (x * y % 2 + x * y % 3) % 2 == 0; break;
        case 7: invert = ((x + y) % 2 + x * y % 3) % 2 == 0; break;
        }
        FDark[size_t(y) * FSize + x] ^= std::uint8_t(invert);
      }
  }

  // Level L (indicator 01) and the mask, BCH(15,5)-protected and masked.
  void DrawFormat(int AMask) {
    // Five bits: the level L indicator 01 followed by the 3-bit mask, so mask 5 gives 01101.
    const int data = (1 << 3) | AMask;
    int rem = data;
    // Polynomial division one bit per step; the 10-bit remainder is appended to the 5 data bits
    // and all 15 bits masked.
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = ((data << 10) | rem) ^ 0x5412;
    auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
    // First copy around the top-left finder, stepping over row and column 6; the second copy is
    // split between top-right (bits 0-7) and bottom-left (bits 8-14).
    for (int i = 0; i <= 5; ++i) SetFunction(8, i, bit(i));
    SetFunction(8, 7, bit(6));
    SetFunction(8, 8, bit(7));
    SetFunction(7, 8, bit(8));
    for (int i = 9; i < 15; ++i) SetFunction(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i) SetFunction(FSize - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i) SetFunction(8, FSize - 15 + i, bit(i));
    // Dark in every symbol, whatever the mask.
    SetFunction(8, FSize - 8, true);
  }

private:
  bool IsFunction(int x, int y) const { return FFunction[size_t(y) * FSize + x]; }
  // Marks the module as function, so placement and masking leave it alone afterwards.
  void SetFunction(int x, int y, bool ADark) {
    FDark[size_t(y) * FSize + x] = ADark;
    FFunction[size_t(y) * FSize + x] = 1;
  }

  // Finder with its separator, centred on (x, y).
  void DrawFinder(int x, int y) {
    // Rings by Chebyshev distance: 0-1 dark (3x3 centre), 2 light, 3 dark, 4 light as separator;
    // parts outside the symbol are clipped.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx < 0 || xx >= FSize || yy < 0 || yy >= FSize) continue;
        const int dist = std::max(std::abs(dx), std::abs(dy));
        SetFunction(xx, yy, dist != 2 && dist != 4);
      }
  }

  // 5x5: dark centre, light ring at distance 1, dark outer ring.
  void DrawAlignment(int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) SetFunction(x + dx, y + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
  }

  // Versions 7 and up: the version number, BCH(18,6)-protected, in both corners.
  void DrawVersion() {
    if (FVersion < 7) return;
    // The same division as DrawFormat with 12 steps; version and remainder make 18 bits, with no
    // masking.
    int rem = FVersion;
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const long bits = long(FVersion) << 12 | rem;
    for (int i = 0; i < 18; ++i) {
      const bool dark = ((bits >> i) & 1) != 0;
      // Bit i goes to column FSize - 11 + i % 3, row i / 3, and mirrored across the diagonal into
      // the other corner.
      const int a = FSize - 11 + i % 3;
      const int b = i / 3;
      SetFunction(a, b, dark);
      SetFunction(b, a, dark);
    }
  }

  int FVersion;
  int FSize;
  std::vector<std::uint8_t> FDark;
  std::vector<std::uint8_t> FFunction;
};

// Splits AData into blocks, short ones first and later ones one codeword longer, adds Reed-Solomon
// codewords to each, then interleaves codeword by codeword across blocks, data first. Version 14:
// 461 data + 4 * 30 = 581, 581 % 4 = 1, so three blocks of 145 - 30 = 115 and one of 116.
std::vector<std::uint8_t> InterleaveWithErrorCorrection(const std::vector<std::uint8_t> &AData, int AVersion) {
  const int blockCount = EcBlockCount[AVersion];
  const int ecCount = EcCodewordsPerBlock[AVersion];
  const int rawCount = int(AData.size()) + blockCount * ecCount;
  const int shortBlockCount = blockCount - rawCount % blockCount;
  const int shortBlockData = rawCount / blockCount - ecCount;
  std::vector<std::vector<std::uint8_t>> dataBlocks, ecBlocks;
  size_t pos = 0;
  for (int i = 0; i < blockCount; ++i) {
    const size_t len = size_t(shortBlockData + (i < shortBlockCount ? 0 : 1));
    dataBlocks.emplace_back(AData.begin() + long(pos), AData.begin() + long(pos + len));
    pos += len;
    ecBlocks.push_back(TQRCode::ReedSolomon(dataBlocks.back(), ecCount));
  }
  std::vector<std::uint8_t> result;
  result.reserve(size_t(rawCount));
  // Runs to shortBlockData inclusive to take the extra last codeword of the long blocks.
  for (int i = 0; i <= shortBlockData; ++i)
    for (const auto &block : dataBlocks)
      if (i < int(block.size())) result.push_back(block[size_t(i)]);
  for (int i = 0; i < ecCount; ++i)
    for (const auto &block : ecBlocks) result.push_back(block[size_t(i)]);
  return result;
}

} // namespace

// Modules of the symbol minus function patterns, in whole codewords, minus error correction
// codewords: version 1 gives 208 / 8 - 7 = 19. Out-of-range versions give 0.
int TQRCode::DataCodewordCount(int AVersion) {
  if (AVersion < MinVersion || AVersion > MaxVersion) return 0;
  int modules = (16 * AVersion + 128) * AVersion + 64;
  if (AVersion >= 2) {
    const int alignCount = AVersion / 7 + 2;
    // Alignment patterns minus their overlap with timing patterns; from version 7, 36 more for the
    // two version blocks.
    modules -= (25 * alignCount - 10) * alignCount - 55;
    if (AVersion >= 7) modules -= 36;
  }
  return modules / 8 - EcCodewordsPerBlock[AVersion] * EcBlockCount[AVersion];
}

std::vector<int> TQRCode::AlignmentPositions(int AVersion) {
  if (AVersion <= 1 || AVersion > MaxVersion) return {};
  const int count = AVersion / 7 + 2;
  // Evenly spaced positions counted back from the far side with an even step; version 32 is the
  // one exception. Version 7: count 3, step (28 + 6 + 1) / 4 * 2 = 16, giving 6, SizeOfVersion(7)
  // - 23 and SizeOfVersion(7) - 7.
  const int step = AVersion == 32 ? 26 : (AVersion * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> result(static_cast<size_t>(count));
  result[0] = 6;
  for (int i = count - 1, pos = SizeOfVersion(AVersion) - 7; i >= 1; --i, pos -= step) result[size_t(i)] = pos;
  return result;
}

// Returns the AEcCount-byte remainder of AData shifted by AEcCount terms divided by the generator,
// the block's error correction codewords; empty when AEcCount is 0 or less.
std::vector<std::uint8_t> TQRCode::ReedSolomon(const std::vector<std::uint8_t> &AData, int AEcCount) {
  if (AEcCount <= 0) return {};
  // Generator polynomial (x - a^0)(x - a^1)...(x - a^(n-1)), leading 1 dropped.
  std::vector<std::uint8_t> generator(size_t(AEcCount), 0);
  generator.back() = 1;
  std::uint8_t root = 1;
  // Multiplies the generator by (x - root) in place, subtraction being XOR, then moves root to the
  // next power of 2.
  for (int i = 0; i < AEcCount; ++i) {
    for (size_t j = 0; j < generator.size(); ++j) {
      generator[j] = GfMultiply(generator[j], root);
      if (j + 1 < generator.size()) generator[j] ^= generator[j + 1];
    }
    root = GfMultiply(root, 0x02);
  }
  std::vector<std::uint8_t> remainder(size_t(AEcCount), 0);
  // Long division one data byte at a time: the byte plus the leading remainder term gives the
  // factor, the remainder shifts by one and adds factor times the generator.
  for (std::uint8_t b : AData) {
    const std::uint8_t factor = b ^ remainder.front();
    remainder.erase(remainder.begin());
    remainder.push_back(0);
    for (size_t j = 0; j < remainder.size(); ++j) remainder[j] ^= GfMultiply(generator[j], factor);
  }
  return remainder;
}

// Sum of the four mask penalty rules over ASize x ASize modules, lower being better; 0 when the
// size does not fit AModules.
int TQRCode::Penalty(const std::vector<std::uint8_t> &AModules, int ASize) {
  if (ASize <= 0 || AModules.size() < size_t(ASize) * size_t(ASize)) return 0;
  auto at = [&](int x, int y) { return AModules[size_t(y) * ASize + x] != 0; };
  int score = 0;

  // Runs of five or more in rows (pass 0) and columns (pass 1).
  for (int pass = 0; pass < 2; ++pass)
    for (int line = 0; line < ASize; ++line) {
      auto cell = [&](int k) { return pass == 0 ? at(k, line) : at(line, k); };
      int run = 1;
      // k runs one past the end so the last run of each line is scored; a run of 5 adds 3, a run
      // of 7 adds 5.
      for (int k = 1; k <= ASize; ++k) {
        if (k < ASize && cell(k) == cell(k - 1)) {
          ++run;
          continue;
        }
        if (run >= 5) score += run - 2;
        run = 1;
      }
    }

  // A w x h block of one colour holds (w-1)(h-1) 2x2 squares, 3 points each.
  for (int y = 0; y + 1 < ASize; ++y)
    for (int x = 0; x + 1 < ASize; ++x) {
      const bool c = at(x, y);
      if (c == at(x + 1, y) && c == at(x, y + 1) && c == at(x + 1, y + 1)) score += 3;
    }

  // 1:1:3:1:1 with four light modules before or after it, inside the symbol.
  static constexpr bool core[7] = {true, false, true, true, true, false, true};
  for (int pass = 0; pass < 2; ++pass)
    for (int line = 0; line < ASize; ++line) {
      auto cell = [&](int k) { return pass == 0 ? at(k, line) : at(line, k); };
      auto light = [&](int from, int to) {
        // Modules outside the symbol do not count as light, so a pattern at the edge scores only
        // when its light side lies inside.
        if (from < 0 || to > ASize) return false;
        for (int k = from; k < to; ++k)
          if (cell(k)) return false;
        return true;
      };
      for (int k = 0; k + 7 <= ASize; ++k) {
        bool match = true;
        for (int m = 0; m < 7 && match; ++m) match = cell(k + m) == core[m];
        // Light space on both sides still adds 40 only once.
        if (match && (light(k - 4, k) || light(k + 7, k + 11))) score += 40;
      }
    }

  long dark = 0;
  for (size_t i = 0; i < size_t(ASize) * size_t(ASize); ++i) dark += AModules[i] != 0;
  const long total = long(ASize) * ASize;
  // The percentage is floored; deviations 1-5 score 0, 6-10 score 10, 11-15 score 20, since a
  // multiple of 5 drops by one before dividing: 10 becomes 9 and 9 / 5 = 1.
  int deviation = std::abs(int(100 * dark / total) - 50);
  if (deviation > 0 && deviation % 5 == 0) --deviation;
  score += 10 * (deviation / 5);
  return score;
}

// FMask -1 means no mask; with FSize 0 Module reads light everywhere, so a failed Encode leaves an
// empty code.
void TQRCode::Clear() {
  FVersion = 0;
  FSize = 0;
  FMask = -1;
  FUtf8Eci = false;
  FModules.clear();
  FMaskPenalties.clear();
  FSegments.clear();
  FDataCodewords.clear();
}

// AMask 0-7 forces that mask, -1 tries all eight and keeps the lowest penalty. Returns false,
// state cleared, for too long a text, an invalid mask or data no version holds.
bool TQRCode::Encode(int AMask) {
  Clear();
  if (Code.size() > MaxCodeUnits || AMask < -1 || AMask > 7) return false;
  const TAnalysis analysis = Analyse(Code);

  int version = 0;
  int group = 0;
  int bits = 0;
  std::vector<TQRCodeSegment> segments;
  // For each group the segments and bit count are recomputed with its thresholds and widths; the
  // first version in the group with enough data codewords wins.
  for (; group < 3 && version == 0; ++group) {
    segments = MakeSegments(analysis, group);
    bits = StreamBits(Code, segments, analysis.Utf8Eci, group);
    if (bits < 0) continue;
    const int needed = (bits + 7) / 8;
    for (int v = GroupFirstVersion[group]; v <= GroupLastVersion[group]; ++v)
      if (DataCodewordCount(v) >= needed) {
        version = v;
        break;
      }
  }
  if (version == 0) return false;
  // The loop increments group once more after a version is found; this restores it, e.g. a fit in
  // group 0 leaves 1 and comes back to 0.
  --group;

  TBitBuffer buffer;
  WriteStream(buffer, Code, analysis, segments, group);
  const int capacityBits = DataCodewordCount(version) * 8;
  // Terminator of up to four zero bits, fewer when the capacity is nearly full.
  buffer.Append(0, std::min(4, capacityBits - buffer.Size()));
  // Capacity is whole bytes, so aligning to the next byte never exceeds it.
  buffer.Append(0, (8 - buffer.Size() % 8) % 8);
  // XOR with 0xEC ^ 0x11 swaps the pad byte between the two values each round.
  for (std::uint8_t pad = 0xEC; buffer.Size() < capacityBits; pad ^= 0xEC ^ 0x11) buffer.Append(pad, 8);

  FVersion = version;
  FSize = SizeOfVersion(version);
  FUtf8Eci = analysis.Utf8Eci;
  FSegments = std::move(segments);
  FDataCodewords = buffer.ToBytes();

  // The unmasked matrix is built once and copied for each mask.
  TMatrix base(version);
  base.DrawFunctionPatterns();
  base.PlaceCodewords(InterleaveWithErrorCorrection(FDataCodewords, version));

  auto masked = [&](int AMaskNumber) {
    TMatrix m = base;
    m.ApplyMask(AMaskNumber);
    // Format bits come after masking: they depend on the mask and are function modules, which
    // ApplyMask skips.
    m.DrawFormat(AMaskNumber);
    return m;
  };
  if (AMask >= 0) {
    FMask = AMask;
    FModules = masked(AMask).Modules();
    return true;
  }
  // FMaskPenalties is filled only here; on equal scores the lower mask stays, as the test is
  // strict.
  int bestScore = 0;
  for (int mask = 0; mask < 8; ++mask) {
    TMatrix m = masked(mask);
    const int score = Penalty(m.Modules(), FSize);
    FMaskPenalties.push_back(score);
    if (FMask < 0 || score < bestScore) {
      FMask = mask;
      bestScore = score;
      FModules = m.Modules();
    }
  }
  return true;
}

// Coordinates outside the symbol, and all before a successful Encode, read as light.
bool TQRCode::Module(int AX, int AY) const {
  if (AX < 0 || AY < 0 || AX >= FSize || AY >= FSize) return false;
  return FModules[size_t(AY) * FSize + AX] != 0;
}

void TQRCode::Paint(QPainter &APainter, const QRectF &ARect) {
  // Re-encodes on every paint, so a change to Code shows at once; a text that cannot be encoded
  // paints nothing, not even the background.
  if (!Encode()) return;
  // An area without positive width or height leaves the unit square as it is.
  const QRectF square = TnBmpFmx::FitRect(TRectF{0, 0, 1, 1}, TRectF{float(ARect.left()), float(ARect.top()),
                                                                     float(ARect.right()), float(ARect.bottom())})
                            .ToQRectF();
  const qreal m = square.width() / FSize;
  const QColor bar = QColor::fromRgba(BarColor);
  // save and restore keep the antialiasing change from reaching the caller's painter.
  APainter.save();
  APainter.fillRect(square, QColor::fromRgba(BackColor));
  // One rectangle per vertical run of dark modules, drawn without
  // antialiasing: neighbouring runs then share their rounded edges exactly
  // instead of leaving light seams between the columns.
  APainter.setRenderHint(QPainter::Antialiasing, false);
  for (int x = 0; x < FSize; ++x)
    for (int y = 0; y < FSize;) {
      if (!Module(x, y)) {
        ++y;
        continue;
      }
      const int top = y;
      while (y < FSize && Module(x, y)) ++y;
      APainter.fillRect(QRectF(QPointF(square.left() + x * m, square.top() + top * m),
                               QPointF(square.left() + (x + 1) * m, square.top() + y * m)),
                        bar);
    }
  APainter.restore();
}
