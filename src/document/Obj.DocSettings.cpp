// The settings objects of document items and their texts.

#include "Obj.DocSettings.h"

#include "Obj.DocEntries.h"

#include <cmath>
#include <utility>

using namespace DocEntries;

// ---------------------------------------------------------------- brushes

TDocBrush::TDocBrush(TDocBrushKind AKind, TAlphaColor AColor) : Kind(AKind), Color(AColor) {}

// A gradient brush writes its first stop as Color1 and any other kind writes Color. The angle is
// always derived from the gradient's start and stop positions, whatever the kind.
void TDocBrush::WriteBrushEntries(TnStringList &AList) const {
  Put(AList, "Kind", EnumToName(Kind));
  Put(AList, "GradientStyle", EnumToName(Gradient.Style));
  Put(AList, "Color1", TDocValueText::ColorToStr(Kind == TDocBrushKind::Gradient ? Gradient.Stops[0].Color : Color));
  Put(AList, "Color2", TDocValueText::ColorToStr(Gradient.Stops[1].Color));
  Put(AList, "Angle", TDocValueText::FloatToStr(TnGradientAngle::AngleFromStartStopPosition(Gradient)));
}

void TDocBrush::ReadBrushEntries(const TnStringList &AList) {
  // Each GetEnum call passes the value to use for this field; here Kind passes None.
  Kind = GetEnum(AList, "Kind", TDocBrushKind::None);
  Gradient.Style = GetEnum(AList, "GradientStyle", TDocGradientStyle::Linear);
  const TAlphaColor color1 = GetColor(AList, "Color1");
  // Color1 goes into both Color and the first stop. This matches either choice AsStr makes, so a
  // solid brush read back also sets its gradient's first stop.
  Color = color1;
  Gradient.Stops[0].Color = color1;
  Gradient.Stops[1].Color = GetColor(AList, "Color2");
  // This is the inverse of AngleFromStartStopPosition in WriteBrushEntries: the positions are
  // recomputed from the stored angle.
  TnGradientAngle::AngleToStartStopPosition(GetFloat(AList, "Angle"), Gradient);
}

QString TDocBrush::AsStr() const {
  TnStringList list;
  WriteBrushEntries(list);
  return list.CommaText();
}

void TDocBrush::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);
  ReadBrushEntries(list);
}

TDocStrokeBrush::TDocStrokeBrush(TDocBrushKind AKind, TAlphaColor AColor) : TDocBrush(AKind, AColor) {}

QString TDocStrokeBrush::AsStr() const {
  TnStringList list;
  WriteBrushEntries(list);
  // The stroke entries follow the brush entries. ReadBrushEntries looks entries up by name, so it
  // reads only its own five and ignores these.
  Put(list, "Thickness", TDocValueText::FloatToStr(Thickness));
  Put(list, "Dash", EnumToName(Dash));
  Put(list, "Cap", EnumToName(Cap));
  return list.CommaText();
}

void TDocStrokeBrush::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);
  ReadBrushEntries(list);
  // The brush part is read from the same list first, so one text fills both the base and the
  // stroke fields.
  Thickness = GetFloat(list, "Thickness");
  Dash = GetEnum(list, "Dash", TDocStrokeDash::Solid);
  Cap = GetEnum(list, "Cap", TDocStrokeCap::Flat);
}

// ---------------------------------------------------------------- corners

TDocItemCorners::TDocItemCorners()
    : FCorners{TDocCorner::TopLeft, TDocCorner::TopRight, TDocCorner::BottomLeft, TDocCorner::BottomRight} {}

// An empty OnChanged is skipped, so the setters are usable before anyone subscribes.
void TDocItemCorners::Changed() {
  if (OnChanged) OnChanged();
}

void TDocItemCorners::SetCorners(TDocCorners AValue) {
  FCorners = AValue;
  Changed();
}

void TDocItemCorners::SetKind(TDocCornerType AValue) {
  FKind = AValue;
  Changed();
}

void TDocItemCorners::SetRadiusX(float AValue) {
  FRadiusX = AValue;
  Changed();
}

void TDocItemCorners::SetRadiusY(float AValue) {
  FRadiusY = AValue;
  Changed();
}

QString TDocItemCorners::AsStr() const {
  TnStringList list;
  Put(list, "Corners", EnumSetToStr(FCorners));
  Put(list, "Kind", EnumToName(FKind));
  Put(list, "RadiusX", TDocValueText::FloatToStr(FRadiusX));
  Put(list, "RadiusY", TDocValueText::FloatToStr(FRadiusY));
  return list.CommaText();
}

void TDocItemCorners::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);
  // All four fields are written directly rather than through the setters; a missing entry gives
  // whatever GetSet, GetEnum or GetFloat return for it.
  FCorners = GetSet<TDocCorner>(list, "Corners");
  FKind = GetEnum(list, "Kind", TDocCornerType::Round);
  FRadiusX = GetFloat(list, "RadiusX");
  FRadiusY = GetFloat(list, "RadiusY");
}

