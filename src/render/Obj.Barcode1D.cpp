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
constexpr const char *StopPattern = "2331112";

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
  return ASet == TCodeSet::A ? ACh.Value < 96 : ACh.Value >= 32 && ACh.Value < 128;
}

int ValueIn(TCodeSet ASet, TChar ACh) {
  if (ACh.Function) return ACh.Value;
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
  int NextLower(int AIndex) const { return FNextLower[size_t(std::min(AIndex, int(FText.size())))]; }
  int NextControl(int AIndex) const { return FNextControl[size_t(std::min(AIndex, int(FText.size())))]; }
  TCodeSet BestSet(int AIndex) const {
    if (AIndex < int(FText.size()) && FDigitRun[size_t(AIndex)] >= 4) return TCodeSet::C;
    return NextControl(AIndex) < NextLower(AIndex) ? TCodeSet::A : TCodeSet::B;
  }

private:
  static constexpr int None = std::numeric_limits<int>::max();
  const QString &FText;
  std::vector<int> FNextLower;
  std::vector<int> FNextControl;
  std::vector<int> FDigitRun;
};

void AppendPrinted(QString &AText, TChar ACh) {
  if (ACh.Function)
    AText += QStringLiteral("_%1").arg(ACh.Value);
  else
    AText += QChar(char16_t(ACh.Value));
}

} // namespace

TBarcode1D::TBarcode1D() {
  Font.setFamily(QStringLiteral("Arial"));
  Font.setPixelSize(10);
}

QString TBarcode1D::SymbolWidths(int AValue) {
  if (AValue == StopSymbol) return QString::fromLatin1(StopPattern);
  if (AValue < 0 || AValue >= int(Patterns.size())) return {};
  return QString::fromLatin1(Patterns[size_t(AValue)]);
}

void TBarcode1D::Encode() {
  const QString &text = Code;
  const int n = int(text.size());
  const TLookAhead look(text);
  FSymbols.assign(1, StartBSymbol);
  FPrintedText.clear();
  auto Emit = [this](int AValue) { FSymbols.push_back(AValue); };

  TCodeSet set = TCodeSet::B;
  int i = 0;
  while (i < n) {
    TChar ch = Mapped(text[i]);
    bool inSetC = set == TCodeSet::C;
    if (!inSetC && text[i] == QChar(0xC7)) { // Ç forces set C for what follows
      Emit(CodeCSymbol);
      set = TCodeSet::C;
      ++i;
      ch = i < n ? TChar{text[i].unicode(), false} : TChar{};
      inSetC = true;
    }
    if (!inSetC) {
      if (look.BestSet(i) == TCodeSet::C) {
        Emit(CodeCSymbol);
        set = TCodeSet::C;
        continue;
      }
      const TCodeSet other = set == TCodeSet::A ? TCodeSet::B : TCodeSet::A;
      TCodeSet table = set;
      if (!InSet(set, ch) && InSet(other, ch)) {
        table = other;
        if (set == TCodeSet::A) {
          if (look.NextControl(i) < look.NextLower(i)) {
            Emit(ShiftSymbol);
          } else {
            Emit(CodeBSymbol);
            set = TCodeSet::B;
          }
        } else {
          if (look.NextLower(i) < look.NextControl(i)) {
            Emit(ShiftSymbol);
          } else {
            Emit(CodeASymbol);
            set = TCodeSet::A;
          }
        }
      }
      if (InSet(table, ch)) { // characters no set holds are left out
        Emit(ValueIn(table, ch));
        AppendPrinted(FPrintedText, ch);
      }
      ++i;
      continue;
    }
    // Set C.
    const bool isDigit = !ch.Function && ch.Value >= '0' && ch.Value <= '9';
    if (isDigit && i + 1 < n && IsDigit(text[i + 1])) {
      Emit((ch.Value - '0') * 10 + (text[i + 1].unicode() - '0'));
      FPrintedText += text.mid(i, 2);
      i += 2;
    } else if (ch.Function && ch.Value >= 100) {
      Emit(ch.Value);
      ++i;
    } else if (isDigit) {
      const bool toA = i + 1 < n && look.NextControl(i + 1) < look.NextLower(i + 1);
      set = toA ? TCodeSet::A : TCodeSet::B;
      Emit(toA ? CodeASymbol : CodeBSymbol);
      Emit(ch.Value - 32);
      FPrintedText += QChar(char16_t(ch.Value));
      ++i;
    } else {
      set = look.BestSet(i);
      Emit(set == TCodeSet::A ? CodeASymbol : CodeBSymbol);
    }
  }

  // Each symbol after the start is weighted by its position.
  qint64 sum = StartBSymbol;
  for (size_t k = 1; k < FSymbols.size(); ++k) sum = (sum + qint64(FSymbols[k]) * qint64(k % 103)) % 103;
  FSymbols.push_back(int(sum % 103));
  FSymbols.push_back(StopSymbol);

  FModulePattern.clear();
  FModulePattern.reserve(qsizetype(FSymbols.size()) * 11 + 2);
  for (int value : FSymbols) {
    const char *widths = value == StopSymbol ? StopPattern : Patterns[size_t(value)];
    for (int e = 0; widths[e]; ++e)
      for (int k = widths[e] - '0'; k > 0; --k) FModulePattern += e % 2 == 0 ? u'1' : u'0';
  }
  if (FPrintedText.isEmpty()) FPrintedText = text;

  if (BarHeightPixels > 0) {
    FBarHeight = BarHeightPixels;
  } else {
    const double length = RoundEven(5.5 * (double(n) + 1) + 35);
    FBarHeight = RoundEven(BarHeightRatio * length);
  }
  FTextHeight = RoundEven(QFontMetricsF(Font).height());
  FCurrentX = ModuleCount(); // the stop pattern ends with a bar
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
  const int textX = std::max(0, (FCurrentX - ATextWidth) / 2);
  const int textY = FBarHeight + FTextHeight / 2;
  APainter.drawText(QRectF(textX, textY, 300, 300), Qt::AlignLeft | Qt::AlignTop, FPrintedText);
}

QImage TBarcode1D::ModuleImage() {
  Encode();
  const int width = FCurrentX;
  const int height = FCurrentY + 3;
  if (width <= 0 || height <= 0 || qint64(width) * height > MaxImagePixels) return {};
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(QColor::fromRgba(BackColor));
  const int textWidth = RoundEven(QFontMetricsF(Font).horizontalAdvance(FPrintedText));
  QPainter painter(&image);
  DrawModuleImage(painter, textWidth);
  return image;
}

void TBarcode1D::Paint(QPainter &APainter) {
  const QImage image = ModuleImage();
  if (image.isNull()) return;
  const QRectF target =
      TnBmpFmx::FitRect(TRectF{0, 0, float(image.width()), float(image.height())}, TRectF{0, 0, Width, Height})
          .ToQRectF();
  APainter.save();
  APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  APainter.fillRect(target, QColor::fromRgba(BackColor));
  APainter.drawImage(target, image);
  APainter.restore();
}
