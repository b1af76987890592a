#pragma once
// Value types of document items and their exact text forms: numbers and
// colours, page units, gradients.

#include "Obj.DocEnums.h"
#include "Obj.nGeometry.h"
#include "ToolClass.nStr.h"

#include <QString>

// ---------------------------------------------------------------- value texts

class TDocValueText {
public:
  TDocValueText() = delete;
  // General form with 15 significant digits ("2400", "1.5", "0.100000001490116",
  // "9.00000013643876E-5").
  static QString FloatToStr(float AValue);
  // Raises EConvertError on empty or malformed text and outside the float range.
  static float StrToFloat(const QString &AText);
  static QString IntToStr(qint32 AValue);
  static qint32 StrToInt(const QString &AText);                 // raises on empty/malformed
  static bool StrToBool(const QString &AText);                  // raises on anything but True/False/number
  static bool TryStrToBool(const QString &AText, bool &AValue); // false where StrToBool raises
  // The colour name ("White", "Aqua") when the value has one, else "#AARRGGBB".
  static QString ColorToStr(TAlphaColor AColor);
  // Empty = 0; "#"/"x" hex; a colour name with or without "cla"; decimal or "$" hex.
  static TAlphaColor StrToColor(const QString &AText);
};

// ---------------------------------------------------------------- units

class TnUnitConvert {
public:
  TnUnitConvert() = delete;
  static float ConvertUnits(float AValue, float ADpiFrom, float ADpiTo, TnUnits AUnitsFrom, TnUnits AUnitsTo);
  static int UnitsToPixels(float AValue, float ADpi, TnUnits AUnits); // halves to even
  static float PixelsToUnits(int APixels, float ADpi, TnUnits AUnits);
};

// ---------------------------------------------------------------- brushes

struct TDocGradientStop {
  TAlphaColor Color = 0;
  float Offset = 0;
  friend bool operator==(const TDocGradientStop &, const TDocGradientStop &) = default;
};

struct TDocGradient {
  TDocGradientStyle Style = TDocGradientStyle::Linear;
  TDocGradientStop Stops[2] = {{TnStr::ColorBlack, 0.0f}, {0xFFFFFFFFu, 1.0f}};
  TPointF StartPosition{0, 0};
  TPointF StopPosition{0, 1};
  friend bool operator==(const TDocGradient &, const TDocGradient &) = default;
};

// Gradient angle (degrees, y down) <-> start and stop points in the unit square.
class TnGradientAngle {
public:
  TnGradientAngle() = delete;
  static void AngleToStartStopPosition(float AAngle, TDocGradient &AGradient);
  static float AngleFromStartStopPosition(const TDocGradient &AGradient);
};