// ---------------------------------------------------------------- text settings

QString TDocTextSettings::AsStr() const {
  TnStringList list;
  Put(list, "Name", Name);
  Put(list, "Size", TDocValueText::FloatToStr(Size));
  Put(list, "Style", EnumSetToStr(Style));
  Put(list, "HorzAlign", EnumToName(HorzAlign));
  Put(list, "VertAlign", EnumToName(VertAlign));
  Put(list, "CaseChange", EnumToName(CaseChange));
  Put(list, "WordWrap", TnStr::BoolToStr(WordWrap));
  return list.CommaText();
}

void TDocTextSettings::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);
  Name = Get(list, "Name");
  Size = GetFloat(list, "Size");
  Style = GetSet<TDocFontStyle>(list, "Style");
  HorzAlign = GetEnum(list, "HorzAlign", TDocTextAlign::Center);
  VertAlign = GetEnum(list, "VertAlign", TDocTextAlign::Center);
  // A text without CaseChange, or with an empty one, leaves the current value. The other fields
  // are always assigned.
  if (!Get(list, "CaseChange").isEmpty()) CaseChange = GetEnum(list, "CaseChange", TDocTextCaseChange::None);
  WordWrap = GetBool(list, "WordWrap");
}

void TDocTextSettings::AssignToFont(QFont &AFont, float ADPI) const {
  AFont.setFamily(Name);
  // Size is in 1/96 inch, so at ADPI 300 a size of 24 gives 24 * 300 / 96 = 75 pixels. At ADPI 0
  // it stays 24.
  const double size = ADPI == 0 ? double(Size) : double(Size) * double(ADPI) / 96.0;
  // NaN gives 1, and the clamp folds zero, negatives and infinities into 1..32767. A size of 0
  // therefore gives 1 pixel.
  const double px = std::isnan(size) ? 1.0 : std::clamp(size, 1.0, 32767.0);
  // nearbyint rounds in the current rounding mode, so under the default mode 36.5 gives 36 and
  // 37.5 gives 38.
  AFont.setPixelSize(int(std::nearbyint(px)));
  AFont.setBold(Style.Contains(TDocFontStyle::Bold));
  AFont.setItalic(Style.Contains(TDocFontStyle::Italic));
  AFont.setUnderline(Style.Contains(TDocFontStyle::Underline));
  AFont.setStrikeOut(Style.Contains(TDocFontStyle::StrikeOut));
}

// A value outside the three cases adds no flag for its axis.
Qt::Alignment TDocTextSettings::Alignment() const {
  Qt::Alignment a;
  switch (HorzAlign) {
  case TDocTextAlign::Center: a |= Qt::AlignHCenter; break;
  case TDocTextAlign::Leading: a |= Qt::AlignLeft; break;
  case TDocTextAlign::Trailing: a |= Qt::AlignRight; break;
  }
  switch (VertAlign) {
  case TDocTextAlign::Center: a |= Qt::AlignVCenter; break;
  case TDocTextAlign::Leading: a |= Qt::AlignTop; break;
  case TDocTextAlign::Trailing: a |= Qt::AlignBottom; break;
  }
  return a;
}

