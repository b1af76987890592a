/*
 * Encodes the Code text as Code 128 symbol values, starting in set B. TLookAhead records, for each
 * position, where the next lowercase letter and the next control character are and how long the
 * run of digits is there. TSymbolWriter uses this to move between sets A, B and C, by a switch or
 * a one-character shift. Encode then appends the check symbol and the stop, expands each symbol's
 * widths into a string of bar and space modules, and sizes the bars and the text. ModuleImage and
 * Paint call Encode themselves, then draw at one pixel per module and scale the result.
 */
#include "Obj.Barcode1D.h"

#include "ToolClass.nBmpFmx.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Bar/space widths of the symbol values 0..102 and the starts A, B, C.
constexpr std::array<const char *, 106> Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop has seven widths, so it both starts and ends with a bar.
constexpr const char *StopPattern = "2331112";

// The shift puts only the next character into the other of sets A and B (see TableFor).
constexpr int ShiftSymbol = 98;
constexpr int CodeCSymbol = 99;
constexpr int CodeBSymbol = 100; // in sets A and C
constexpr int CodeASymbol = 101; // in sets B and C
constexpr int StartBSymbol = 104;

// Module-size images beyond this many pixels are not drawn.
constexpr qint64 MaxImagePixels = qint64(1) << 25;

enum class TCodeSet { A, B, C };

// An input character after the function-character mapping: either a plain
// code unit or a function symbol value (96..102).
struct TChar {
  int Value = -1; // -1: no character (past the end)
  bool Function = false;
};

// Five code units become function symbol values, and every other code unit passes through as a
// plain value.
TChar Mapped(QChar AChar) {
  switch (AChar.unicode()) {
  case 0xCA: return {102, true}; // Ê FNC1
  case 0xC5: return {97, true};  // Å FNC2
  case 0xC4: return {96, true};  // Ä FNC3
  case 0xC9: return {101, true}; // É
  case 0xC8: return {100, true}; // È
  default: return {AChar.unicode(), false};
  }
}

bool InSet(TCodeSet ASet, TChar ACh) {
  if (ACh.Value < 0) return false;
  if (ACh.Function) return true;
  // Function symbols fit every set. Set A takes plain values 0..95, and any other set is checked
  // against the range 32..127.
  return ASet == TCodeSet::A ? ACh.Value < 96 : ACh.Value >= 32 && ACh.Value < 128;
}

int ValueIn(TCodeSet ASet, TChar ACh) {
  if (ACh.Function) return ACh.Value;
  // Set A moves control characters 0..31 up to 64..95, so a tab (9) gives 73; 'A' (65) gives 33 in
  // either set.
  if (ASet == TCodeSet::A && ACh.Value < 32) return ACh.Value + 64;
  return ACh.Value - 32;
}

bool IsDigit(QChar AChar) { return AChar >= u'0' && AChar <= u'9'; }

// Round to the nearest integer, halves to the even neighbour.
int RoundEven(double AValue) { return int(std::nearbyint(AValue)); }

