/*
 * Converts between QString text and the bytes of text files: a table-and-switch Windows-1252
 * codec, byte-order-mark detection and writing, and whole-text decode and encode that choose among
 * Windows-1252, UTF-8 and UTF-16 in either byte order. DecodeText calls DetectMark first, strips
 * the mark when it applies, then hands the body to Decode, DecodeUtf8 or DecodeUtf16. EncodeText
 * hands the text to Encode, toUtf8 or EncodeUtf16 and puts the matching mark in front through
 * WithMark. Decoding never reports errors; Windows-1252 encoding reports lost characters only
 * through an optional out flag.
 */
#include "ToolClass.nCodePage.h"

#include <QStringDecoder>
#include <QtEndian>

#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes Windows leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number, as the
// Windows conversion functions do, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a code unit, or -1.
inline int ByteOf(char16_t c) noexcept {
  // ASCII and the range 0xA0..0xFF map to the byte of the same value, e.g. U+00E9 gives 0xE9.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  // Only U+0080..U+009F are left below 0xA0 at this point.
  if (c < 0xA0) {
    // C1 controls: only the five undefined bytes stand for themselves.
    return (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) ? int(c) : -1;
  }
  // This switch is the inverse of the 27 kHigh entries that are not self-mapped C1 controls, and
  // it must be kept in step with that table.
  switch (c) {
  case 0x20AC: return 0x80;
  case 0x201A: return 0x82;
  case 0x0192: return 0x83;
  case 0x201E: return 0x84;
  case 0x2026: return 0x85;
  case 0x2020: return 0x86;
  case 0x2021: return 0x87;
  case 0x02C6: return 0x88;
  case 0x2030: return 0x89;
  case 0x0160: return 0x8A;
  case 0x2039: return 0x8B;
  case 0x0152: return 0x8C;
  case 0x017D: return 0x8E;
  case 0x2018: return 0x91;
  case 0x2019: return 0x92;
  case 0x201C: return 0x93;
  case 0x201D: return 0x94;
  case 0x2022: return 0x95;
  case 0x2013: return 0x96;
  case 0x2014: return 0x97;
  case 0x02DC: return 0x98;
  case 0x2122: return 0x99;
  case 0x0161: return 0x9A;
  case 0x203A: return 0x9B;
  case 0x0153: return 0x9C;
  case 0x017E: return 0x9E;
  case 0x0178: return 0x9F;
  // Surrogate halves and every other code unit have no byte.
  default: return -1;
  }
}

// Each mark is used both to detect and to write; its length (3 or 2) is passed explicitly at every
// use, since the arrays also hold a terminating zero.
const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LEMark[] = "\xFF\xFE";
const char kUtf16BEMark[] = "\xFE\xFF";

// Builds the mark followed by the body with a single allocation.
QByteArray WithMark(const char *AMark, qsizetype AMarkLength, const QByteArray &ABody) {
  QByteArray r;
  r.reserve(AMarkLength + ABody.size());
  r.append(AMark, AMarkLength);
  r.append(ABody);
  return r;
}

} // namespace

QChar TnCodePage::DecodeByte(uchar AByte) noexcept {
  // Only 0x80..0x9F differ from Latin-1: 0x80 reads kHigh[0], while 0xE9 passes through as U+00E9.
  if (AByte >= 0x80 && AByte < 0xA0) return QChar(kHigh[AByte - 0x80]);
  return QChar(char16_t(AByte));
}

// Tests one UTF-16 code unit, so a lone surrogate half is never encodable.
bool TnCodePage::CanEncode(QChar AChar) noexcept { return ByteOf(AChar.unicode()) >= 0; }

bool TnCodePage::CanEncode(QStringView AText) noexcept {
  // Stops at the first code unit without a byte; an empty view counts as encodable.
  for (QChar c : AText)
    if (ByteOf(c.unicode()) < 0) return false;
  return true;
}

QString TnCodePage::Decode(QByteArrayView ABytes) {
  // Each byte gives exactly one code unit, so the string is sized up front and filled without
  // checks.
  QString r(ABytes.size(), Qt::Uninitialized);
  QChar *out = r.data();
  for (qsizetype i = 0; i < ABytes.size(); ++i) out[i] = DecodeByte(uchar(ABytes[i]));
  return r;
}

QByteArray TnCodePage::Encode(QStringView AText, bool *AAllEncoded) {
  // At most one byte per code unit; a surrogate pair yields one '?' for two units, so the buffer
  // is trimmed to n at the end.
  QByteArray r(AText.size(), Qt::Uninitialized);
  char *out = r.data();
  qsizetype n = 0;
  bool all = true;
  const qsizetype len = AText.size();
  for (qsizetype i = 0; i < len; ++i) {
    const char16_t c = AText[i].unicode();
    const int b = ByteOf(c);
    if (b >= 0) {
      out[n++] = char(b);
      continue;
    }
    all = false;
    out[n++] = '?';
    // A surrogate pair is one character: one "?".
    if (QChar::isHighSurrogate(c) && i + 1 < len && AText[i + 1].isLowSurrogate()) ++i;
  }
  // n is smaller than len only when pairs were collapsed, e.g. "a" plus one pair (3 units) gives
  // the 2 bytes "a?".
  r.truncate(n);
  // The flag is written only when a pointer is given; empty text reports true.
  if (AAllEncoded) *AAllEncoded = all;
  return r;
}

