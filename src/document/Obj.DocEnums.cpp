// Member names of the document enumerations and the set texts.

#include "Obj.DocEnums.h"

#include "Obj.DocEntries.h"

#include <span>
#include <type_traits>

using DocEntries::Shown;

namespace {

// ---------------------------------------------------------------- enum names

constexpr const char *kItemKindNames[] = {"Undefined", "Page", "Rectangle", "Ellipse", "Text", "Image", "Code"};
// Each table holds the name of E(i) at index i, so the order must follow the enumeration; stored
// texts depend on these spellings.
constexpr const char *kSideNames[] = {"Top", "Left", "Bottom", "Right"};
constexpr const char *kTextAlignNames[] = {"Center", "Leading", "Trailing"};
constexpr const char *kCaseChangeNames[] = {"None", "Upper", "Lower", "Proper"};
constexpr const char *kFontStyleNames[] = {"Bold", "Italic", "Underline", "StrikeOut"};
constexpr const char *kCodeKindNames[] = {"QRCode", "Barcode128"};
constexpr const char *kPaintModeNames[] = {"Stretch", "Inside", "Outside", "Scaled"};
constexpr const char *kCropModeNames[] = {"None", "Image", "Area"};
constexpr const char *kAutoRotateNames[] = {"None", "Left", "Right"};
constexpr const char *kHorzRectAlignNames[] = {"Center", "Left", "Right"};
constexpr const char *kVertRectAlignNames[] = {"Center", "Top", "Bottom"};
constexpr const char *kUnitsNames[] = {"Pixel", "Inch", "CM", "MM"};
constexpr const char *kBrushKindNames[] = {"None", "Solid", "Gradient", "Bitmap", "Resource"};
constexpr const char *kGradientStyleNames[] = {"Linear", "Radial"};
constexpr const char *kDashNames[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Custom"};
constexpr const char *kCapNames[] = {"Flat", "Round"};
constexpr const char *kCornerTypeNames[] = {"Round", "Bevel", "InnerRound", "InnerLine"};
constexpr const char *kCornerNames[] = {"TopLeft", "TopRight", "BottomLeft", "BottomRight"};

// True when the table has exactly one name per member up to ALast, i.e. ALast's value plus one
// equals N; with TDocSide::Right (3) that needs 4 names. The asserts below fail the build when an
// enumeration and its table differ in length.
template <class E, std::size_t N>
constexpr bool Covers(const char *const (&)[N], E ALast) {
  return std::size_t(ALast) + 1 == N;
}
static_assert(Covers(kItemKindNames, TDocItemKind::Code));
static_assert(Covers(kSideNames, TDocSide::Right));
static_assert(Covers(kTextAlignNames, TDocTextAlign::Trailing));
static_assert(Covers(kCaseChangeNames, TDocTextCaseChange::Proper));
static_assert(Covers(kFontStyleNames, TDocFontStyle::StrikeOut));
static_assert(Covers(kCodeKindNames, TDocCodeKind::Barcode128));
static_assert(Covers(kPaintModeNames, TDocImagePaintMode::Scaled));
static_assert(Covers(kCropModeNames, TDocImageCropMode::Area));
static_assert(Covers(kAutoRotateNames, TDocImageAutoRotateMode::Right));
static_assert(Covers(kHorzRectAlignNames, TDocHorzRectAlign::Right));
static_assert(Covers(kVertRectAlignNames, TDocVertRectAlign::Bottom));
static_assert(Covers(kUnitsNames, TnUnits::MM));
static_assert(Covers(kBrushKindNames, TDocBrushKind::Resource));
static_assert(Covers(kGradientStyleNames, TDocGradientStyle::Radial));
static_assert(Covers(kDashNames, TDocStrokeDash::Custom));
static_assert(Covers(kCapNames, TDocStrokeCap::Round));
static_assert(Covers(kCornerTypeNames, TDocCornerType::InnerLine));
static_assert(Covers(kCornerNames, TDocCorner::BottomRight));

// Picks the table for E at compile time; an enumeration with no branch reaches the dependent
// static_assert, which fires only when that branch is instantiated.
template <class E>
std::span<const char *const> NamesOf() {
  if constexpr (std::is_same_v<E, TDocItemKind>)
    return kItemKindNames;
  else if constexpr (std::is_same_v<E, TDocSide>)
    return kSideNames;
  else if constexpr (std::is_same_v<E, TDocTextAlign>)
    return kTextAlignNames;
  else if constexpr (std::is_same_v<E, TDocTextCaseChange>)
    return kCaseChangeNames;
  else if constexpr (std::is_same_v<E, TDocFontStyle>)
    return kFontStyleNames;
  else if constexpr (std::is_same_v<E, TDocCodeKind>)
    return kCodeKindNames;
  else if constexpr (std::is_same_v<E, TDocImagePaintMode>)
    return kPaintModeNames;
  else if constexpr (std::is_same_v<E, TDocImageCropMode>)
    return kCropModeNames;
  else if constexpr (std::is_same_v<E, TDocImageAutoRotateMode>)
    return kAutoRotateNames;
  else if constexpr (std::is_same_v<E, TDocHorzRectAlign>)
    return kHorzRectAlignNames;
  else if constexpr (std::is_same_v<E, TDocVertRectAlign>)
    return kVertRectAlignNames;
  else if constexpr (std::is_same_v<E, TnUnits>)
    return kUnitsNames;
  else if constexpr (std::is_same_v<E, TDocBrushKind>)
    return kBrushKindNames;
  else if constexpr (std::is_same_v<E, TDocGradientStyle>)
    return kGradientStyleNames;
  else if constexpr (std::is_same_v<E, TDocStrokeDash>)
    return kDashNames;
  else if constexpr (std::is_same_v<E, TDocStrokeCap>)
    return kCapNames;
  else if constexpr (std::is_same_v<E, TDocCornerType>)
    return kCornerTypeNames;
  else if constexpr (std::is_same_v<E, TDocCorner>)
    return kCornerNames;
  else
    static_assert(sizeof(E) == 0, "no member names for this enumeration");
}

} // namespace

// ---------------------------------------------------------------- enumerations

template <class E>
QString EnumToName(E AValue) {
  const auto names = NamesOf<E>();
  const auto i = std::size_t(AValue);
  // A value outside the table, such as one cast from an out-of-range integer, gives empty text
  // instead of indexing the table.
  return i < names.size() ? QString::fromLatin1(names[i]) : QString();
}

template <class E>
bool EnumFromName(const QString &AName, E &AValue) {
  const auto names = NamesOf<E>();
  // Linear search in member order, where the first case-insensitive match wins; AValue is left
  // untouched when nothing matches, so a caller such as GetEnum can preset a fallback.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (AName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
      AValue = E(i);
      return true;
    }
  }
  return false;
}