// The encoder's look-ahead over the text, computed once so that long texts
// stay linear.
class TLookAhead {
public:
  // The arrays are filled backwards and have one extra slot at the end holding None or 0. A lookup
  // at the end of the text therefore finds nothing, and no bounds check is needed. For "ab12345",
  // FDigitRun[2] is 5.
  explicit TLookAhead(const QString &AText) : FText(AText) {
    const int n = int(AText.size());
    FNextLower.assign(size_t(n) + 1, None);
    FNextControl.assign(size_t(n) + 1, None);
    FDigitRun.assign(size_t(n) + 1, 0);
    for (int i = n - 1; i >= 0; --i) {
      const char16_t c = AText[i].unicode();
      FNextLower[size_t(i)] = c >= u'a' && c <= u'z' ? i : FNextLower[size_t(i) + 1];
      FNextControl[size_t(i)] = c < 32 ? i : FNextControl[size_t(i) + 1];
      FDigitRun[size_t(i)] = IsDigit(AText[i]) ? FDigitRun[size_t(i) + 1] + 1 : 0;
    }
  }
  // Indexes past the end are clamped to the sentinel slot, which returns None.
  int NextLower(int AIndex) const { return FNextLower[size_t(std::min(AIndex, int(FText.size())))]; }
  int NextControl(int AIndex) const { return FNextControl[size_t(std::min(AIndex, int(FText.size())))]; }
  // A run of four or more digits chooses C. Otherwise A is chosen if a control character comes
  // before the next lowercase letter; with neither present both are None and B wins. For "A\tb" at
  // 0, A is chosen (1 < 2).
  TCodeSet BestSet(int AIndex) const {
    if (AIndex < int(FText.size()) && FDigitRun[size_t(AIndex)] >= 4) return TCodeSet::C;
    return NextControl(AIndex) < NextLower(AIndex) ? TCodeSet::A : TCodeSet::B;
  }

private:
  static constexpr int None = std::numeric_limits<int>::max();
  // Only a reference is kept, so the text must exist as long as the look-ahead is used.
  const QString &FText;
  std::vector<int> FNextLower;
  std::vector<int> FNextControl;
  std::vector<int> FDigitRun;
};

// A function symbol is printed as an underscore followed by its value, so FNC1 shows as "_102".
void AppendPrinted(QString &AText, TChar ACh) {
  if (ACh.Function)
    AText += QStringLiteral("_%1").arg(ACh.Value);
  else
    AText += QChar(char16_t(ACh.Value));
}

// Turns the text into symbol values after the start B symbol, choosing the
// code set as it goes, and collects the text printed under the bars.
class TSymbolWriter {
public:
  TSymbolWriter(const QString &AText, std::vector<int> &ASymbols, QString &APrinted)
      : FText(AText), FLook(AText), FSymbols(ASymbols), FPrinted(APrinted) {}

  void Run() {
    const int n = int(FText.size());
    // Each pass either consumes characters or changes FSet, so the loop stops at the end of the
    // text.
    while (FPos < n) {
      if (FSet == TCodeSet::C)
        StepInSetC(Mapped(FText[FPos]));
      else if (FText[FPos] == QChar(0xC7))
        ForceSetC();
      else
        StepInSetAOrB();
    }
  }

private:
  const QString &FText;
  const TLookAhead FLook;
  std::vector<int> &FSymbols;
  QString &FPrinted;
  TCodeSet FSet = TCodeSet::B;
  int FPos = 0;

  void Emit(int AValue) { FSymbols.push_back(AValue); }

  // Ç forces set C for what follows; the next character is taken as it is.
  void ForceSetC() {
    // The Ç itself is neither encoded nor printed.
    Emit(CodeCSymbol);
    FSet = TCodeSet::C;
    ++FPos;
    // The next character is not passed through Mapped. At the end of the text an empty TChar
    // reaches StepInSetC, which switches to B: "12Ç" gives CodeC, then CodeB.
    StepInSetC(FPos < int(FText.size()) ? TChar{FText[FPos].unicode(), false} : TChar{});
  }

  void StepInSetAOrB() {
    const TChar ch = Mapped(FText[FPos]);
    if (FLook.BestSet(FPos) == TCodeSet::C) {
      // FPos is left unchanged, so the next pass encodes the same character in set C.
      Emit(CodeCSymbol);
      FSet = TCodeSet::C;
      return;
    }
    const TCodeSet table = TableFor(ch);
    if (InSet(table, ch)) { // characters no set holds are left out
      Emit(ValueIn(table, ch));
      AppendPrinted(FPrinted, ch);
    }
    ++FPos;
  }