void TDocTextSettings::AssignToTextOption(QTextOption &AOption) const {
  AOption.setAlignment(Alignment());
  AOption.setWrapMode(WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
}

// ---------------------------------------------------------------- image settings

QString TDocImageSettings::AsStr() const {
  TnStringList list;
  Put(list, "PaintMode", EnumToName(PaintMode));
  Put(list, "CropMode", EnumToName(CropMode));
  Put(list, "AutoRotateMode", EnumToName(AutoRotateMode));
  Put(list, "AlignH", EnumToName(AlignH));
  Put(list, "AlignV", EnumToName(AlignV));
  Put(list, "Scale", TDocValueText::FloatToStr(Scale));
  Put(list, "DeltaX", TDocValueText::FloatToStr(DeltaX));
  Put(list, "DeltaY", TDocValueText::FloatToStr(DeltaY));
  return list.CommaText();
}

void TDocImageSettings::SetAsStr(const QString &AText) {
  TnStringList list;
  list.SetCommaText(AText);
  PaintMode = GetEnum(list, "PaintMode", TDocImagePaintMode::Inside);
  CropMode = GetEnum(list, "CropMode", TDocImageCropMode::None);
  AutoRotateMode = GetEnum(list, "AutoRotateMode", TDocImageAutoRotateMode::Left);
  AlignH = GetEnum(list, "AlignH", TDocHorzRectAlign::Center);
  AlignV = GetEnum(list, "AlignV", TDocVertRectAlign::Center);
  Scale = GetFloat(list, "Scale");
  DeltaX = GetFloat(list, "DeltaX");
  DeltaY = GetFloat(list, "DeltaY");
}

// ---------------------------------------------------------------- misc settings

TDocMiscSettings::TDocMiscSettings() {
  // Each pair refers to a static key string. The defaults are kept as text, and SetValueStr
  // compares against that exact text.
  const std::pair<const QString &, const char *> defaults[] = {
      {TDocEffectKey::ShadowEnabled, "False"},
      {TDocEffectKey::ShadowDirection, "45"},
      {TDocEffectKey::ShadowDistance, "6"},
      {TDocEffectKey::ShadowOpacity, "1"},
      {TDocEffectKey::ShadowColor, "#FF000000"},
      {TDocEffectKey::ShadowSoftness, "0.6"},
      {TDocEffectKey::MonochromeEnabled, "False"},
      {TDocEffectKey::ContrastEnabled, "False"},
      {TDocEffectKey::ContrastContrast, "1"},
      {TDocEffectKey::ContrastBrightness, "0"},
      {TDocEffectKey::ReflectionEnabled, "False"},
      {TDocEffectKey::ReflectionLength, "0.8"},
      {TDocEffectKey::ReflectionOffset, "0"},
      {TDocEffectKey::ReflectionOpacity, "1"},
      {TDocEffectKey::BevelEnabled, "False"},
      {TDocEffectKey::BevelDirection, "45"},
      {TDocEffectKey::BevelSize, "10"},
      {TDocEffectKey::GaussianBlurEnabled, "False"},
      {TDocEffectKey::GaussianBlurAmount, "1"},
      {TDocEffectKey::OutputFormat, ""},
      {TDocEffectKey::CodeBackColor, "#00000000"},
      {TDocEffectKey::CodeQuietZone, "False"},
  };
  // Each default is stored as "Name=value", so FDefaults can be searched by name like the stored
  // values.
  for (const auto &[name, value] : defaults) FDefaults.Add(name + u'=' + QLatin1String(value));
}

QString TDocMiscSettings::GetValueStr(const QString &AName) const {
  const qsizetype i = FValues.IndexOfName(AName);
  // A stored value wins; otherwise the default's text is returned.
  return i >= 0 ? FValues.GetValueFromIndex(i) : FDefaults.GetValue(AName);
}

void TDocMiscSettings::SetValueStr(const QString &AName, const QString &AValue) {
  const qsizetype d = FDefaults.IndexOfName(AName);
  // An empty value, or one equal to the default's text character for character, removes the name
  // instead of storing it. A name with no default is removed only for an empty value.
  if (AValue.isEmpty() || (d >= 0 && FDefaults.GetValueFromIndex(d) == AValue)) {
    // A text may hold a name twice; none of them may outlive the removal.
    for (qsizetype i; (i = FValues.IndexOfName(AName)) >= 0;) FValues.Delete(i);
    return;
  }
  // Inserting at Count() appends, so AsStr lists the values in the order they were set.
  FValues.InsertPair(FValues.Count(), AName, AValue);
}

bool TDocMiscSettings::GetValueBool(const QString &AName) const {
  bool v = false;
  // Unreadable text gives false here instead of raising, unlike the integer, float and color
  // getters.
  return TDocValueText::TryStrToBool(GetValueStr(AName), v) && v;
}

qint32 TDocMiscSettings::GetValueInt(const QString &AName) const { return TDocValueText::StrToInt(GetValueStr(AName)); }

float TDocMiscSettings::GetValueFloat(const QString &AName) const {
  return TDocValueText::StrToFloat(GetValueStr(AName));
}

TAlphaColor TDocMiscSettings::GetValueColor(const QString &AName) const {
  return TnStr::StrToAlphaColor(GetValueStr(AName), 0);
}

void TDocMiscSettings::SetValueBool(const QString &AName, bool AValue) { SetValueStr(AName, TnStr::BoolToStr(AValue)); }

void TDocMiscSettings::SetValueInt(const QString &AName, qint32 AValue) {
  SetValueStr(AName, TDocValueText::IntToStr(AValue));
}

void TDocMiscSettings::SetValueFloat(const QString &AName, float AValue) {
  SetValueStr(AName, TnStr::FloatToStrEn(AValue, 10));
}

void TDocMiscSettings::SetValueColor(const QString &AName, TAlphaColor AValue) {
  SetValueStr(AName, TnStr::AlphaColorToStr(AValue));
}

bool TDocMiscSettings::NameExists(const QString &AName) const { return FValues.IndexOfName(AName) >= 0; }

QString TDocMiscSettings::AsStr() const { return FValues.CommaText(); }

// The stored values are replaced wholesale and FDefaults is untouched. Nothing compares the read
// values against the defaults.
void TDocMiscSettings::SetAsStr(const QString &AText) { FValues.SetCommaText(AText); }
