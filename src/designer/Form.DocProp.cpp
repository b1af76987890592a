/*
 * Builds and runs the property panel for the layers of a document tree from one table of rows,
 * each naming a control, where it sits and a binding that reads a value from a TDocItem and writes
 * it back. The constructor fills FRows through the Add...Rows methods and only then builds the
 * widgets, so every row's Control, Line and Form are set before any value is shown. ToGUI copies
 * the focused layer's values into the controls under FToGUIActive; a control's change signal
 * reaches FromGUI, which writes that one value into every selected layer and then calls
 * OnPropChanged. SetItem picks the tabs shown for the layer's kind, and UpdateGUI reapplies each
 * row's shown and enabled predicates after either direction.
 */
#include "Form.DocProp.h"

#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nPlaceHolderDialog.h"
#include "ToolObj.nWidgetKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

// The parts of the panel a row can sit in: the top block, the tabs, and the
// insides of the effect groups.
enum class TPropSection {
  Common,
  ImageFile,
  ImageMode,
  Text,
  Code,
  Fill,
  Stroke,
  Corners,
  Effects,
  // These three are no tab of their own: BuildForm never builds them directly, NewExpander builds
  // each inside the group box of the effect row whose Content names it.
  Shadow,
  Monochrome,
  Reflection
};

// What a row reads from an item and writes into it, in the control's terms:
// a number for a spin box, the entry index for a box of entries (-1: none),
// a colour, the ticked entries as bits, a check, a text.
struct TPropBinding {
  // Either may be empty: ToGUI skips a row without Read and FromGUI ignores a row without Write,
  // which is how notes, buttons, the drop area and the error line stay unbound.
  std::function<QVariant(const TDocItem &)> Read;
  std::function<void(TDocItem &, const QVariant &)> Write;
};

// One entry of the panel's table. The fields up to Click describe the row and are set by the row
// makers; Control, Line and Form stay null until BuildLine and BuildSection run inside BuildForm,
// and the lookups by name or by control rely on them afterwards.
struct TPropRow {
  enum class TKind {
    Spin,
    Combo,
    SizeText,
    FontName,
    Color,
    Picker,
    Check,
    Toggle,
    Expander,
    Line,
    Memo, // bound to the item
    Button,
    DropArea,
    Note,
    // NewOther stores the control of this kind in FLabelFontSizeError, so the panel keeps a single
    // one; AddTextRows adds it right after the font line.
    ErrorLine // the panel's own
  };
  TPropSection Section = TPropSection::Common;
  TKind Kind = TKind::Note;
  const char *Name = nullptr; // object name, found by tests and scripts
  QString Caption;            // accessible name; the text of checks, buttons and notes
  QStringList Entries;        // of boxes and pickers; a toggle's face
  // Used only by spin rows, through NewSpinBox; other kinds leave them at their defaults.
  double Min = 0, Max = 0, Step = 1;
  int Decimals = 0;
  TPropBinding Bind;
  // Where it sits: a row starts a line of its section's form, labelled or
  // spanning the form, unless it joins the line of the row before.
  QString LineLabel;
  // A row with Joins joins the line of the row before it only when that row is in the same
  // section; the first row of a section always starts a new line.
  bool Joins = false;
  QString Short; // its own label inside a shared line
  // BuildLine adds a trailing stretch when no row of a shared line has a positive stretch, so
  // zero-stretch controls such as the bold and italic toggles keep to the left.
  int Stretch = 0;
  // The object name of the wrapper widget of a shared line; it is used only when BuildLine makes
  // such a wrapper.
  const char *LineName = nullptr;
  std::function<bool()> Shown;                               // the line shows only while true
  std::function<bool()> Enabled;                             // the control takes input only while true
  enum class TUnit { None, Page, Pixel } Unit = TUnit::None; // the suffix of a length
  std::function<void(QWidget *)> Dress;                      // a last touch after it is made
  TPropSection Content = TPropSection::Common;               // inside an expander
  std::function<void()> Click;                               // a button's action
  QWidget *Control = nullptr;
  // The widget handed to the form: the control itself for a lone row, otherwise the wrapper shared
  // by every row of the line, which is what setRowVisible hides.
  QWidget *Line = nullptr;
  QFormLayout *Form = nullptr; // that holds the line
};

