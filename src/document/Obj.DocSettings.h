#pragma once
// The settings objects of a document item (fill, stroke, corners, text, image,
// effects), each with its one-line text form inside the item text.

#include "Obj.DocValues.h"
#include "Obj.nStringList.h"

#include <QFont>
#include <QString>
#include <QTextOption>

#include <functional>

class TDocBrush {
public:
  TDocBrush(TDocBrushKind AKind = TDocBrushKind::Solid, TAlphaColor AColor = 0xFFFFFFFFu);
  virtual ~TDocBrush() = default;

  TDocBrushKind Kind;
  TAlphaColor Color;
  TDocGradient Gradient;

  // "Kind", "GradientStyle", "Color1", "Color2", "Angle".
  virtual QString AsStr() const;
  virtual void SetAsStr(const QString &AText);

protected:
  void WriteBrushEntries(TnStringList &AList) const;
  void ReadBrushEntries(const TnStringList &AList);
};

class TDocStrokeBrush : public TDocBrush {
public:
  TDocStrokeBrush(TDocBrushKind AKind = TDocBrushKind::Solid, TAlphaColor AColor = 0xFFFFFFFFu);

  float Thickness = 1;
  TDocStrokeDash Dash = TDocStrokeDash::Solid;
  TDocStrokeCap Cap = TDocStrokeCap::Flat;

  // The brush entries, then "Thickness", "Dash", "Cap".
  QString AsStr() const override;
  void SetAsStr(const QString &AText) override;
};

// ---------------------------------------------------------------- settings

class TDocItemCorners {
public:
  TDocItemCorners();

  TDocCorners Corners() const { return FCorners; }
  TDocCornerType Kind() const { return FKind; }
  float RadiusX() const { return FRadiusX; }
  float RadiusY() const { return FRadiusY; }
  // Each setter raises OnChanged.
  void SetCorners(TDocCorners AValue);
  void SetKind(TDocCornerType AValue);
  void SetRadiusX(float AValue);
  void SetRadiusY(float AValue);

  std::function<void()> OnChanged;

  // "Corners", "Kind", "RadiusX", "RadiusY"; reading does not raise OnChanged.
  QString AsStr() const;
  void SetAsStr(const QString &AText);

private:
  void Changed();
  TDocCorners FCorners;
  TDocCornerType FKind = TDocCornerType::Round;
  float FRadiusX = 0;
  float FRadiusY = 0;
};

class TDocTextSettings {
public:
  QString Name = QStringLiteral("Arial");
  float Size = 24; // 1/96 inch
  TDocFontStyles Style;
  TDocTextAlign HorzAlign = TDocTextAlign::Center;
  TDocTextAlign VertAlign = TDocTextAlign::Center;
  TDocTextCaseChange CaseChange = TDocTextCaseChange::None;
  bool WordWrap = false;

  QString AsStr() const;
  void SetAsStr(const QString &AText);

  // Family, size scaled by ADPI / 96 (unscaled for 0) in pixels, and styles.
  // QFont holds whole pixel sizes only: the size is rounded (halves to even)
  // and kept within 1..32767. A pixel size, unlike a point size, does not
  // depend on the resolution of the device that is painted on.
  void AssignToFont(QFont &AFont, float ADPI) const;
  // Horizontal and vertical alignment (Center, Leading = left/top, Trailing =
  // right/bottom) and word wrap; the font goes through AssignToFont.
  void AssignToTextOption(QTextOption &AOption) const;
  Qt::Alignment Alignment() const;
};

class TDocImageSettings {
public:
  TDocImagePaintMode PaintMode = TDocImagePaintMode::Inside;
  TDocImageCropMode CropMode = TDocImageCropMode::None;
  TDocImageAutoRotateMode AutoRotateMode = TDocImageAutoRotateMode::Left;
  TDocHorzRectAlign AlignH = TDocHorzRectAlign::Center;
  TDocVertRectAlign AlignV = TDocVertRectAlign::Center;
  float Scale = 1;
  float DeltaX = 0;
  float DeltaY = 0;

  QString AsStr() const;
  void SetAsStr(const QString &AText);
};

// The keys of an item's effect settings (and the page's output format), each
// spelled here only, with its default in TDocMiscSettings.
struct TDocEffectKey {
  static inline const QString ShadowEnabled = QStringLiteral("ShadowEnabled");
  static inline const QString ShadowDirection = QStringLiteral("ShadowDirection");
  static inline const QString ShadowDistance = QStringLiteral("ShadowDistance");
  static inline const QString ShadowOpacity = QStringLiteral("ShadowOpacity");
  static inline const QString ShadowColor = QStringLiteral("ShadowColor");
  static inline const QString ShadowSoftness = QStringLiteral("ShadowSoftness");
  static inline const QString MonochromeEnabled = QStringLiteral("MonochromeEnabled");
  static inline const QString ContrastEnabled = QStringLiteral("ContrastEnabled");
  static inline const QString ContrastContrast = QStringLiteral("ContrastContrast");
  static inline const QString ContrastBrightness = QStringLiteral("ContrastBrightness");
  static inline const QString ReflectionEnabled = QStringLiteral("ReflectionEnabled");
  static inline const QString ReflectionLength = QStringLiteral("ReflectionLength");
  static inline const QString ReflectionOffset = QStringLiteral("ReflectionOffset");
  static inline const QString ReflectionOpacity = QStringLiteral("ReflectionOpacity");
  static inline const QString BevelEnabled = QStringLiteral("BevelEnabled");
  static inline const QString BevelDirection = QStringLiteral("BevelDirection");
  static inline const QString BevelSize = QStringLiteral("BevelSize");
  static inline const QString GaussianBlurEnabled = QStringLiteral("GaussianBlurEnabled");
  static inline const QString GaussianBlurAmount = QStringLiteral("GaussianBlurAmount");
  static inline const QString OutputFormat = QStringLiteral("OutputFormat");
  // A code's own background and its light margin (quiet zone), so it scans
  // on a photo; new code items have both, older ones neither.
  static inline const QString CodeBackColor = QStringLiteral("CodeBackColor");
  static inline const QString CodeQuietZone = QStringLiteral("CodeQuietZone");
};

// Effect settings: only values that differ from their defaults are stored.
class TDocMiscSettings {
public:
  TDocMiscSettings();

  QString GetValueStr(const QString &AName) const;
  void SetValueStr(const QString &AName, const QString &AValue);
  bool GetValueBool(const QString &AName) const;
  qint32 GetValueInt(const QString &AName) const;        // raises on malformed text
  float GetValueFloat(const QString &AName) const;       // raises on malformed text
  TAlphaColor GetValueColor(const QString &AName) const; // raises on malformed text
  void SetValueBool(const QString &AName, bool AValue);
  void SetValueInt(const QString &AName, qint32 AValue);
  void SetValueFloat(const QString &AName, float AValue);
  void SetValueColor(const QString &AName, TAlphaColor AValue);
  bool NameExists(const QString &AName) const;

  // The comma text of the stored values only, in the order they were stored.
  QString AsStr() const;
  void SetAsStr(const QString &AText);

  const TnStringList &StoredValues() const { return FValues; }
  const TnStringList &DefaultValues() const { return FDefaults; }

private:
  TnStringList FValues;
  TnStringList FDefaults;
};
