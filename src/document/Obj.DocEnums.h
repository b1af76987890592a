#pragma once
// The enumerations of document items, the set type over them, and their member
// names as the item text stores them.

#include <QString>

#include <cstdint>
#include <initializer_list>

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
template <class E>
class TnEnumSet {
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
template <class E>
QString EnumToName(E AValue);
template <class E>
bool EnumFromName(const QString &AName, E &AValue);
// Set texts: member names in member order joined by "," (written); on reading,
// names separated by commas or blanks, optionally in "[...]", any case; an
// unknown name raises EConvertError.
template <class E>
QString EnumSetToStr(TnEnumSet<E> ASet);
template <class E>
TnEnumSet<E> StrToEnumSet(const QString &AText);
