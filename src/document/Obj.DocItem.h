#pragma once
// One item of a template document with its settings objects, and the one-line
// text form ("item text") that each of them writes and reads. The item text is
// the storage format of template files, undo snapshots, the clipboard and the
// per-job template changes, so every character of it matters.

#include "Obj.nGeometry.h"
#include "Obj.nStringList.h"
#include "ToolClass.nStr.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTextOption>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class TDocTree;

// ---------------------------------------------------------------- enumerations
// The order is the numeric order; the text forms store members by name.

enum class TDocItemKind { Undefined, Page, Rectangle, Ellipse, Text, Image, Code };
enum class TDocSide { Top, Left, Bottom, Right };
enum class TDocTextAlign { Center, Leading, Trailing };
enum class TDocTextCaseChange { None, Upper, Lower, Proper };
enum class TDocFontStyle { Bold, Italic, Underline, StrikeOut };
enum class TDocCodeKind { QRCode, Barcode128 };
enum class TDocImagePaintMode { Stretch, Inside, Outside, Scaled };
enum class TDocImageCropMode { None, Image, Area };
enum class TDocImageAutoRotateMode { None, Left, Right };
enum class TDocHorzRectAlign { Center, Left, Right };
enum class TDocVertRectAlign { Center, Top, Bottom };
enum class TnUnits { Pixel, Inch, CM, MM };
enum class TDocBrushKind { None, Solid, Gradient, Bitmap, Resource };
enum class TDocGradientStyle { Linear, Radial };
enum class TDocStrokeDash { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TDocStrokeCap { Flat, Round };
enum class TDocCornerType { Round, Bevel, InnerRound, InnerLine };
enum class TDocCorner { TopLeft, TopRight, BottomLeft, BottomRight };

// A set of members of a small enumeration.
template <class E> class TnEnumSet {
public:
  constexpr TnEnumSet() = default;
  constexpr TnEnumSet(std::initializer_list<E> AMembers) {
    for (E m : AMembers) Include(m);
  }
  constexpr void Include(E AMember) { FBits |= Bit(AMember); }
  constexpr void Exclude(E AMember) { FBits &= ~Bit(AMember); }
  constexpr bool Contains(E AMember) const { return (FBits & Bit(AMember)) != 0; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr std::uint32_t Bits() const { return FBits; }
  friend constexpr bool operator==(TnEnumSet, TnEnumSet) = default;

private:
  static constexpr std::uint32_t Bit(E AMember) { return std::uint32_t(1) << static_cast<int>(AMember); }
  std::uint32_t FBits = 0;
};

using TDocSides = TnEnumSet<TDocSide>;
using TDocFontStyles = TnEnumSet<TDocFontStyle>;
using TDocCorners = TnEnumSet<TDocCorner>;

// Member names and parsing of the enumerations above ("Page", "TopLeft", ...).
// FromName ignores case and returns false for an unknown or empty name.
template <class E> QString EnumToName(E AValue);
template <class E> bool EnumFromName(const QString &AName, E &AValue);
// Set texts: member names in member order joined by "," (written); on reading,
// names separated by commas or blanks, optionally in "[...]", any case; an
// unknown name raises EConvertError.
template <class E> QString EnumSetToStr(TnEnumSet<E> ASet);
template <class E> TnEnumSet<E> StrToEnumSet(const QString &AText);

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
  static qint32 StrToInt(const QString &AText);          // raises on empty/malformed
  static bool StrToBool(const QString &AText);           // raises on anything but True/False/number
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
  static int UnitsToPixels(float AValue, float ADpi, TnUnits AUnits);     // halves to even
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

// Effect settings: only values that differ from their defaults are stored.
class TDocMiscSettings {
public:
  TDocMiscSettings();

  QString GetValueStr(const QString &AName) const;
  void SetValueStr(const QString &AName, const QString &AValue);
  bool GetValueBool(const QString &AName) const;
  qint32 GetValueInt(const QString &AName) const;     // raises on malformed text
  float GetValueFloat(const QString &AName) const;    // raises on malformed text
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

// ---------------------------------------------------------------- the item

class TDocItem {
public:
  TDocItem();
  TDocItem(const TDocItem &) = delete;
  TDocItem &operator=(const TDocItem &) = delete;

  TDocTree *DocTree() const { return FDocTree; }
  // Gives ClientItems one slot per client of ADocTree.
  void SetDocTree(TDocTree *ADocTree);

  bool IsSelected() const { return FIsSelected; }
  void SetIsSelected(bool AValue); // ignored on the page

  TRectF BoundsRect() const { return {PosX, PosY, PosX + SizeX, PosY + SizeY}; }
  void SetBoundsRect(const TRectF &ARect);

  qint32 ID = 0;
  qint32 ParentID = 0;
  TDocItemKind Kind = TDocItemKind::Undefined;
  QString Caption;
  QString Hash;
  float DPI = 0;
  TnUnits Units = TnUnits::Pixel;
  qint32 EditLevel = 0;
  bool IsVisible = false;
  bool IsLocked = false;
  bool IsExpanded = false; // tree panel state, not stored
  float PosX = 0, PosY = 0, SizeX = 0, SizeY = 0;
  float RotationAngle = 0;
  float Opacity = 0;
  TDocBrush Fill{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocStrokeBrush Stroke{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocItemCorners Corners;
  TDocSides Sides{TDocSide::Top, TDocSide::Left, TDocSide::Bottom, TDocSide::Right};
  QString Text;
  TDocTextSettings TextSettings;
  TDocCodeKind CodeKind = TDocCodeKind::QRCode;
  QString ImageStreamFilename;
  QByteArray ImageStream;
  QString Filename;
  TDocImageSettings ImageSettings;
  TDocMiscSettings MiscSettings;
  // One slot per client of the document, indexed by the client's position;
  // the clients own what the slots point to.
  std::vector<void *> ClientItems;

  // The item text. SetAsStr raises EConvertError on the malformed values that
  // are required; fields read before the error keep their new values.
  QString AsStr() const;
  void SetAsStr(const QString &AText);

private:
  TDocTree *FDocTree = nullptr;
  bool FIsSelected = false;
};