  // The set ACh is encoded in: the current one, or the other one by a shift
  // for a single character or by a switch where more of its kind follow.
  TCodeSet TableFor(TChar ACh) {
    const TCodeSet other = FSet == TCodeSet::A ? TCodeSet::B : TCodeSet::A;
    // The current set is kept when it holds the character, or when the other set cannot hold it
    // either; in that case the character is dropped by the caller.
    if (InSet(FSet, ACh) || !InSet(other, ACh)) return FSet;
    const int nextControl = FLook.NextControl(FPos), nextLower = FLook.NextLower(FPos);
    // A lowercase letter is its own next lowercase position, so from A it always switches, never
    // shifts. Likewise, a control character from B always switches.
    const bool shift = FSet == TCodeSet::A ? nextControl < nextLower : nextLower < nextControl;
    if (shift) {
      Emit(ShiftSymbol);
    } else {
      Emit(FSet == TCodeSet::A ? CodeBSymbol : CodeASymbol);
      FSet = other;
    }
    return other;
  }

  // Pairs of digits; anything else leaves set C.
  void StepInSetC(TChar ACh) {
    const int n = int(FText.size());
    const bool isDigit = !ACh.Function && ACh.Value >= '0' && ACh.Value <= '9';
    if (isDigit && FPos + 1 < n && IsDigit(FText[FPos + 1])) {
      // Two digits make one symbol: "42" emits 42 and prints "42".
      Emit((ACh.Value - '0') * 10 + (FText[FPos + 1].unicode() - '0'));
      FPrinted += FText.mid(FPos, 2);
      FPos += 2;
    } else if (ACh.Function && ACh.Value >= 100) {
      Emit(ACh.Value);
      ++FPos;
    } else if (isDigit) {
      // A lone digit leaves set C. Set A is chosen only if another character follows and, after
      // it, a control character comes before a lowercase letter. The digit is then encoded there:
      // '7' becomes 23.
      const bool toA = FPos + 1 < n && FLook.NextControl(FPos + 1) < FLook.NextLower(FPos + 1);
      FSet = toA ? TCodeSet::A : TCodeSet::B;
      Emit(toA ? CodeASymbol : CodeBSymbol);
      Emit(ACh.Value - 32);
      FPrinted += QChar(char16_t(ACh.Value));
      ++FPos;
    } else {
      // The character is not consumed. The set is changed and the character is encoded on the next
      // pass.
      FSet = FLook.BestSet(FPos);
      Emit(FSet == TCodeSet::A ? CodeASymbol : CodeBSymbol);
    }
  }
};

// Each symbol after the start is weighted by its position.
int CheckSymbol(const std::vector<int> &ASymbols) {
  qint64 sum = StartBSymbol;
  // The start symbol (104) has weight 1 and symbol k has weight k, reduced mod 103 at each step.
  // For [104, 17, 18]: 104 + 17 + 36 = 157, which is 54 mod 103.
  for (size_t k = 1; k < ASymbols.size(); ++k) sum = (sum + qint64(ASymbols[k]) * qint64(k % 103)) % 103;
  return int(sum % 103);
}

QString ModulePatternOf(const std::vector<int> &ASymbols) {
  QString pattern;
  pattern.reserve(qsizetype(ASymbols.size()) * 11 + 2);
  for (int value : ASymbols) {
    // Widths at even positions are bars ('1') and those at odd positions are spaces ('0'). The
    // stop "2331112" expands to "1100011101011".
    const char *widths = value == TBarcode1D::StopSymbol ? StopPattern : Patterns[size_t(value)];
    for (int e = 0; widths[e]; ++e)
      for (int k = widths[e] - '0'; k > 0; --k) pattern += e % 2 == 0 ? u'1' : u'0';
  }
  return pattern;
}

} // namespace

TBarcode1D::TBarcode1D() {
  Font.setFamily(QStringLiteral("Arial"));
  Font.setPixelSize(10);
}

// Values outside 0..105 other than StopSymbol give an empty string.
QString TBarcode1D::SymbolWidths(int AValue) {
  if (AValue == StopSymbol) return QString::fromLatin1(StopPattern);
  if (AValue < 0 || AValue >= int(Patterns.size())) return {};
  return QString::fromLatin1(Patterns[size_t(AValue)]);
}