template <class E>
QString EnumSetToStr(TnEnumSet<E> ASet) {
  const auto names = NamesOf<E>();
  QString r;
  // Writes members in numeric order whatever order they were added in, so {Italic, Bold} gives
  // "Bold,Italic"; an empty set gives empty text.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!ASet.Contains(E(i))) continue;
    if (!r.isEmpty()) r += u',';
    r += QLatin1String(names[i]);
  }
  return r;
}

template <class E>
TnEnumSet<E> StrToEnumSet(const QString &AText) {
  // Outer blanks are trimmed and one pair of enclosing brackets is dropped, so "[Top, Left]" and
  // "Top Left" read alike.
  QStringView s = QStringView(AText).trimmed();
  if (s.size() >= 2 && s.front() == u'[' && s.back() == u']') s = s.sliced(1, s.size() - 2);
  TnEnumSet<E> r;
  qsizetype i = 0;
  while (i < s.size()) {
    // Commas and blanks both separate names, and runs of them, including leading or trailing ones,
    // are skipped: "Top,,Left" holds two names, and empty text gives an empty set.
    if (s[i] == u',' || s[i].isSpace()) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < s.size() && s[i] != u',' && !s[i].isSpace()) ++i;
    const QString name = s.sliced(start, i - start).toString();
    E member{};
    // An unknown name aborts the whole read; the name and the text both pass through Shown to keep
    // the message short.
    if (!EnumFromName(name, member))
      throw EConvertError(QStringLiteral("'%1' is not a valid set element in '%2'").arg(Shown(name), Shown(AText)));
    // A name given twice just sets the same bit again.
    r.Include(member);
  }
  return r;
}

// Explicit instantiations of the four templates for each enumeration, because their bodies live
// only in this file. An enumeration used elsewhere with these functions needs a line here, and an
// enumeration with no NamesOf branch fails to compile.
#define ZELBO_DOC_ENUM(E)                                                                                              \
  template QString EnumToName<E>(E);                                                                                   \
  template bool EnumFromName<E>(const QString &, E &);                                                                 \
  template QString EnumSetToStr<E>(TnEnumSet<E>);                                                                      \
  template TnEnumSet<E> StrToEnumSet<E>(const QString &);
ZELBO_DOC_ENUM(TDocItemKind)
ZELBO_DOC_ENUM(TDocSide)
ZELBO_DOC_ENUM(TDocTextAlign)
ZELBO_DOC_ENUM(TDocTextCaseChange)
ZELBO_DOC_ENUM(TDocFontStyle)
ZELBO_DOC_ENUM(TDocCodeKind)
ZELBO_DOC_ENUM(TDocImagePaintMode)
ZELBO_DOC_ENUM(TDocImageCropMode)
ZELBO_DOC_ENUM(TDocImageAutoRotateMode)
ZELBO_DOC_ENUM(TDocHorzRectAlign)
ZELBO_DOC_ENUM(TDocVertRectAlign)
ZELBO_DOC_ENUM(TnUnits)
ZELBO_DOC_ENUM(TDocBrushKind)
ZELBO_DOC_ENUM(TDocGradientStyle)
ZELBO_DOC_ENUM(TDocStrokeDash)
ZELBO_DOC_ENUM(TDocStrokeCap)
ZELBO_DOC_ENUM(TDocCornerType)
ZELBO_DOC_ENUM(TDocCorner)
#undef ZELBO_DOC_ENUM