namespace {

// A dynamic property on colour buttons holding the colour as a uint; ButtonColor reads it back and
// SetButtonColor compares against it to skip redrawing an unchanged swatch.
const char *const kColorProperty = "alphaColor";

// Page-unit boxes and the others: ranges as the panel shows them.
constexpr double kMaxPos = 99999;
// A shadow further than this is no longer the item's; the blur radius is ten
// times the softness and the effect clamps it at 1000 pixels.
constexpr double kMaxShadowDistance = 500;
// The softness box therefore tops at 100, a blur radius of 1000 pixels by the rule above.
constexpr double kMaxShadowSoftness = 100;
// The panel is narrow: boxes may shrink below the width of their longest
// value or entry, down to this, and grow again with the panel.
constexpr int kMinSpinWidth = 56;
// Counts of characters passed to setMinimumContentsLength: two for ordinary boxes, six for the
// font name box.
constexpr int kMinEntryChars = 2;
constexpr int kMinFontNameChars = 6;

// Any unit outside inch, centimetre and millimetre, Pixel included, shows " px"; ShowUnits uses it
// for page lengths and, with Pixel, for the pixel-only boxes.
QString UnitSuffix(TnUnits AUnits) {
  switch (AUnits) {
  case TnUnits::Inch: return QStringLiteral(" in");
  case TnUnits::CM: return QStringLiteral(" cm");
  case TnUnits::MM: return QStringLiteral(" mm");
  default: return QStringLiteral(" px");
  }
}

QString ColorText(TAlphaColor AColor) { return TnStr::AlphaColorToStr(AColor); }

// The shortest text that reads back as the same float, "." as separator.
QString ShortestFloatText(float AValue) {
  char buf[64];
  // std::to_chars on a float with no format gives the shortest text that parses back to the same
  // value and ignores the locale, so 12.5f gives "12.5" and 10.0f gives "10".
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

// The item keeps CR LF line breaks while the memo works with LF; ShowValue compares in memo form,
// so a round trip of unchanged text does not reset the memo.
QString JoinLines(const QPlainTextEdit *AMemo) { return AMemo->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

QString LinesForMemo(const QString &AText) {
  QString s = AText;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // CR LF pairs are folded first, so "a\r\nb" becomes "a\nb" and not two breaks; a lone CR left
  // over also becomes a break.
  s.replace(u'\r', u'\n');
  return s;
}

// Effect settings read for display: a malformed stored value shows the default.
float MiscFloat(const TDocMiscSettings &AMisc, const QString &AName) {
  // Only a conversion error falls back: the stored default for AName is parsed in the English
  // format and, if that also fails, 0 is shown. Any other exception passes through.
  try {
    return AMisc.GetValueFloat(AName);
  } catch (const EConvertError &) {
    return TnStr::StrToFloatEnDef(AMisc.DefaultValues().GetValue(AName), 0);
  }
}

// Takes dropped files: always accepted as a link, handed on when dropped.
class TDropArea final : public QWidget {
public:
  // The minimum height keeps room for the dashed frame and the prompt painted inside it.
  explicit TDropArea(QWidget *AParent) : QWidget(AParent) {
    setAcceptDrops(true);
    setMinimumHeight(80);
  }
  // Called with the local file paths of a drop, possibly none when the drop carried only other
  // URLs; TFormDocProp hands them to DropFiles.
  std::function<void(const QStringList &)> OnDropFiles;

protected:
  void dragEnterEvent(QDragEnterEvent *AEvent) override {
    // A link action tells the source the file stays where it is; every drag is accepted, whatever
    // it carries, and the paths are filtered only on drop.
    AEvent->setDropAction(Qt::LinkAction);
    AEvent->accept();
  }
  void dragMoveEvent(QDragMoveEvent *AEvent) override {
    AEvent->setDropAction(Qt::LinkAction);
    AEvent->accept();
  }
  void dropEvent(QDropEvent *AEvent) override {
    QStringList paths;
    if (const QMimeData *mime = AEvent->mimeData())
      for (const QUrl &url : mime->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    AEvent->setDropAction(Qt::LinkAction);
    AEvent->accept();
    if (OnDropFiles) OnDropFiles(paths);
  }
  // The prompt is the widget's accessible name, which NewControl sets from the row's caption, so
  // the caption is also the visible text.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2, Qt::DashLine));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    p.setPen(palette().color(QPalette::WindowText));
    // The text takes the palette's window text colour, so it follows light and dark styles, while
    // the frame keeps a fixed grey.
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, accessibleName());
  }
};

// Labels beside their fields, never above: the fields shrink instead.
QFormLayout *NewForm(QWidget *AParent) {
  auto *form = new QFormLayout(AParent); // owned by AParent, or by the layout it is added to
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Without DontWrapRows a narrow panel would put labels above their fields.
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  return form;
}

// A line of two or more controls: each after its own short label, if any.
void AddToLine(QHBoxLayout *ALine, QWidget *AControl, const QString &AShort, int AStretch) {
  if (!AShort.isEmpty()) {
    // The buddy lets a mnemonic in the short label move focus to the control.
    auto *label = new QLabel(AShort, ALine->parentWidget()); // owned by the line
    label->setBuddy(AControl);
    ALine->addWidget(label);
  }
  ALine->addWidget(AControl, AStretch);
}

QDoubleSpinBox *NewSpinBox(const TPropRow &ARow, QWidget *AParent) {
  auto *spin = new QDoubleSpinBox(AParent); // owned by AParent
  spin->setDecimals(ARow.Decimals);
  spin->setRange(ARow.Min, ARow.Max);
  spin->setSingleStep(ARow.Step);
  // With tracking on, valueChanged fires for each keystroke, so FromGUI writes every selected
  // layer while a number is being typed.
  spin->setKeyboardTracking(true); // every keystroke applies
  spin->setMinimumWidth(kMinSpinWidth);
  return spin;
}

// The installed families, each once: a family that several foundries supply
// is listed by the database as "Family [Foundry]" for each of them.
QStringList FontFamilies() {
  QStringList r;
  // QFontDatabase lists families sorted, so the names of one family across foundries end up
  // adjacent after the suffix is cut.
  for (QString family : QFontDatabase::families()) {
    // A name such as "Arial [Monotype]" becomes "Arial"; the bracket must start after the first
    // character and the name must end in "]", otherwise it is kept whole.
    if (const qsizetype bracket = family.indexOf(QLatin1String(" [")); bracket > 0 && family.endsWith(u']'))
      family.truncate(bracket);
    // The adjacent check drops the common repeats cheaply; removeDuplicates below catches any that
    // are not adjacent.
    if (r.isEmpty() || r.constLast() != family) r.append(family);
  }
  r.removeDuplicates();
  return r;
}

// Each family shown in its own face.
void AddFontFamilies(QComboBox *ACombo) {
  const QStringList families = FontFamilies();
  ACombo->addItems(families);
  // The FontRole data makes the list draw each entry in its own family.
  for (int i = 0; i < families.size(); ++i) ACombo->setItemData(i, QFont(families[i]), Qt::FontRole);
}

// Entries to choose from; a font size may also be typed, font names are the installed families.
QComboBox *NewComboBox(const TPropRow &ARow, QWidget *AParent) {
  auto *combo = new QComboBox(AParent); // owned by AParent
  if (ARow.Kind == TPropRow::TKind::FontName)
    AddFontFamilies(combo);
  else
    combo->addItems(ARow.Entries);
  // This policy with the small minimum length lets the box shrink below its longest entry in the
  // narrow panel and grow with it.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(kMinEntryChars);
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (ARow.Kind == TPropRow::TKind::SizeText) {
    combo->setEditable(true);
    // NoInsert keeps typed sizes out of the list; ControlValue parses whatever text is shown
    // instead.
    combo->setInsertPolicy(QComboBox::NoInsert);
  } else if (ARow.Kind == TPropRow::TKind::FontName) {
    combo->setMaxVisibleItems(16);
    combo->setMinimumContentsLength(kMinFontNameChars);
  }
  return combo;
}

// A list of entries with a tick box each, as high as its entries.
QListWidget *NewPickerList(const TPropRow &ARow, QWidget *AParent) {
  auto *list = new QListWidget(AParent); // owned by AParent
  for (const QString &entry : ARow.Entries) {
    auto *item = new QListWidgetItem(entry, list); // owned by the list
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // The height fits every entry without scrolling, assuming each row is as tall as the first: four
  // entries of 20 pixels with a 1-pixel frame give 80 + 2 + 4 = 86.
  list->setFixedHeight(list->sizeHintForRow(0) * int(ARow.Entries.size()) + 2 * list->frameWidth() + 4);
  return list;
}

// ---------------------------------------------------------------- bindings

// Values as the controls hold them: numbers as double, enumerations as their
// entry index, sets of members as bits.
template <class T>
struct TSetOf : std::false_type {};
template <class E>
struct TSetOf<TnEnumSet<E>> : std::true_type {
  using Member = E;
};

template <class T>
QVariant ToValue(const T &AValue) {
  // An enumeration is stored as its ordinal, which ShowValue uses as the entry index: a box's
  // entries must follow the enumeration's order.
  if constexpr (std::is_enum_v<T>)
    return int(AValue);
  else if constexpr (std::is_floating_point_v<T>)
    return double(AValue);
  else if constexpr (TSetOf<T>::value)
    return uint(AValue.Bits());
  else
    return QVariant::fromValue(AValue);
}

template <class T>
T FromValue(const QVariant &AValue) {
  if constexpr (std::is_enum_v<T>)
    return T(AValue.toInt());
  else if constexpr (std::is_floating_point_v<T>)
    return T(AValue.toDouble());
  else if constexpr (TSetOf<T>::value) {
    T set;
    const uint bits = AValue.toUInt();
    // Bit i includes member i, matching ControlValue of a picker where bit i is the ticked entry
    // i: bits 5 give members 0 and 2. Only the low 32 bits are looked at.
    for (int i = 0; i < 32; ++i)
      if (bits & (1u << i)) set.Include(typename TSetOf<T>::Member(i));
    return set;
  } else
    return AValue.value<T>();
}

// Through a getter and a setter of the item.
template <class FGet, class FSet>
TPropBinding Access(FGet AGet, FSet ASet) {
  using T = std::remove_cvref_t<decltype(AGet(std::declval<const TDocItem &>()))>;
  return {[AGet](const TDocItem &AItem) { return ToValue(AGet(AItem)); },
          [ASet](TDocItem &AItem, const QVariant &AValue) { ASet(AItem, FromValue<T>(AValue)); }};
}

// Straight onto a field; AField is `[](auto &I) -> auto & { return I.X; }`.
template <class FField>
TPropBinding Field(FField AField) {
  // AField must accept both a const and a mutable item, hence the auto& parameter the callers
  // write; the getter copies the field's value and the setter assigns to it.
  return Access([AField](const TDocItem &AItem) { return AField(AItem); },
                [AField](TDocItem &AItem, auto AValue) { AField(AItem) = AValue; });
}

// An enumeration whose member ANone has no entry: the box shows none.
template <class FField, class E>
TPropBinding FieldOr(FField AField, E ANone) {
  TPropBinding bind = Field(AField);
  // Only reading changes: ANone shows as index -1, which leaves the box with no entry, e.g. a crop
  // mode of Area shows blank. Writing keeps Field's mapping of index to ordinal.
  bind.Read = [AField, ANone](const TDocItem &AItem) {
    return AField(AItem) == ANone ? QVariant(-1) : QVariant(int(AField(AItem)));
  };
  return bind;
}

// A fraction shown in percent.
template <class FField>
TPropBinding Percent(FField AField) {
  // Reading rounds to a whole percent: 0.347 shows 35; writing divides back, so 35 stores 0.35f.
  return {[AField](const TDocItem &AItem) { return QVariant(std::round(double(AField(AItem)) * 100)); },
          [AField](TDocItem &AItem, const QVariant &AValue) { AField(AItem) = float(AValue.toDouble() / 100.0); }};
}

// Page pixels shown in the page's units.
template <class FField>
TPropBinding InPageUnits(const TFormDocProp &AForm, FField AField) {
  // The form is captured by reference and the units looked up on each call, so a page whose units
  // or DPI changed shows in its new units at the next ToGUI.
  return {[&AForm, AField](const TDocItem &AItem) { return QVariant(double(AForm.PixelsToShown(AField(AItem)))); },
          [&AForm, AField](TDocItem &AItem, const QVariant &AValue) {
            AField(AItem) = AForm.ShownToPixels(AValue.toDouble());
          }};
}

// Effect settings; AFactor scales a fraction for display.
TPropBinding MiscNumber(const char *AName, double AFactor = 1) {
  const QString name = QLatin1String(AName);
  return {[name, AFactor](const TDocItem &AItem) {
            const double value = MiscFloat(AItem.MiscSettings, name);
            // With a factor of 1 the value shows unrounded; otherwise it is rounded after scaling,
            // so an opacity of 0.35 with factor 100 shows 35 and writes back as 0.35.
            return QVariant(AFactor == 1 ? value : std::round(value * AFactor));
          },
          [name, AFactor](TDocItem &AItem, const QVariant &AValue) {
            AItem.MiscSettings.SetValueFloat(name, float(AValue.toDouble() / AFactor));
          }};
}

TPropBinding MiscWhole(const char *AName) {
  TPropBinding bind = MiscNumber(AName);
  // The value is still read as a float but stored as a whole number rounded half away from zero:
  // 12.6 stores 13.
  bind.Write = [name = QString(QLatin1String(AName))](TDocItem &AItem, const QVariant &AValue) {
    AItem.MiscSettings.SetValueInt(name, qint32(std::lround(AValue.toDouble())));
  };
  return bind;
}

TPropBinding MiscBool(const char *AName) {
  const QString name = QLatin1String(AName);
  return {[name](const TDocItem &AItem) { return QVariant(AItem.MiscSettings.GetValueBool(name)); },
          [name](TDocItem &AItem, const QVariant &AValue) { AItem.MiscSettings.SetValueBool(name, AValue.toBool()); }};
}

TPropBinding MiscColor(const char *AName) {
  const QString name = QLatin1String(AName);
  return {[name](const TDocItem &AItem) { return QVariant(uint(AItem.MiscSettings.GetValueColor(name))); },
          [name](TDocItem &AItem, const QVariant &AValue) {
            AItem.MiscSettings.SetValueColor(name, TAlphaColor(AValue.toUInt()));
          }};
}

TPropBinding FontStyle(TDocFontStyle AStyle) {
  // Each style gets its own toggle: Read is true while the style set contains AStyle, and Write
  // includes or excludes only that member, leaving the others alone.
  return {[AStyle](const TDocItem &AItem) { return QVariant(AItem.TextSettings.Style.Contains(AStyle)); },
          [AStyle](TDocItem &AItem, const QVariant &AValue) {
            if (AValue.toBool())
              AItem.TextSettings.Style.Include(AStyle);
            else
              AItem.TextSettings.Style.Exclude(AStyle);
          }};
}

const TDocBrush &BrushOf(const TDocItem &AItem, bool AStroke) {
  // The stroke converts to its TDocBrush part, so fill and stroke rows share one set of brush
  // bindings and differ only in AStroke.
  return AStroke ? static_cast<const TDocBrush &>(AItem.Stroke) : AItem.Fill;
}
TDocBrush &BrushOf(TDocItem &AItem, bool AStroke) {
  return AStroke ? static_cast<TDocBrush &>(AItem.Stroke) : AItem.Fill;
}

// The entries of the brush type box: none, solid, linear, radial.
int BrushTypeIndex(const TDocBrush &ABrush) {
  // Any kind other than None and Gradient shows as Solid; a gradient is Radial or else shown as
  // Linear.
  switch (ABrush.Kind) {
  case TDocBrushKind::None: return 0;
  case TDocBrushKind::Gradient: return ABrush.Gradient.Style == TDocGradientStyle::Radial ? 3 : 2;
  default: return 1;
  }
}

// Both colours come from what the colour buttons show, so switching the type keeps them: choosing
// entry 2 while the buttons show A and B sets Color and stop 0 to A and stop 1 to B.
void SetBrushType(TDocBrush &ABrush, int AIndex, TAlphaColor AColor1, TAlphaColor AColor2) {
  switch (AIndex) {
  case 0: ABrush.Kind = TDocBrushKind::None; break;
  case 1: ABrush.Kind = TDocBrushKind::Solid; break;
  case 2:
  case 3:
    ABrush.Kind = TDocBrushKind::Gradient;
    ABrush.Gradient.Style = AIndex == 3 ? TDocGradientStyle::Radial : TDocGradientStyle::Linear;
    break;
  // Any other index, such as the -1 of a cleared box, changes neither the kind nor the colours.
  default: return;
  }
  ABrush.Color = AColor1;
  ABrush.Gradient.Stops[0].Color = AColor1;
  ABrush.Gradient.Stops[1].Color = AColor2;
}

// ---------------------------------------------------------------- row makers

using K = TPropRow::TKind;

// Labelled kinds get their caption as the line's label, the others a line spanning the form;
// either way the caption is also the control's accessible name.
TPropRow Row(K AKind, const char *AName, const QString &ACaption, TPropBinding ABind = {}) {
  TPropRow row;
  row.Kind = AKind;
  row.Name = AName;
  row.Caption = ACaption;
  row.Bind = std::move(ABind);
  // Boxes sit beside their caption; texts, checks, buttons and groups span the form.
  const bool labelled =
      AKind == K::Spin || AKind == K::Combo || AKind == K::Color || AKind == K::Picker || AKind == K::Line;
  if (labelled) row.LineLabel = ACaption;
  return row;
}

TPropRow Spin(const char *AName, const QString &ACaption, double AMin, double AMax, int ADecimals, double AStep,
              TPropBinding ABind) {
  TPropRow row = Row(K::Spin, AName, ACaption, std::move(ABind));
  row.Min = AMin;
  row.Max = AMax;
  row.Decimals = ADecimals;
  row.Step = AStep;
  return row;
}

TPropRow Combo(const char *AName, const QString &ACaption, const QStringList &AEntries, TPropBinding ABind) {
  TPropRow row = Row(K::Combo, AName, ACaption, std::move(ABind));
  row.Entries = AEntries;
  return row;
}

TPropRow Picker(const char *AName, const QString &ACaption, const QStringList &AEntries, TPropBinding ABind) {
  // A picker takes entries like a box but becomes a list of tick boxes, whose value is the ticked
  // entries as bits.
  TPropRow row = Combo(AName, ACaption, AEntries, std::move(ABind));
  row.Kind = K::Picker;
  return row;
}

TPropRow Button(const char *AName, const QString &ACaption, std::function<void()> AClick) {
  TPropRow row = Row(K::Button, AName, ACaption);
  row.Click = std::move(AClick);
  return row;
}

TPropRow Expander(const char *AName, const QString &ACaption, const char *ASetting, TPropSection AContent) {
  // The group box's check is bound to a boolean effect setting such as "ShadowEnabled", and its
  // content shows the section AContent.
  TPropRow row = Row(K::Expander, AName, ACaption, MiscBool(ASetting));
  row.Content = AContent;
  return row;
}

// The first row of a shared line: the line's label, its own short label.
TPropRow Starts(TPropRow ARow, const QString &ALineLabel, const QString &AShort, int AStretch = 1,
                const char *ALineName = nullptr) {
  ARow.LineLabel = ALineLabel;
  ARow.Short = AShort;
  ARow.Stretch = AStretch;
  ARow.LineName = ALineName;
  return ARow;
}

TPropRow Joins(TPropRow ARow, const QString &AShort, int AStretch = 1) {
  ARow.Joins = true;
  ARow.Short = AShort;
  ARow.Stretch = AStretch;
  return ARow;
}

TPropRow InUnit(TPropRow ARow, TPropRow::TUnit AUnit) {
  ARow.Unit = AUnit;
  return ARow;
}

TPropRow EnabledWhen(TPropRow ARow, std::function<bool()> AEnabled) {
  ARow.Enabled = std::move(AEnabled);
  return ARow;
}

TPropRow ShownWhen(TPropRow ARow, std::function<bool()> AShown) {
  ARow.Shown = std::move(AShown);
  return ARow;
}

TPropRow Dressed(TPropRow ARow, std::function<void(QWidget *)> ADress) {
  ARow.Dress = std::move(ADress);
  return ARow;
}

QStringList Entries(std::initializer_list<const char *> ATexts) {
  QStringList r;
  for (const char *t : ATexts) r << QLatin1String(t);
  return r;
}

} // namespace

// ---------------------------------------------------------------- construction

TFormDocProp::TFormDocProp(QWidget *AParent) : QWidget(AParent), FDlg(std::make_unique<TnDlg>()) {
  setObjectName(QStringLiteral("LayoutDocControlProp"));
  setAccessibleName(QStringLiteral("Properties"));
  AddPlacementRows();
  AddImageRows();
  AddTextRows();
  AddCodeRows();
  AddBrushRows(false);
  AddBrushRows(true);
  AddCornerRows();
  AddEffectRows();
  BuildForm();
  ShowUnits();
  UpdateEnabled();
  SetPropGroups({});
}

TFormDocProp::~TFormDocProp() {
  // The controls go with the widget, after the rows: what they signal while
  // being freed must reach neither the rows nor an item.
  FItem = nullptr;
  FDocTree = nullptr;
  // Without this, removing the tabs as the widget is freed would still call TabChanged on a form
  // whose members are gone.
  QObject::disconnect(FTabs, nullptr, this, nullptr);
  for (const TPropRow &row : FRows)
    if (row.Control) QObject::disconnect(row.Control, nullptr, this, nullptr);
}

void TFormDocProp::Init(const TnDlg &AStyleDlg, bool AIsDarkMode) {
  // Replaces the default dialog object made in the constructor, so colour, file and placeholder
  // dialogs take the caller's settings; FDark reaches the placeholder dialog.
  FDlg = TnDlg::CreateDlg(AStyleDlg);
  FDark = AIsDarkMode;
}

// ---------------------------------------------------------------- the table

void TFormDocProp::AddRows(TPropSection ASection, std::vector<TPropRow> ARows) {
  // Rows keep the order they are added in; that order is the order of lines within each section.
  for (TPropRow &row : ARows) {
    row.Section = ASection;
    FRows.push_back(std::move(row));
  }
}

void TFormDocProp::AddPlacementRows() {
  // Position and size are stored in page pixels and shown in the page's units with two decimals; X
  // and Y may go negative to kMaxPos the other way, W and H start at 0.
  auto length = [this](const char *AName, const QString &ACaption, double AMin, auto AField) {
    return InUnit(Spin(AName, ACaption, AMin, kMaxPos, 2, 1, InPageUnits(*this, AField)), TPropRow::TUnit::Page);
  };
  AddRows(TPropSection::Common,
          {Starts(length(
                      "SpinEditPositionX", QStringLiteral("X"), -kMaxPos, [](auto &I) -> auto & { return I.PosX; }),
                  {}, QStringLiteral("X")),
           Joins(length(
                     "SpinEditPositionY", QStringLiteral("Y"), -kMaxPos, [](auto &I) -> auto & { return I.PosY; }),
                 QStringLiteral("Y")),
           Starts(length(
                      "SpinEditWidth", QStringLiteral("W"), 0, [](auto &I) -> auto & { return I.SizeX; }),
                  {}, QStringLiteral("W")),
           Joins(length(
                     "SpinEditHeight", QStringLiteral("H"), 0, [](auto &I) -> auto & { return I.SizeY; }),
                 QStringLiteral("H")),
           Spin("SpinEditRotationAngle", QStringLiteral("Rotation"), -359, 359, 2, 0.25,
                Field([](auto &I) -> auto & { return I.RotationAngle; })),
           Spin("SpinEditOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1,
                Percent([](auto &I) -> auto & { return I.Opacity; }))});
}

void TFormDocProp::AddImageRows() {
  AddRows(
      TPropSection::ImageFile,
      {Row(K::Line, "EditImageFilename", QStringLiteral("Filename"),
           Field([](auto &I) -> auto & { return I.Filename; })),
       Button("ButtonImageInsertPlaceholder", QStringLiteral("Insert Placeholder..."),
              [this] { InsertPlaceholder(Control("EditImageFilename")); }),
       Button("ButtonImageFilenameBrowse", QStringLiteral("Browse for Image File..."), [this] { BrowseImageFile(); }),
       Row(K::DropArea, "LayoutImageDropArea", QStringLiteral("Drag and drop image file here"))});
  const QStringList h = Entries({"Center", "Left", "Right"}), v = Entries({"Center", "Top", "Bottom"});
  // The predicate reads the paint mode box, not the item, so after a change FromGUI's UpdateGUI
  // shows or hides the alignment, scale and offset lines at once.
  auto modeIs = [this](std::initializer_list<TDocImagePaintMode> AModes) {
    return [this, modes = std::vector(AModes)] {
      const int mode = ValueOf("ComboBoxImagePaintMode").toInt();
      return std::any_of(modes.begin(), modes.end(), [mode](TDocImagePaintMode m) { return int(m) == mode; });
    };
  };
  using M = TDocImagePaintMode;
  AddRows(TPropSection::ImageMode,
          {Combo("ComboBoxImagePaintMode", QStringLiteral("Paintmode"), Entries({"Stretch", "Fit", "Crop", "Scaled"}),
                 Field([](auto &I) -> auto & { return I.ImageSettings.PaintMode; })),
           ShownWhen(Starts(Combo("ComboBoxImageAlignH", QStringLiteral("Alignment H"), h,
                                  Field([](auto &I) -> auto & { return I.ImageSettings.AlignH; })),
                            QStringLiteral("Alignment"), QStringLiteral("H"), 1, "LayoutImageAlign"),
                     modeIs({M::Inside, M::Outside})),
           Joins(Combo("ComboBoxImageAlignV", QStringLiteral("Alignment V"), v,
                       Field([](auto &I) -> auto & { return I.ImageSettings.AlignV; })),
                 QStringLiteral("V")),
           ShownWhen(Spin("SpinBoxImageScale", QStringLiteral("Scale"), 1, 5, 2, 0.1,
                          Field([](auto &I) -> auto & { return I.ImageSettings.Scale; })),
                     modeIs({M::Scaled})),
           ShownWhen(Starts(Spin("SpinBoxImageDeltaX", QStringLiteral("Offset X"), -1, 1, 2, 0.1,
                                 Field([](auto &I) -> auto & { return I.ImageSettings.DeltaX; })),
                            QStringLiteral("Offset"), QStringLiteral("X"), 1, "LayoutImageOffset"),
                     modeIs({M::Scaled})),
           Joins(Spin("SpinBoxImageDeltaY", QStringLiteral("Offset Y"), -1, 1, 2, 0.1,
                      Field([](auto &I) -> auto & { return I.ImageSettings.DeltaY; })),
                 QStringLiteral("Y")),
           Combo("ComboBoxImageCropMode", QStringLiteral("Autocropping"), Entries({"None", "Image"}),
                 FieldOr(
                     [](auto &I) -> auto & { return I.ImageSettings.CropMode; }, TDocImageCropMode::Area)),
           Combo("ComboBoxImageAutoRotateMode", QStringLiteral("Autorotation"), Entries({"None", "Left", "Right"}),
                 Field([](auto &I) -> auto & { return I.ImageSettings.AutoRotateMode; }))});
}

void TFormDocProp::AddTextRows() {
  auto face = [](bool ABold) {
    return [ABold](QWidget *AButton) {
      QFont font = AButton->font();
      // The dress touch shows the toggle's letter in the style it sets: bold for B, italic for I.
      ABold ? font.setBold(true) : font.setItalic(true);
      AButton->setFont(font);
    };
  };
  TPropRow bold = Row(K::Toggle, "ButtonFontBold", QStringLiteral("Bold"), FontStyle(TDocFontStyle::Bold));
  bold.Entries = QStringList{QStringLiteral("B")};
  TPropRow italic = Row(K::Toggle, "ButtonFontItalic", QStringLiteral("Italic"), FontStyle(TDocFontStyle::Italic));
  italic.Entries = QStringList{QStringLiteral("I")};
  TPropRow size = Row(K::SizeText, "ComboEditFontSize", QStringLiteral("Font"),
                      Field([](auto &I) -> auto & { return I.TextSettings.Size; }));
  // Only suggestions: the box is editable and any number typed is parsed by ControlValue, with a
  // message in the error line when it is no number.
  size.Entries = Entries({"8",  "9",  "10", "11", "12", "14", "16",  "18",  "20",  "22", "24",
                          "26", "28", "36", "48", "72", "96", "128", "164", "192", "256"});
  const QStringList align = Entries({"Center", "Left", "Right"}), valign = Entries({"Center", "Top", "Bottom"});
  AddRows(TPropSection::Text,
          {Row(K::Memo, "MemoText", QStringLiteral("Text"), Field([](auto &I) -> auto & { return I.Text; })),
           Button("ButtonTextInsertPlaceholder", QStringLiteral("Insert Placeholder..."),
                  [this] { InsertPlaceholder(Control("MemoText")); }),
           Starts(size, QStringLiteral("Font"), {}, 2),
           Joins(Row(K::FontName, "FontNamePicker", QStringLiteral("Font name"),
                     Field([](auto &I) -> auto & { return I.TextSettings.Name; })),
                 {}, 5),
           Row(K::ErrorLine, "LabelFontSizeError", {}), Starts(Dressed(bold, face(true)), {}, {}, 0),
           Joins(Dressed(italic, face(false)), {}, 0),
           Starts(Combo("ComboBoxTextAlignH", QStringLiteral("Text Alignment H"), align,
                        Field([](auto &I) -> auto & { return I.TextSettings.HorzAlign; })),
                  QStringLiteral("Text Alignment"), QStringLiteral("H")),
           Joins(Combo("ComboBoxTextAlignV", QStringLiteral("Text Alignment V"), valign,
                       Field([](auto &I) -> auto & { return I.TextSettings.VertAlign; })),
                 QStringLiteral("V")),
           Combo("ComboBoxTextCaseChange", QStringLiteral("Case change"),
                 Entries({"None", "Uppercase", "Lowercase", "Capitalize"}),
                 Field([](auto &I) -> auto & { return I.TextSettings.CaseChange; })),
           Row(K::Check, "CheckBoxTextWordWrap", QStringLiteral("Wordwrap"),
               Field([](auto &I) -> auto & { return I.TextSettings.WordWrap; }))});
}

void TFormDocProp::AddCodeRows() {
  AddRows(TPropSection::Code,
          {Row(K::Memo, "MemoCodeText", QStringLiteral("Code text"), Field([](auto &I) -> auto & { return I.Text; })),
           Button("ButtonCodeInsertPlaceholder", QStringLiteral("Insert Placeholder..."),
                  [this] { InsertPlaceholder(Control("MemoCodeText")); }),
           Combo("ComboBoxCodeKind", QStringLiteral("Type"), Entries({"QR Code", "Barcode 128"}),
                 Field([](auto &I) -> auto & { return I.CodeKind; })),
           Row(K::Color, "ColorButtonCodeColor", QStringLiteral("Color"),
               Field([](auto &I) -> auto & { return I.Fill.Color; }))});
}

void TFormDocProp::AddBrushRows(bool AStroke) {
  const char *color1 = AStroke ? "ColorButtonStrokeColor1" : "ColorButtonFillColor1";
  const char *color2 = AStroke ? "ColorButtonStrokeColor2" : "ColorButtonFillColor2";
  // Writing the type reads the current colour buttons through ValueOf, so those rows must exist by
  // name; they are added in the same call.
  const TPropBinding type{
      [AStroke](const TDocItem &AItem) { return QVariant(BrushTypeIndex(BrushOf(AItem, AStroke))); },
      [this, AStroke, color1, color2](TDocItem &AItem, const QVariant &AValue) {
        SetBrushType(BrushOf(AItem, AStroke), AValue.toInt(), ValueOf(color1).toUInt(), ValueOf(color2).toUInt());
      }};
  // A gradient shows its first stop as the first colour, anything else its plain colour; writing
  // sets both, so the colour survives a later switch of type.
  const TPropBinding first{[AStroke](const TDocItem &AItem) {
                             const TDocBrush &b = BrushOf(AItem, AStroke);
                             return QVariant(
                                 uint(b.Kind == TDocBrushKind::Gradient ? b.Gradient.Stops[0].Color : b.Color));
                           },
                           [AStroke](TDocItem &AItem, const QVariant &AValue) {
                             TDocBrush &b = BrushOf(AItem, AStroke);
                             b.Color = TAlphaColor(AValue.toUInt());
                             b.Gradient.Stops[0].Color = b.Color;
                           }};
  const TPropBinding second{
      [AStroke](const TDocItem &AItem) { return QVariant(uint(BrushOf(AItem, AStroke).Gradient.Stops[1].Color)); },
      [AStroke](TDocItem &AItem, const QVariant &AValue) {
        BrushOf(AItem, AStroke).Gradient.Stops[1].Color = TAlphaColor(AValue.toUInt());
      }};
  // The angle is not stored as such: it is derived from the gradient's start and stop positions
  // and written back by recomputing them.
  const TPropBinding angle{
      [AStroke](const TDocItem &AItem) {
        return QVariant(double(TnFMXTools::AngleFromStartStopPosition(BrushOf(AItem, AStroke).Gradient)));
      },
      [AStroke](TDocItem &AItem, const QVariant &AValue) {
        TnFMXTools::AngleToStartStopPosition(float(AValue.toDouble()), BrushOf(AItem, AStroke).Gradient);
      }};
  const char *typeName = AStroke ? "ComboBoxStrokeFillType" : "ComboBoxFillType";
  // A second colour and an angle mean something to the gradient entries only.
  auto gradient = [this, typeName] { return ValueOf(typeName).toInt() >= 2; };
  AddRows(
      AStroke ? TPropSection::Stroke : TPropSection::Fill,
      {Combo(typeName, QStringLiteral("Fill"), Entries({"None", "Solid", "Gradient Linear", "Gradient Radial"}), type),
       Row(K::Color, color1, QStringLiteral("Color"), first),
       EnabledWhen(Row(K::Color, color2, QStringLiteral("Gradient Color"), second), gradient),
       EnabledWhen(Spin(AStroke ? "SpinEditStrokeGradientAngle" : "SpinEditFillGradientAngle",
                        QStringLiteral("Gradient Angle"), -359, 359, 0, 1, angle),
                   gradient)});
  // Thickness, dash and cap belong to the stroke only and are added after its brush rows, so they
  // show below them in the Stroke tab.
  if (!AStroke) return;
  AddRows(TPropSection::Stroke, {InUnit(Spin("SpinEditStrokeThickness", QStringLiteral("Thickness"), 0, kMaxPos, 0, 1,
                                             Field([](auto &I) -> auto & { return I.Stroke.Thickness; })),
                                        TPropRow::TUnit::Pixel),
                                 Combo("ComboBoxStrokeDash", QStringLiteral("Dash Type"),
                                       Entries({"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"}),
                                       FieldOr(
                                           [](auto &I) -> auto & { return I.Stroke.Dash; }, TDocStrokeDash::Custom)),
                                 Combo("ComboBoxStrokeCap", QStringLiteral("Dash Contour"), Entries({"Flat", "Round"}),
                                       Field([](auto &I) -> auto & { return I.Stroke.Cap; }))});
}

void TFormDocProp::AddCornerRows() {
  AddRows(TPropSection::Corners,
          {Combo("ComboBoxCornerType", QStringLiteral("Corner Type"),
                 Entries({"Round", "Bevel", "Inner Round", "Inner Line"}),
                 Access([](const TDocItem &I) { return I.Corners.Kind(); },
                        [](TDocItem &I, TDocCornerType AValue) { I.Corners.SetKind(AValue); })),
           Starts(InUnit(Spin("SpinEditCornerX", QStringLiteral("Corner Radius X"), 0, kMaxPos, 0, 1,
                              Access([](const TDocItem &I) { return I.Corners.RadiusX(); },
                                     [](TDocItem &I, float AValue) { I.Corners.SetRadiusX(AValue); })),
                         TPropRow::TUnit::Pixel),
                  QStringLiteral("Corner Radius"), QStringLiteral("X")),
           Joins(InUnit(Spin("SpinEditCornerY", QStringLiteral("Corner Radius Y"), 0, kMaxPos, 0, 1,
                             Access([](const TDocItem &I) { return I.Corners.RadiusY(); },
                                    [](TDocItem &I, float AValue) { I.Corners.SetRadiusY(AValue); })),
                        TPropRow::TUnit::Pixel),
                 QStringLiteral("Y")),
           Picker("CheckGroupPickerCorners", QStringLiteral("Corners"),
                  Entries({"Top Left", "Top Right", "Bottom Left", "Bottom Right"}),
                  Access([](const TDocItem &I) { return I.Corners.Corners(); },
                         [](TDocItem &I, TDocCorners AValue) { I.Corners.SetCorners(AValue); })),
           Picker("CheckGroupPickerSides", QStringLiteral("Sides"), Entries({"Top", "Left", "Bottom", "Right"}),
                  Field([](auto &I) -> auto & { return I.Sides; }))});
}

void TFormDocProp::AddEffectRows() {
  AddRows(TPropSection::Effects,
          {Row(K::Note, "LabelEffectsNote",
               QStringLiteral("Currently only one effect can be active at a time. The effects section will be "
                              "extended in further versions.")),
           Expander("ExpanderEffectShadow", QStringLiteral("Shadow enabled"), "ShadowEnabled", TPropSection::Shadow),
           Expander("ExpanderEffectMonochrome", QStringLiteral("Monochrome enabled"), "MonochromeEnabled",
                    TPropSection::Monochrome),
           Expander("ExpanderEffectReflection", QStringLiteral("Reflection enabled"), "ReflectionEnabled",
                    TPropSection::Reflection)});
  // Direction, distance and softness show as stored; only opacity is scaled to percent.
  AddRows(TPropSection::Shadow,
          {Spin("SpinEditShadowDirection", QStringLiteral("Direction"), -359, 359, 0, 1, MiscNumber("ShadowDirection")),
           InUnit(Spin("SpinEditShadowDistance", QStringLiteral("Distance"), 0, kMaxShadowDistance, 0, 1,
                       MiscNumber("ShadowDistance")),
                  TPropRow::TUnit::Pixel),
           Spin("SpinEditShadowOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1, MiscNumber("ShadowOpacity", 100)),
           Spin("SpinEditShadowSoftness", QStringLiteral("Softness"), 0, kMaxShadowSoftness, 1, 0.1,
                MiscNumber("ShadowSoftness")),
           Row(K::Color, "ColorButtonShadowColor", QStringLiteral("Color"), MiscColor("ShadowColor"))});
  // A note only, with no name and no binding, so the monochrome group box shows something when
  // ticked.
  AddRows(TPropSection::Monochrome, {Row(K::Note, nullptr, QStringLiteral("No settings"))});
  AddRows(
      TPropSection::Reflection,
      {Spin("SpinEditReflectionLength", QStringLiteral("Length"), 0.1, 1, 2, 0.1, MiscNumber("ReflectionLength")),
       InUnit(Spin("SpinEditReflectionOffset", QStringLiteral("Offset"), 0, 500, 0, 10, MiscWhole("ReflectionOffset")),
              TPropRow::TUnit::Pixel),
       Spin("SpinEditReflectionOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1,
            MiscNumber("ReflectionOpacity", 100))});
}

// ---------------------------------------------------------------- building

void TFormDocProp::BuildForm() {
  // The panel stacks the note for no selection, the common block and the tabs; the tabs take all
  // spare height.
  auto *v = TnWidgetKit::Column(this, 4);
  FLabelNothingSelected =
      TnWidgetKit::Note(QStringLiteral("No layer selected. Click a layer on the page or in the layer list to change "
                                       "it here; the Layer tab adds new ones."),
                        this);
  FLabelNothingSelected->setObjectName(QStringLiteral("LabelNothingSelected"));
  FLabelNothingSelected->setAccessibleName(FLabelNothingSelected->text());
  FLabelNothingSelected->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabelNothingSelected->setContentsMargins(6, 6, 6, 6);
  v->addWidget(FLabelNothingSelected);
  FLayoutCommon = TnWidgetKit::Section(this, "LayoutCommon");
  auto *grid = NewForm(FLayoutCommon);
  grid->setContentsMargins(4, 4, 4, 4);
  BuildSection(TPropSection::Common, FLayoutCommon, grid);
  v->addWidget(FLayoutCommon);

  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("TabControlProp"));
  FTabs->setAccessibleName(QStringLiteral("Property groups"));
  FTabs->setUsesScrollButtons(true);
  AddTab(TPropSection::ImageFile, "TabItemPropImageFile", QStringLiteral("File"), TPropGroup::ImageFile);
  AddTab(TPropSection::ImageMode, "TabItemPropImageMode", QStringLiteral("Mode"), TPropGroup::ImageMode);
  AddTab(TPropSection::Text, "TabItemPropText", QStringLiteral("Text"), TPropGroup::Text);
  AddTab(TPropSection::Code, "TabItemPropCode", QStringLiteral("Code"), TPropGroup::Code);
  AddTab(TPropSection::Fill, "TabItemPropFill", QStringLiteral("Fill"), TPropGroup::Fill);
  AddTab(TPropSection::Stroke, "TabItemPropStroke", QStringLiteral("Stroke"), TPropGroup::Stroke);
  AddTab(TPropSection::Corners, "TabItemPropCorners", QStringLiteral("Corners"), TPropGroup::Corners);
  // The Effects tab follows the Shadow group: it shows for every kind whose groups contain Shadow,
  // which leaves out Code layers.
  AddTab(TPropSection::Effects, "TabItemPropEffects", QStringLiteral("Effects"), TPropGroup::Shadow);
  v->addWidget(FTabs, 1);
  QObject::connect(FTabs, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
}

void TFormDocProp::AddTab(TPropSection ASection, const char *AName, const QString &ACaption, TPropGroup AGroup) {
  // The page is parented here only until setWidget below hands it to the scroll area.
  auto *page = new QWidget(this); // the tab's scroll area takes it below
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(6, 6, 6, 6);
  // Made without a parent because addLayout below gives it to the page's layout.
  auto *form = NewForm(nullptr);
  v->addLayout(form);
  // The rows sit together at the top, whatever the height of the panel.
  v->addStretch(1);
  BuildSection(ASection, page, form);
  auto *scroll = new QScrollArea(FTabs); // owned by the tab control
  scroll->setObjectName(QLatin1String(AName));
  scroll->setAccessibleName(ACaption);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(page);
  FTabs->addTab(scroll, ACaption);
  // Pairs each tab page with its group so SetPropGroups can show or hide it.
  FTabGroups.emplace_back(scroll, AGroup);
}

void TFormDocProp::BuildSection(TPropSection ASection, QWidget *AParent, QFormLayout *AForm) {
  // Scans all rows, taking only those of ASection, and gathers each run of joining rows into one
  // line: X, Y, W, H, Rotation, Opacity give the lines X+Y, W+H, Rotation and Opacity.
  std::size_t i = 0;
  while (i < FRows.size()) {
    if (FRows[i].Section != ASection) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < FRows.size() && FRows[end].Section == ASection && FRows[end].Joins) ++end;
    QWidget *line = BuildLine(i, end, AParent);
    // Every row of the line remembers the form, which UpdateGUI needs to hide the line.
    for (std::size_t j = i; j < end; ++j) FRows[j].Form = AForm;
    if (FRows[i].LineLabel.isEmpty())
      AForm->addRow(line);
    else
      AForm->addRow(FRows[i].LineLabel, line);
    i = end;
  }
}

QWidget *TFormDocProp::BuildLine(std::size_t AFirst, std::size_t AEnd, QWidget *AParent) {
  for (std::size_t i = AFirst; i < AEnd; ++i) NewControl(FRows[i], AParent);
  QWidget *line = FRows[AFirst].Control;
  // A lone row with no short label becomes the line itself, such as the rotation box; two or more
  // rows, or a short label, need a wrapper holding them in a row.
  if (AEnd - AFirst > 1 || !FRows[AFirst].Short.isEmpty()) {
    line = new QWidget(AParent); // owned by AParent
    if (FRows[AFirst].LineName) line->setObjectName(QLatin1String(FRows[AFirst].LineName));
    auto *h = TnWidgetKit::Row(line);
    bool stretched = false;
    for (std::size_t i = AFirst; i < AEnd; ++i) {
      AddToLine(h, FRows[i].Control, FRows[i].Short, FRows[i].Stretch);
      stretched = stretched || FRows[i].Stretch > 0;
    }
    if (!stretched) h->addStretch(1);
  }
  for (std::size_t i = AFirst; i < AEnd; ++i) FRows[i].Line = line;
  return line;
}

QWidget *TFormDocProp::NewControl(TPropRow &ARow, QWidget *AParent) {
  QWidget *w = NewInput(ARow, AParent);
  // Naming and the accessible name come before Dress, so a dress touch sees them; Connect comes
  // last, once the row knows its control.
  if (ARow.Name) w->setObjectName(QLatin1String(ARow.Name));
  if (!ARow.Caption.isEmpty()) w->setAccessibleName(ARow.Caption);
  ARow.Control = w;
  if (ARow.Dress) ARow.Dress(w);
  Connect(ARow);
  return w;
}

QWidget *TFormDocProp::NewInput(TPropRow &ARow, QWidget *AParent) {
  switch (ARow.Kind) {
  case K::Spin: return NewSpinBox(ARow, AParent);
  case K::Combo:
  case K::SizeText:
  case K::FontName: return NewComboBox(ARow, AParent);
  case K::Color: {
    auto *button = new QPushButton(AParent); // owned by AParent
    button->setAutoDefault(false);
    // A starting colour gives the button a valid colour property and a swatch before any layer is
    // shown.
    SetButtonColor(button, 0xFF000000u);
    return button;
  }
  case K::Picker: return NewPickerList(ARow, AParent);
  case K::Check: return new QCheckBox(ARow.Caption, AParent); // owned by AParent
  case K::Toggle: {
    auto *b = new QToolButton(AParent); // owned by AParent
    // A toggle's face is its first entry, or no text if it has none; the caption becomes the tool
    // tip.
    b->setText(ARow.Entries.value(0));
    b->setToolTip(ARow.Caption);
    b->setCheckable(true);
    return b;
  }
  case K::Expander: return NewExpander(ARow, AParent);
  case K::Line: return new QLineEdit(AParent); // owned by AParent
  case K::Memo: {
    auto *memo = new QPlainTextEdit(AParent); // owned by AParent
    // Tab moves focus instead of typing a tab, so keyboard users can leave the memo.
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(90);
    return memo;
  }
  default: return NewOther(ARow, AParent);
  }
}

// A check box framing the settings of its effect.
QWidget *TFormDocProp::NewExpander(TPropRow &ARow, QWidget *AParent) {
  auto *box = new QGroupBox(ARow.Caption, AParent); // owned by AParent
  box->setCheckable(true);
  // Unchecked at first; UpdateGUI shows the content only while the box is checked, finding it by
  // the name made below.
  box->setChecked(false);
  auto *content = new QWidget(box); // owned by the box
  // UpdateGUI looks the content up as the box's object name plus "Content", so this name must stay
  // in step with it.
  content->setObjectName(QLatin1String(ARow.Name) + QStringLiteral("Content"));
  auto *v = new QVBoxLayout(box);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(content);
  auto *form = NewForm(content);
  form->setContentsMargins(0, 0, 0, 0);
  BuildSection(ARow.Content, content, form);
  return box;
}

QWidget *TFormDocProp::NewOther(TPropRow &ARow, QWidget *AParent) {
  switch (ARow.Kind) {
  case K::Button: return TnWidgetKit::Button(AParent, ARow.Name, ARow.Caption);
  case K::DropArea: {
    auto *drop = new TDropArea(AParent); // owned by AParent
    drop->OnDropFiles = [this](const QStringList &APaths) { DropFiles(APaths); };
    return drop;
  }
  case K::ErrorLine:
    // The label starts hidden and shows only while SetFontSizeError is given a message.
    FLabelFontSizeError = new QLabel(AParent); // owned by AParent
    FLabelFontSizeError->setWordWrap(true);
    FLabelFontSizeError->setStyleSheet(QStringLiteral("color: #E05050;"));
    FLabelFontSizeError->setVisible(false);
    return FLabelFontSizeError;
  // Note rows, and any other kind not handled above, become wrapped labels showing the caption.
  default: {
    auto *note = new QLabel(ARow.Caption, AParent); // owned by AParent
    note->setWordWrap(true);
    return note;
  }
  }
}

void TFormDocProp::Connect(const TPropRow &ARow) {
  QWidget *w = ARow.Control;
  // Most kinds apply on their change signal. Signals raised while ToGUI fills the controls reach
  // FromGUI too, but FToGUIActive makes it return at once.
  auto apply = [this, w] { FromGUI(w); };
  switch (ARow.Kind) {
  case K::Spin: QObject::connect(static_cast<QDoubleSpinBox *>(w), &QDoubleSpinBox::valueChanged, this, apply); break;
  case K::Combo: QObject::connect(static_cast<QComboBox *>(w), &QComboBox::currentIndexChanged, this, apply); break;
  case K::SizeText: QObject::connect(static_cast<QComboBox *>(w), &QComboBox::editTextChanged, this, apply); break;
  case K::FontName:
    QObject::connect(static_cast<QComboBox *>(w), &QComboBox::currentIndexChanged, this, [this, w](int AIndex) {
      // Index -1, as set for a family that is not installed, writes nothing, so showing such a
      // layer never changes its font.
      if (AIndex >= 0) FromGUI(w);
    });
    break;
  case K::Color:
    // A click only opens the colour dialog; ChooseColor applies the colour when it is confirmed.
    QObject::connect(static_cast<QPushButton *>(w), &QPushButton::clicked, this,
                     [this, w] { ChooseColor(static_cast<QPushButton *>(w)); });
    break;
  case K::Picker: QObject::connect(static_cast<QListWidget *>(w), &QListWidget::itemChanged, this, apply); break;
  case K::Check:
  case K::Toggle: QObject::connect(static_cast<QAbstractButton *>(w), &QAbstractButton::toggled, this, apply); break;
  case K::Expander: QObject::connect(static_cast<QGroupBox *>(w), &QGroupBox::toggled, this, apply); break;
  case K::Line: QObject::connect(static_cast<QLineEdit *>(w), &QLineEdit::textChanged, this, apply); break;
  case K::Memo: QObject::connect(static_cast<QPlainTextEdit *>(w), &QPlainTextEdit::textChanged, this, apply); break;
  case K::Button:
    // The click action is copied into the connection, so it runs even without a row lookup.
    QObject::connect(static_cast<QPushButton *>(w), &QPushButton::clicked, this, [click = ARow.Click] { click(); });
    break;
  default: break;
  }
}

// ---------------------------------------------------------------- values of the controls

QVariant TFormDocProp::ControlValue(const TPropRow &ARow) const {
  QWidget *w = ARow.Control;
  switch (ARow.Kind) {
  case K::Spin: return static_cast<QDoubleSpinBox *>(w)->value();
  case K::Combo: return static_cast<QComboBox *>(w)->currentIndex();
  // Raises EConvertError for a text that is no number.
  case K::SizeText: return double(TnStr::StrToFloatEn(static_cast<QComboBox *>(w)->currentText().trimmed()));
  case K::FontName: return static_cast<QComboBox *>(w)->currentText();
  case K::Color: return uint(ButtonColor(static_cast<QPushButton *>(w)));
  case K::Picker: {
    auto *list = static_cast<QListWidget *>(w);
    uint bits = 0;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked) bits |= 1u << i;
    return bits;
  }
  case K::Check:
  case K::Toggle: return static_cast<QAbstractButton *>(w)->isChecked();
  case K::Expander: return static_cast<QGroupBox *>(w)->isChecked();
  case K::Line: return static_cast<QLineEdit *>(w)->text();
  case K::Memo: return JoinLines(static_cast<QPlainTextEdit *>(w));
  default: return {};
  }
}

void TFormDocProp::ShowValue(const TPropRow &ARow, const QVariant &AValue) {
  QWidget *w = ARow.Control;
  switch (ARow.Kind) {
  case K::Spin: static_cast<QDoubleSpinBox *>(w)->setValue(AValue.toDouble()); break;
  case K::Combo: static_cast<QComboBox *>(w)->setCurrentIndex(AValue.toInt()); break;
  case K::SizeText: {
    auto *combo = static_cast<QComboBox *>(w);
    const QString text = ShortestFloatText(float(AValue.toDouble()));
    // Rewriting only a different text keeps the caret of someone typing; a stored 12.5 shows
    // "12.5". Showing a stored value also clears any earlier size error.
    if (combo->currentText() != text) combo->setEditText(text);
    SetFontSizeError(QString());
    break;
  }
  case K::FontName: {
    auto *combo = static_cast<QComboBox *>(w);
    // MatchFixedString matches case-insensitively; a family not found gives -1, which clears the
    // box so the placeholder text shows.
    const int family = combo->findText(AValue.toString(), Qt::MatchFixedString);
    combo->setCurrentIndex(family);
    // A family that is not installed is still named, and marked as missing.
    const QString missing = family < 0 ? QStringLiteral("%1 (not installed)").arg(AValue.toString()) : QString();
    if (combo->placeholderText() != missing) combo->setPlaceholderText(missing);
    if (combo->toolTip() != missing) combo->setToolTip(missing);
    break;
  }
  case K::Color: SetButtonColor(static_cast<QPushButton *>(w), TAlphaColor(AValue.toUInt())); break;
  case K::Picker: {
    auto *list = static_cast<QListWidget *>(w);
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setCheckState(AValue.toUInt() & (1u << i) ? Qt::Checked : Qt::Unchecked);
    break;
  }
  case K::Check:
  case K::Toggle: static_cast<QAbstractButton *>(w)->setChecked(AValue.toBool()); break;
  case K::Expander: static_cast<QGroupBox *>(w)->setChecked(AValue.toBool()); break;
  case K::Line:
    if (static_cast<QLineEdit *>(w)->text() != AValue.toString())
      static_cast<QLineEdit *>(w)->setText(AValue.toString());
    break;
  case K::Memo: {
    // Rewriting an unchanged memo would move the caret of a user typing.
    auto *memo = static_cast<QPlainTextEdit *>(w);
    const QString text = LinesForMemo(AValue.toString());
    if (memo->toPlainText() != text) memo->setPlainText(text);
    break;
  }
  default: break;
  }
}

// A linear search over the table; rows without a control never match, so a null sender gives no
// row.
const TPropRow *TFormDocProp::RowOf(const QObject *AControl) const {
  for (const TPropRow &row : FRows)
    if (row.Control && row.Control == AControl) return &row;
  return nullptr;
}

QWidget *TFormDocProp::Control(const char *AName) const {
  for (const TPropRow &row : FRows)
    if (row.Name && std::strcmp(row.Name, AName) == 0) return row.Control;
  return nullptr;
}

// An unknown name gives an invalid QVariant, which reads as 0 through toInt or toUInt.
QVariant TFormDocProp::ValueOf(const char *AName) const {
  const TPropRow *row = RowOf(Control(AName));
  return row ? ControlValue(*row) : QVariant();
}

// ---------------------------------------------------------------- item and groups

TPropGroups TFormDocProp::GroupsOfKind(const TDocItem *AItem) {
  // No item, or a kind not listed, gives no groups, which hides the tabs and shows the note for no
  // selection.
  if (!AItem) return {};
  switch (AItem->Kind) {
  case TDocItemKind::Rectangle:
    return {TPropGroup::Common, TPropGroup::Shadow, TPropGroup::Fill, TPropGroup::Corners, TPropGroup::Stroke};
  case TDocItemKind::Ellipse: return {TPropGroup::Common, TPropGroup::Shadow, TPropGroup::Fill, TPropGroup::Stroke};
  case TDocItemKind::Text:
    return {TPropGroup::Common, TPropGroup::Shadow, TPropGroup::Fill, TPropGroup::Stroke, TPropGroup::Text};
  case TDocItemKind::Image:
    return {TPropGroup::Common, TPropGroup::Shadow,    TPropGroup::Fill,
            TPropGroup::Stroke, TPropGroup::ImageFile, TPropGroup::ImageMode};
  case TDocItemKind::Code: return {TPropGroup::Common, TPropGroup::Code};
  default: return {};
  }
}

void TFormDocProp::SetItem(PDocNode AItem) {
  // Picking the same item again changes nothing; a null item always passes, so a cleared selection
  // always resets the panel.
  if (AItem && AItem == FItem) return;
  FItem = AItem;
  // Without a tree there is no item data, which hides every group below.
  FDocItem = FDocTree ? TDocTree::GetDocItems(AItem) : nullptr;
  PrepareGUI();
}

void TFormDocProp::ClearItem() {
  FItem = nullptr;
  // The controls and groups are left as they are; with no item, ToGUI and FromGUI both return at
  // once.
  FDocItem = nullptr;
}

void TFormDocProp::PrepareGUI() {
  const TPropGroups groups = GroupsOfKind(FDocItem);
  // Only the visible groups are set here; the values come in with the next ToGUI.
  if (groups != FPropGroups) SetPropGroups(groups);
}

void TFormDocProp::SetPropGroups(TPropGroups AGroups) {
  FPropGroups = AGroups;
  // Tabs shown or hidden here are no choice of the user's.
  const QScopedValueRollback settingGroups(FSettingGroups, true);
  // Updates stay off while many tabs change visibility at once and come back on at the end.
  setUpdatesEnabled(false);
  FLayoutCommon->setVisible(AGroups.Contains(TPropGroup::Common));
  for (const auto &[page, group] : FTabGroups) FTabs->setTabVisible(FTabs->indexOf(page), AGroups.Contains(group));
  FTabs->setVisible(!AGroups.IsEmpty());
  FLabelNothingSelected->setVisible(AGroups.IsEmpty());
  QWidget *show = nullptr;
  // The tab the user last chose wins if it is visible; otherwise the first tab, in the order of
  // FTabGroups, whose group is shown. A rectangle on Corners, then an ellipse, shows Fill; a
  // rectangle again shows Corners.
  if (FLastChosenTab && FTabs->isTabVisible(FTabs->indexOf(FLastChosenTab)))
    show = FLastChosenTab;
  else
    for (const auto &[page, group] : FTabGroups)
      if (AGroups.Contains(group)) {
        show = page;
        break;
      }
  if (show) FTabs->setCurrentWidget(show);
  setUpdatesEnabled(true);
}

void TFormDocProp::TabChanged() {
  // Tab switches made by SetPropGroups are not the user's choice and must not replace the
  // remembered tab.
  if (FSettingGroups) return;
  // A hidden tab is never remembered, so SetPropGroups falls back to its order when it is out of
  // view.
  if (QWidget *w = FTabs->currentWidget(); w && FTabs->isTabVisible(FTabs->currentIndex())) FLastChosenTab = w;
}

// ---------------------------------------------------------------- units and colours

float TFormDocProp::PixelsToShown(float APixels) const {
  const TDocItem *page = FDocTree && FDocTree->Page() ? FDocTree->Page()->Data() : nullptr;
  if (!page) return APixels;
  // Pixels are rounded to whole pixels before converting: 10.6 converts as 11. Without a page the
  // value shows unconverted.
  return TnUnitConvert::PixelsToUnits(int(std::lrint(APixels)), page->DPI, page->Units);
}

float TFormDocProp::ShownToPixels(double AValue) const {
  const TDocItem *page = FDocTree && FDocTree->Page() ? FDocTree->Page()->Data() : nullptr;
  if (!page) return float(AValue);
  // The reverse is not rounded, so a length typed in the page's units may store a fraction of a
  // pixel.
  return float(TnUnitConvert::UnitsToPixels(float(AValue), page->DPI, page->Units));
}

TAlphaColor TFormDocProp::ButtonColor(const QPushButton *AButton) { return AButton->property(kColorProperty).toUInt(); }

void TFormDocProp::SetButtonColor(QPushButton *AButton, TAlphaColor AColor) {
  // Every change of the focused layer shows its colours again: the swatch is made only for a new one.
  if (const QVariant shown = AButton->property(kColorProperty); shown.isValid() && shown.toUInt() == uint(AColor))
    return;
  AButton->setProperty(kColorProperty, uint(AColor));
  // The swatch and the text both show the colour, so it reads without seeing the icon.
  QPixmap swatch(32, 14);
  swatch.fill(QColor::fromRgba(AColor));
  AButton->setIcon(QIcon(swatch));
  AButton->setText(ColorText(AColor));
}

// ---------------------------------------------------------------- filling and applying

void TFormDocProp::ToGUI(TPropGroups) {
  // The groups argument is not used: every bound row is refilled. It returns while FromGUI runs,
  // whose handler may call back here, and for any item other than the tree's focused one.
  if (FFromGUIActive || !FItem || !FDocItem || !FDocTree || FItem != FDocTree->FocusedItem()) return;
  {
    const QScopedValueRollback filling(FToGUIActive, true);
    ShowUnits();
    for (const TPropRow &row : FRows)
      if (row.Control && row.Bind.Read) ShowValue(row, row.Bind.Read(*FDocItem));
  }
  // Runs after the guard ends, so the shown and enabled predicates read the values just filled in.
  UpdateGUI();
}

void TFormDocProp::ShowUnits() {
  const TDocItem *page = FDocTree && FDocTree->Page() ? FDocTree->Page()->Data() : nullptr;
  const QString pageUnit = UnitSuffix(page ? page->Units : TnUnits::Pixel);
  for (const TPropRow &row : FRows)
    if (row.Unit != TPropRow::TUnit::None) {
      // Only spin rows are given a unit, so the cast holds for every row this reaches.
      auto *spin = static_cast<QDoubleSpinBox *>(row.Control);
      const QString suffix = row.Unit == TPropRow::TUnit::Page ? pageUnit : UnitSuffix(TnUnits::Pixel);
      // Setting it, even unchanged, lays the box out again.
      if (spin->suffix() != suffix) spin->setSuffix(suffix);
    }
}

void TFormDocProp::UpdateEnabled() {
  for (const TPropRow &row : FRows)
    if (row.Enabled) row.Control->setEnabled(row.Enabled());
}

void TFormDocProp::UpdateGUI() {
  UpdateEnabled();
  for (const TPropRow &row : FRows) {
    // Rows without a shown predicate are never hidden here; the whole line shows or hides with its
    // first row's predicate.
    if (row.Shown && row.Line && row.Form) row.Form->setRowVisible(row.Line, row.Shown());
    if (row.Kind == K::Expander)
      if (QWidget *content = row.Control->findChild<QWidget *>(row.Control->objectName() + QStringLiteral("Content")))
        content->setVisible(static_cast<QGroupBox *>(row.Control)->isChecked());
  }
}

// Comparing first leaves an unchanged text alone; the accessible name carries the message for
// screen readers.
void TFormDocProp::SetFontSizeError(const QString &AText) {
  if (FLabelFontSizeError->text() != AText) FLabelFontSizeError->setText(AText);
  FLabelFontSizeError->setVisible(!AText.isEmpty());
  FLabelFontSizeError->setAccessibleName(AText);
}

void TFormDocProp::FromGUI(QObject *ASender) {
  // Returns while ToGUI fills the controls, so showing a layer never writes it back.
  if (FToGUIActive || !FItem || !FDocTree) return;
  const TPropRow *row = RowOf(ASender);
  if (!row || !row->Bind.Write) return;
  // Read once, before any item changes: a size that is no number changes none.
  QVariant value;
  try {
    value = ControlValue(*row);
  } catch (const EConvertError &e) {
    SetFontSizeError(e.Message());
    return;
  }
  // A good size clears any message left by an earlier failed one.
  if (row->Kind == K::SizeText) SetFontSizeError(QString());
  {
    // While writing, FFromGUIActive keeps ToGUI from refilling the controls out of a notification
    // raised by the handler.
    const QScopedValueRollback applying(FFromGUIActive, true);
    const auto write = row->Bind.Write;
    // The same value is written into every selected layer, not only the focused one shown.
    FDocTree->Enumerate(
        [&write, &value](PDocNode ANode, void *) {
          write(*ANode->Data(), value);
          return true;
        },
        {TEnumOption::SelectedOnly});
    // A copy: the handler's notifications may hand this form a new one.
    const auto handler = OnPropChanged;
    if (handler) handler(ASender);
  }
  // Shown and enabled predicates read the new control value, so for example gradient rows enable
  // as soon as a gradient type is chosen.
  UpdateGUI();
}

// ---------------------------------------------------------------- buttons and files

void TFormDocProp::ChooseColor(QPushButton *AButton) {
  // A fresh dialog object with FDlg's settings for each choice; Show returns false when cancelled
  // and nothing changes.
  auto dlg = TnDlg::CreateDlg(*FDlg);
  if (!dlg->MsgCancelOK(QStringLiteral("Change color|")).InputColor(ButtonColor(AButton)).Show()) return;
  SetButtonColor(AButton, dlg->ResultColor);
  // The button has no change signal of its own, so the new colour is applied here to every
  // selected layer.
  FromGUI(AButton);
}

void TFormDocProp::InsertPlaceholder(QWidget *AField) {
  if (!FDocTree) return;
  // A photo's source takes photo placeholders, texts and codes the others.
  const TPlaceHolderUse use = AField == Control("EditImageFilename") ? TPlaceHolderUse::Photo : TPlaceHolderUse::Text;
  // An empty result means nothing was chosen and the field is left as it is.
  const QString placeholder = ShowPlaceHolderDialog(*FDocTree, *FDlg, FDark, use);
  if (placeholder.isEmpty()) return;
  // The field's change signal applies the new text.
  if (auto *edit = qobject_cast<QLineEdit *>(AField))
    TnFMXTools::InsertText(edit, placeholder);
  else if (auto *memo = qobject_cast<QPlainTextEdit *>(AField))
    TnFMXTools::InsertText(memo, placeholder);
}

void TFormDocProp::BrowseImageFile() {
  auto *edit = static_cast<QLineEdit *>(Control("EditImageFilename"));
  // Cancelling leaves the field unchanged; on success setText raises textChanged, which applies
  // the new path to the selected layers.
  if (!FDlg->FileOpen(QStringLiteral("Select Image File"), edit->text(),
                      QStringLiteral("Image Files (*.jpg;*.png)|*.jpg;*.png"), QStringLiteral(".jpg")))
    return;
  edit->setText(FDlg->ResultStr);
}

bool TFormDocProp::DropFiles(const QStringList &APaths) {
  // The first path with a jpg, jpeg or png suffix, in any case, is taken: "a.txt" then "B.PNG"
  // picks "B.PNG". Setting the text applies it to the selection.
  for (const QString &path : APaths) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png")) {
      static_cast<QLineEdit *>(Control("EditImageFilename"))->setText(path);
      return true;
    }
  }
  // Nothing matched: the field stays unchanged. The drop area does not use this result.
  return false;
}

void TFormDocProp::SetShowImageFileBrowse(bool AValue) {
  // Both ways of picking a file go together, while the filename field and its placeholder button
  // stay.
  Control("ButtonImageFilenameBrowse")->setVisible(AValue);
  Control("LayoutImageDropArea")->setVisible(AValue);
}