void TBarcode1D::Encode() {
  // The outputs of the last run are reset, so calling Encode again starts from the start symbol
  // alone.
  FSymbols.assign(1, StartBSymbol);
  FPrintedText.clear();
  TSymbolWriter(Code, FSymbols, FPrintedText).Run();
  FSymbols.push_back(CheckSymbol(FSymbols));
  FSymbols.push_back(StopSymbol);
  FModulePattern = ModulePatternOf(FSymbols);
  // When the writer printed nothing, the raw Code text is shown instead.
  if (FPrintedText.isEmpty()) FPrintedText = Code;

  if (BarHeightPixels > 0) {
    FBarHeight = BarHeightPixels;
  } else {
    // For a 7-character code, 5.5 × 8 + 35 = 79; with a ratio of 0.45, 35.55 rounds to a bar
    // height of 36.
    const double length = RoundEven(5.5 * (double(Code.size()) + 1) + 35);
    FBarHeight = RoundEven(BarHeightRatio * length);
  }
  FTextHeight = RoundEven(QFontMetricsF(Font).height());
  FCurrentX = ModuleCount(); // the stop pattern ends with a bar
  // The printed text lies below the bars, plus one row.
  FCurrentY = FBarHeight + FTextHeight + 1;
}

void TBarcode1D::DrawModuleImage(QPainter &APainter, int ATextWidth) const {
  const QColor bar = QColor::fromRgba(BarColor);
  for (qsizetype x = 0; x < FModulePattern.size();) {
    if (FModulePattern[x] != QLatin1Char('1')) {
      ++x;
      continue;
    }
    const qsizetype left = x;
    while (x < FModulePattern.size() && FModulePattern[x] == QLatin1Char('1')) ++x;
    APainter.fillRect(QRect(int(left), 0, int(x - left), FBarHeight), bar);
  }
  APainter.setPen(bar);
  APainter.setFont(Font);
  // The text is centred under the bars, and starts at 0 when it is wider than they are: 90 modules
  // and a 40-pixel text give x = 25.
  const int textX = std::max(0, (FCurrentX - ATextWidth) / 2);
  const int textY = FBarHeight + FTextHeight / 2;
  // The text is laid out at the top left of a fixed 300 × 300 box that starts half a text height
  // below the bars. The image clips whatever lies outside it.
  APainter.drawText(QRectF(textX, textY, 300, 300), Qt::AlignLeft | Qt::AlignTop, FPrintedText);
}

QImage TBarcode1D::ModuleImage() {
  Encode();
  const int width = FCurrentX;
  // Three rows are added below CurrentY.
  const int height = FCurrentY + 3;
  // Above MaxImagePixels (2^25) nothing is allocated, and Paint then draws nothing.
  if (width <= 0 || height <= 0 || qint64(width) * height > MaxImagePixels) return {};
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // A failed allocation also yields a null image.
  if (image.isNull()) return {};
  image.fill(QColor::fromRgba(BackColor));
  // The text width is measured once here, so DrawModuleImage can centre the text.
  const int textWidth = RoundEven(QFontMetricsF(Font).horizontalAdvance(FPrintedText));
  QPainter painter(&image);
  DrawModuleImage(painter, textWidth);
  return image;
}

void TBarcode1D::Paint(QPainter &APainter) {
  const QImage image = ModuleImage();
  if (image.isNull()) return;
  // TnBmpFmx::FitRect computes the target from the image size and the item's Width and Height.
  const QRectF target =
      TnBmpFmx::FitRect(TRectF{0, 0, float(image.width()), float(image.height())}, TRectF{0, 0, Width, Height})
          .ToQRectF();
  APainter.save();
  // With smoothing off, each module stays a hard-edged block when it is scaled.
  APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The background is filled under the target, because drawImage blends the premultiplied image
  // over it.
  APainter.fillRect(target, QColor::fromRgba(BackColor));
  APainter.drawImage(target, image);
  APainter.restore();
}