TnEncoding TnCodePage::DetectMark(QByteArrayView ABytes, qsizetype *AMarkLength) noexcept {
  // With no recognised mark the result stays Default with length 0; input shorter than a mark
  // matches nothing.
  TnEncoding e = TnEncoding::Default;
  qsizetype len = 0;
  if (ABytes.startsWith(QByteArrayView(kUtf8Mark, 3))) {
    e = TnEncoding::UTF8;
    len = 3;
  } else if (ABytes.startsWith(QByteArrayView(kUtf16LEMark, 2))) {
    e = TnEncoding::UTF16LE;
    len = 2;
  } else if (ABytes.startsWith(QByteArrayView(kUtf16BEMark, 2))) {
    e = TnEncoding::UTF16BE;
    len = 2;
  }
  // The length is stored even when no mark is found, so callers can always slice by it.
  if (AMarkLength) *AMarkLength = len;
  return e;
}

QByteArray TnCodePage::Mark(TnEncoding AEncoding) {
  // Default and ANSI fall out of the switch to the empty array; any value outside the enumerators
  // does too.
  switch (AEncoding) {
  case TnEncoding::UTF8: return QByteArray(kUtf8Mark, 3);
  case TnEncoding::UTF16LE: return QByteArray(kUtf16LEMark, 2);
  case TnEncoding::UTF16BE: return QByteArray(kUtf16BEMark, 2);
  case TnEncoding::Default:
  case TnEncoding::ANSI: break;
  }
  return {};
}

QString TnCodePage::DecodeUtf8(QByteArrayView ABytes) {
  // The caller has dealt with the mark; a second one is text.
  QStringDecoder d(QStringConverter::Utf8,
                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  // Stateless makes each call independent of earlier input; ConvertInitialBom keeps a leading mark
  // as U+FEFF instead of dropping it.
  return d.decode(ABytes);
}

QString TnCodePage::DecodeUtf16(QByteArrayView ABytes, bool ABigEndian) {
  // Pairs bytes into code units in the chosen order; 5 bytes give 2 units plus one U+FFFD for the
  // odd last byte, and unpaired surrogates are copied as they are.
  const qsizetype units = ABytes.size() / 2;
  const bool odd = ABytes.size() % 2 != 0;
  QString r(units + (odd ? 1 : 0), Qt::Uninitialized);
  QChar *out = r.data();
  // The pointer overloads of qFromBigEndian and qFromLittleEndian read unaligned bytes, so the
  // view needs no alignment.
  const uchar *p = reinterpret_cast<const uchar *>(ABytes.data());
  for (qsizetype i = 0; i < units; ++i)
    out[i] = QChar(ABigEndian ? qFromBigEndian<quint16>(p + 2 * i) : qFromLittleEndian<quint16>(p + 2 * i));
  if (odd) out[units] = QChar::ReplacementCharacter;
  return r;
}

QByteArray TnCodePage::EncodeUtf16(QStringView AText, bool ABigEndian) {
  // Two bytes per code unit and no mark; surrogates pass through unchanged, so the size is exactly
  // twice the length.
  QByteArray r(AText.size() * 2, Qt::Uninitialized);
  uchar *p = reinterpret_cast<uchar *>(r.data());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const quint16 u = AText[i].unicode();
    if (ABigEndian)
      qToBigEndian(u, p + 2 * i);
    else
      qToLittleEndian(u, p + 2 * i);
  }
  return r;
}

QString TnCodePage::DecodeText(QByteArrayView ABytes, TnEncoding AEncoding) {
  qsizetype markLength = 0;
  // The mark is detected even for an explicit encoding, to know whether it matches and may be
  // skipped.
  const TnEncoding marked = DetectMark(ABytes, &markLength);
  TnEncoding e = AEncoding;
  // Default lets the mark decide and falls back to Windows-1252, e.g. EF BB BF 41 reads as UTF-8
  // "A"; with ANSI requested a UTF-8 mark is kept and read as three Windows-1252 characters.
  if (AEncoding == TnEncoding::Default) {
    e = marked == TnEncoding::Default ? TnEncoding::ANSI : marked;
  } else if (marked != AEncoding) {
    markLength = 0; // an explicit encoding skips only its own mark
  }
  const QByteArrayView body = ABytes.sliced(markLength);
  switch (e) {
  case TnEncoding::UTF8: return DecodeUtf8(body);
  case TnEncoding::UTF16LE: return DecodeUtf16(body, false);
  case TnEncoding::UTF16BE: return DecodeUtf16(body, true);
  case TnEncoding::Default:
  case TnEncoding::ANSI: break;
  }
  // Default never reaches this point, because it was resolved to ANSI or to the marked encoding
  // above.
  return Decode(body);
}

QByteArray TnCodePage::EncodeText(QStringView AText, TnEncoding AEncoding) {
  switch (AEncoding) {
  case TnEncoding::Default: {
    // Encode sets all; the Windows-1252 bytes are kept only when nothing was replaced, so "café"
    // gives 4 bytes without mark, while text holding a CJK character is written as UTF-8 with
    // mark.
    bool all = false;
    QByteArray ansi = Encode(AText, &all);
    if (all) return ansi;
    // Windows-1252 would lose characters: the mark tells every reader to use UTF-8.
    return WithMark(kUtf8Mark, 3, AText.toUtf8());
  }
  // Lossy: unrepresentable characters become '?' and nothing reports it to the caller.
  case TnEncoding::ANSI: return Encode(AText);
  case TnEncoding::UTF8: return WithMark(kUtf8Mark, 3, AText.toUtf8());
  case TnEncoding::UTF16LE: return WithMark(kUtf16LEMark, 2, EncodeUtf16(AText, false));
  case TnEncoding::UTF16BE: return WithMark(kUtf16BEMark, 2, EncodeUtf16(AText, true));
  }
  // Reached only for a value outside the enumerators.
  return {};
}
