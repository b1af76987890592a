#pragma once
// Code 128 painter for code items. The text is encoded starting in set B
// with a check character; the bars and the printed text are drawn at one
// pixel per module into an off-screen image that is then scaled, keeping
// its aspect ratio and without smoothing, into (0, 0, Width, Height).

#include "ToolClass.nStr.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

class QPainter;

class TBarcode1D {
public:
  static constexpr int StopSymbol = 106;

  TBarcode1D();

  QString Code = QStringLiteral("1234567");
  TAlphaColor BarColor = 0xFF000000u;
  TAlphaColor BackColor = 0xFFFFFFFFu;
  float Width = 0;
  float Height = 0;
  // Bar height in pixels; 0 derives it from the text length and BarHeightRatio.
  int BarHeightPixels = 0;
  double BarHeightRatio = 0.45;
  QFont Font; // the printed text: "Arial", 10 pixels

  // Builds the symbol sequence, the module pattern and the printed text.
  void Encode();

  // Encodes, draws at module size and scales the image into (0, 0, Width,
  // Height). Paints nothing when the module-size image would be unreasonably
  // large (thousands of characters).
  void Paint(QPainter &APainter);

  // Encodes and draws at one pixel per module into an image of exactly the
  // needed size (CurrentX x CurrentY + 3); a null image when too large.
  QImage ModuleImage();

  // --- results of the last Encode ---
  // Symbol values: start B (104), the data and switch symbols, the check
  // character and StopSymbol.
  const std::vector<int> &Symbols() const { return FSymbols; }
  // One character per module, '1' for a bar and '0' for a space.
  const QString &ModulePattern() const { return FModulePattern; }
  int ModuleCount() const { return int(FModulePattern.size()); }
  const QString &PrintedText() const { return FPrintedText; }
  int BarHeight() const { return FBarHeight; }
  // Right end of the bars and bottom of the printed text at module size.
  int CurrentX() const { return FCurrentX; }
  int CurrentY() const { return FCurrentY; }

  // The bar and space widths of a symbol value (0..105, or StopSymbol).
  static QString SymbolWidths(int AValue);

private:
  void DrawModuleImage(QPainter &APainter, int ATextWidth) const;

  std::vector<int> FSymbols;
  QString FModulePattern;
  QString FPrintedText;
  int FBarHeight = 0;
  int FTextHeight = 0;
  int FCurrentX = 0;
  int FCurrentY = 0;
};
