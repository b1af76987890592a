// The property panel inside the designer window: what each control writes
// into the selected items, which tabs each kind of item shows, that filling
// the controls never writes back, undo of a panel change, the colour, file,
// drop and placeholder inputs, and a font size that is not a number.

#include "DesignerTestSupport.h"
#include "Form.DocProp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <functional>
#include <map>

using designertest::TEditFixture;

namespace {

// Fixture for the property panel tests. It builds the designer in the given edit mode and sets the
// page to 300 DPI in inches, so every length check below converts at 300 pixels per inch: a PosX
// of 1500 shows as 5 in.
struct TPropFixture : TEditFixture {
  explicit TPropFixture(TDocEditMode AMode = TDocEditMode::Full) : TEditFixture(AMode) {
    TDocItem *page = Doc.Page()->Data();
    page->DPI = 300;
    page->Units = TnUnits::Inch;
  }

  // Looks the control up by object name anywhere below the designer layout. A missing name records
  // a failure naming the control but still returns null, so a caller that dereferences the result
  // must check or assert first.
  template <class T = QWidget> T *Control(const QString &AName) const {
    auto *w = Edit.Layout()->findChild<T *>(AName);
    EXPECT_NE(w, nullptr) << qPrintable(AName);
    return w;
  }
  QDoubleSpinBox *Spin(const char *AName) const { return Control<QDoubleSpinBox>(QLatin1String(AName)); }

  // Walks the document tree linearly to the node holding AItem. It returns null when the item is
  // not in the tree, and SetFocusedItem then receives no node.
  PDocNode NodeOf(const TDocItem *AItem) const {
    for (PDocNode n = Doc.DITree().First(); n; n = n->Next())
      if (n->Data() == AItem) return n;
    return nullptr;
  }
  // Selects exactly AItems and focuses AFocus, as a click with Shift would.
  void Select(std::initializer_list<TDocItem *> AItems, TDocItem *AFocus) {
    // Clears every item first, so items selected by an earlier Select do not stay selected.
    for (TDocItem *item : Items()) item->SetIsSelected(false);
    for (TDocItem *item : AItems) item->SetIsSelected(true);
    Doc.SetFocusedItem(NodeOf(AFocus));
    // Tells all clients that the items changed, which makes the panel refill from the new focus
    // and selection.
    Doc.ClientsUpdateItems(nullptr);
  }
  void Focus(TDocItem *AItem) { Select({AItem}, AItem); }

  // Lists the captions of the tabs shown. When the tab control itself is hidden, as with no
  // focused item, the list is empty whatever each tab's own visibility is.
  QStringList VisibleTabs() const {
    auto *tabs = Control<QTabWidget>(QStringLiteral("TabControlProp"));
    QStringList r;
    if (!tabs || !tabs->isVisibleTo(Edit.Layout())) return r;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) r << tabs->tabText(i);
    return r;
  }
  QString CurrentTab() const {
    auto *tabs = Control<QTabWidget>(QStringLiteral("TabControlProp"));
    return tabs->tabText(tabs->currentIndex());
  }
  // The user clicks a tab.
  void ChooseTab(const QString &ACaption) {
    auto *tabs = Control<QTabWidget>(QStringLiteral("TabControlProp"));
    // Makes every tab with a matching caption current in turn. With unique captions this picks
    // exactly one, and an unknown caption leaves the current tab as it is.
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == ACaption) tabs->setCurrentIndex(i);
  }
  // Clicks a colour button and answers the colour input with AColor.
  void PickColor(QWidget *AButton, TAlphaColor AColor) {
    // The answer is queued before the click because the click opens the colour prompt, which takes
    // the next queued answer. The prompt's caption and text are recorded so a test can check which
    // prompt appeared.
    Answers.Push([AColor, this](TnDlgPrompt &APrompt) {
      Asked = APrompt.Caption + u'|' + APrompt.Text;
      QLineEdit *edit = APrompt.Dlg->ColorEdit();
      ASSERT_NE(edit, nullptr);
      // Writes '#' plus eight zero-padded hex digits, so 0xFF123456 becomes "#ff123456";
      // QString::arg gives lower-case digits here.
      edit->setText(QStringLiteral("#%1").arg(AColor, 8, 16, QLatin1Char('0')));
      // Emits editingFinished by hand so the dialog takes the typed text as if the user had left
      // the field.
      Q_EMIT edit->editingFinished();
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    static_cast<QAbstractButton *>(AButton)->click();
  }
  QString Asked;
};

// Default QString::number formatting keeps up to six significant digits: 0.25f read as double
// gives "0.25" and 1500 gives "1500", which is how the table's expected strings are written.
QString Num(double AValue) { return QString::number(AValue); }
QString ColorText(TAlphaColor AColor) {
  // Upper-case form of the same eight-digit text, e.g. 0xFF00FF00 gives "#FF00FF00". Field values
  // are compared to the table in this form, and it matches the colour buttons' captions.
  return QStringLiteral("#%1").arg(AColor, 8, 16, QLatin1Char('0')).toUpper();
}

// ---------------------------------------------------------------- the table

using TSet = std::function<void(TPropFixture &, QWidget *)>;
using TField = std::function<QString(const TDocItem &)>;

// One row of the control table: the item kind to create, the control's object name, how to operate
// it, how to read the affected field back as text, and the text that field must hold afterwards.
struct TCase {
  TDocItemKind Kind;
  const char *Control;
  TSet Set;
  TField Field;
  QString Expected;
};

TSet SpinTo(double AValue) {
  // setValue emits the spin box's change signal once, so the panel applies the final value in one
  // step.
  return [AValue](TPropFixture &, QWidget *AW) { static_cast<QDoubleSpinBox *>(AW)->setValue(AValue); };
}
// Typed as a user does: every keystroke applies.
TSet TypeInto(const QString &AText) {
  return [AText](TPropFixture &, QWidget *AW) {
    auto *spin = static_cast<QDoubleSpinBox *>(AW);
    // Selecting everything first makes the keystrokes replace the shown value. With "25" the panel
    // sees 2 and then 25, and only the last must remain on the item.
    spin->selectAll();
    QTest::keyClicks(spin, AText);
  };
}
TSet ComboTo(int AIndex) {
  return [AIndex](TPropFixture &, QWidget *AW) { static_cast<QComboBox *>(AW)->setCurrentIndex(AIndex); };
}
TSet Click() {
  return [](TPropFixture &, QWidget *AW) { static_cast<QAbstractButton *>(AW)->click(); };
}
TSet GroupCheck(bool AOn) {
  return [AOn](TPropFixture &, QWidget *AW) { static_cast<QGroupBox *>(AW)->setChecked(AOn); };
}
TSet Color(TAlphaColor AColor) {
  return [AColor](TPropFixture &AF, QWidget *AW) { AF.PickColor(AW, AColor); };
}
// Clicks the tick box of entry ARow.
TSet Tick(int ARow) {
  return [ARow](TPropFixture &, QWidget *AW) {
    auto *list = static_cast<QListWidget *>(AW);
    QListWidgetItem *item = list->item(ARow);
    // Flips the row's tick, which the list reports as an item change. The row must exist, because
    // item() gives null for a row out of range.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  };
}
// The second colour takes input for a gradient only.
TSet AsGradient(const char *ATypeBox, TSet ASet) {
  return [ATypeBox, ASet](TPropFixture &AF, QWidget *AW) {
    // Index 2 of the type box is the linear gradient, following the order none, solid, linear,
    // radial used in the gradient test. The type is set before the colour so that the second
    // colour button is enabled when it is clicked.
    AF.Control<QComboBox>(QLatin1String(ATypeBox))->setCurrentIndex(2);
    ASet(AF, AW);
  };
}
TSet Memo(const QString &AText) {
  return [AText](TPropFixture &, QWidget *AW) { static_cast<QPlainTextEdit *>(AW)->setPlainText(AText); };
}

QString Misc(const TDocItem &AItem, const char *AName) {
  // Reads the named MiscSettings value as a float and formats it with Num, so an opacity entered
  // as 40 percent reads back as "0.4".
  return Num(double(AItem.MiscSettings.GetValueFloat(QLatin1String(AName))));
}

// An installed family other than the items' default one.
QString Family() {
  const QStringList families = QFontDatabase::families();
  // Falls back to the first installed family. With no families at all this is an empty string, and
  // the font row then finds nothing to choose.
  return families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans") : families.value(0);
}

std::vector<TCase> Cases() {
  using K = TDocItemKind;
  // The family is resolved once, so the row's action and its expected text name the same family.
  const QString family = Family();
  // The page is in inches at 300 DPI. Typing 5 into X stores 1500 px; 1.5 in gives 450, 2 gives
  // 600 and 0.33 gives 99. Opacities are shown in percent: 25 stores 0.25 and 40 stores 0.4. The
  // memo's newline comes back as CR LF. The first fill colour also sets gradient stop 0. Second
  // colours go through AsGradient, because they take input only for gradients. Every expected text
  // must differ from the item's default.
  return {
      // top block; the page is in inches at 300 DPI
      {K::Rectangle, "SpinEditPositionX", TypeInto(QStringLiteral("5")), [](auto &I) { return Num(I.PosX); }, "1500"},
      {K::Rectangle, "SpinEditPositionY", SpinTo(1.5), [](auto &I) { return Num(I.PosY); }, "450"},
      {K::Ellipse, "SpinEditWidth", SpinTo(2), [](auto &I) { return Num(I.SizeX); }, "600"},
      {K::Ellipse, "SpinEditHeight", SpinTo(0.33), [](auto &I) { return Num(I.SizeY); }, "99"},
      {K::Text, "SpinEditRotationAngle", SpinTo(12.25), [](auto &I) { return Num(I.RotationAngle); }, "12.25"},
      {K::Code, "SpinEditOpacity", TypeInto(QStringLiteral("25")), [](auto &I) { return Num(I.Opacity); }, "0.25"},
      // File and Mode
      {K::Image, "EditImageFilename",
       [](TPropFixture &, QWidget *AW) {
         // The filename is typed keystroke by keystroke, so the bracketed placeholder name must
         // arrive intact as plain filename text.
         static_cast<QLineEdit *>(AW)->selectAll();
         QTest::keyClicks(AW, QStringLiteral("[IndivPhotoLoop]"));
       },
       [](auto &I) { return I.Filename; }, "[IndivPhotoLoop]"},
      {K::Image, "ComboBoxImagePaintMode", ComboTo(3), [](auto &I) { return EnumToName(I.ImageSettings.PaintMode); },
       "Scaled"},
      {K::Image, "ComboBoxImageAlignH", ComboTo(2), [](auto &I) { return EnumToName(I.ImageSettings.AlignH); }, "Right"},
      {K::Image, "ComboBoxImageAlignV", ComboTo(1), [](auto &I) { return EnumToName(I.ImageSettings.AlignV); }, "Top"},
      {K::Image, "SpinBoxImageScale", SpinTo(2.5), [](auto &I) { return Num(I.ImageSettings.Scale); }, "2.5"},
      {K::Image, "SpinBoxImageDeltaX", SpinTo(-0.5), [](auto &I) { return Num(I.ImageSettings.DeltaX); }, "-0.5"},
      {K::Image, "SpinBoxImageDeltaY", SpinTo(0.25), [](auto &I) { return Num(I.ImageSettings.DeltaY); }, "0.25"},
      {K::Image, "ComboBoxImageCropMode", ComboTo(1), [](auto &I) { return EnumToName(I.ImageSettings.CropMode); },
       "Image"},
      {K::Image, "ComboBoxImageAutoRotateMode", ComboTo(2),
       [](auto &I) { return EnumToName(I.ImageSettings.AutoRotateMode); }, "Right"},
      // Text
      {K::Text, "MemoText", Memo(QStringLiteral("Hello\n[Firstname]")), [](auto &I) { return I.Text; },
       "Hello\r\n[Firstname]"},
      {K::Text, "ComboEditFontSize",
       [](TPropFixture &, QWidget *AW) {
         auto *combo = static_cast<QComboBox *>(AW);
         // The size is edited through the combo's line edit, so the typed text, not a list entry,
         // must reach the item.
         combo->lineEdit()->selectAll();
         QTest::keyClicks(combo->lineEdit(), QStringLiteral("36.5"));
       },
       [](auto &I) { return Num(I.TextSettings.Size); }, "36.5"},
      {K::Text, "FontNamePicker",
       [family](TPropFixture &, QWidget *AW) {
         auto *combo = static_cast<QComboBox *>(AW);
         // findText gives -1 when the family is not listed, which would clear the choice and make
         // the row fail.
         combo->setCurrentIndex(combo->findText(family));
       },
       [](auto &I) { return I.TextSettings.Name; }, family},
      {K::Text, "ButtonFontBold", Click(), [](auto &I) { return EnumSetToStr(I.TextSettings.Style); }, "Bold"},
      {K::Text, "ButtonFontItalic", Click(), [](auto &I) { return EnumSetToStr(I.TextSettings.Style); }, "Italic"},
      {K::Text, "ComboBoxTextAlignH", ComboTo(1), [](auto &I) { return EnumToName(I.TextSettings.HorzAlign); },
       "Leading"},
      {K::Text, "ComboBoxTextAlignV", ComboTo(2), [](auto &I) { return EnumToName(I.TextSettings.VertAlign); },
       "Trailing"},
      {K::Text, "ComboBoxTextCaseChange", ComboTo(3), [](auto &I) { return EnumToName(I.TextSettings.CaseChange); },
       "Proper"},
      {K::Text, "CheckBoxTextWordWrap", Click(), [](auto &I) { return TnStr::BoolToStr(I.TextSettings.WordWrap); },
       "True"},
      // Code
      {K::Code, "MemoCodeText", Memo(QStringLiteral("[Barcode]")), [](auto &I) { return I.Text; }, "[Barcode]"},
      {K::Code, "ComboBoxCodeKind", ComboTo(1), [](auto &I) { return EnumToName(I.CodeKind); }, "Barcode128"},
      {K::Code, "ColorButtonCodeColor", Color(0xFF123456u), [](auto &I) { return ColorText(I.Fill.Color); },
       "#FF123456"},
      // Fill and Stroke
      {K::Rectangle, "ComboBoxFillType", ComboTo(0), [](auto &I) { return EnumToName(I.Fill.Kind); }, "None"},
      {K::Ellipse, "ColorButtonFillColor1", Color(0xFF00FF00u),
       [](auto &I) { return ColorText(I.Fill.Color) + ColorText(I.Fill.Gradient.Stops[0].Color); },
       "#FF00FF00#FF00FF00"},
      {K::Ellipse, "ColorButtonFillColor2", AsGradient("ComboBoxFillType", Color(0x80FF0000u)),
       [](auto &I) { return ColorText(I.Fill.Gradient.Stops[1].Color); }, "#80FF0000"},
      {K::Rectangle, "SpinEditFillGradientAngle", SpinTo(90),
       [](auto &I) { return Num(std::round(TnGradientAngle::AngleFromStartStopPosition(I.Fill.Gradient))); }, "90"},
      {K::Image, "ComboBoxStrokeFillType", ComboTo(2),
       [](auto &I) { return EnumToName(I.Stroke.Kind) + EnumToName(I.Stroke.Gradient.Style); }, "GradientLinear"},
      {K::Image, "ColorButtonStrokeColor1", Color(0xFF0000FFu), [](auto &I) { return ColorText(I.Stroke.Color); },
       "#FF0000FF"},
      {K::Image, "ColorButtonStrokeColor2", AsGradient("ComboBoxStrokeFillType", Color(0xFF00FFFFu)),
       [](auto &I) { return ColorText(I.Stroke.Gradient.Stops[1].Color); }, "#FF00FFFF"},
      {K::Text, "SpinEditStrokeGradientAngle", SpinTo(-45),
       [](auto &I) { return Num(std::round(TnGradientAngle::AngleFromStartStopPosition(I.Stroke.Gradient))); },
       Num(std::round(double([] {
         // The expected value is whatever -45 becomes after a round trip through start and stop
         // positions, rounded. The row therefore holds however the conversion normalises a
         // negative angle.
         TDocGradient g;
         TnGradientAngle::AngleToStartStopPosition(-45, g);
         return TnGradientAngle::AngleFromStartStopPosition(g);
       }())))},
      {K::Rectangle, "SpinEditStrokeThickness", SpinTo(4), [](auto &I) { return Num(I.Stroke.Thickness); }, "4"},
      {K::Rectangle, "ComboBoxStrokeDash", ComboTo(3), [](auto &I) { return EnumToName(I.Stroke.Dash); }, "DashDot"},
      {K::Rectangle, "ComboBoxStrokeCap", ComboTo(1), [](auto &I) { return EnumToName(I.Stroke.Cap); }, "Round"},
      // Corners
      {K::Rectangle, "ComboBoxCornerType", ComboTo(2), [](auto &I) { return EnumToName(I.Corners.Kind()); },
       "InnerRound"},
      {K::Rectangle, "SpinEditCornerX", SpinTo(12), [](auto &I) { return Num(I.Corners.RadiusX()); }, "12"},
      {K::Rectangle, "SpinEditCornerY", SpinTo(7), [](auto &I) { return Num(I.Corners.RadiusY()); }, "7"},
      {K::Rectangle, "CheckGroupPickerCorners", Tick(0), [](auto &I) { return EnumSetToStr(I.Corners.Corners()); },
       "TopRight,BottomLeft,BottomRight"},
      {K::Rectangle, "CheckGroupPickerSides", Tick(1), [](auto &I) { return EnumSetToStr(I.Sides); },
       "Top,Bottom,Right"},
      // Effects
      {K::Rectangle, "ExpanderEffectShadow", GroupCheck(true),
       [](auto &I) { return I.MiscSettings.GetValueStr(QStringLiteral("ShadowEnabled")); }, "True"},
      {K::Text, "SpinEditShadowDirection", SpinTo(90), [](auto &I) { return Misc(I, "ShadowDirection"); }, "90"},
      {K::Text, "SpinEditShadowDistance", SpinTo(10), [](auto &I) { return Misc(I, "ShadowDistance"); }, "10"},
      {K::Image, "SpinEditShadowOpacity", SpinTo(40), [](auto &I) { return Misc(I, "ShadowOpacity"); }, "0.4"},
      {K::Ellipse, "SpinEditShadowSoftness", SpinTo(3), [](auto &I) { return Misc(I, "ShadowSoftness"); }, "3"},
      {K::Ellipse, "ColorButtonShadowColor", Color(0xFF336699u),
       [](auto &I) { return ColorText(I.MiscSettings.GetValueColor(QStringLiteral("ShadowColor"))); }, "#FF336699"},
      {K::Ellipse, "ExpanderEffectMonochrome", GroupCheck(true),
       [](auto &I) { return I.MiscSettings.GetValueStr(QStringLiteral("MonochromeEnabled")); }, "True"},
      {K::Image, "ExpanderEffectReflection", GroupCheck(true),
       [](auto &I) { return I.MiscSettings.GetValueStr(QStringLiteral("ReflectionEnabled")); }, "True"},
      {K::Image, "SpinEditReflectionLength", SpinTo(0.5), [](auto &I) { return Misc(I, "ReflectionLength"); }, "0.5"},
      {K::Image, "SpinEditReflectionOffset", SpinTo(20),
       [](auto &I) { return I.MiscSettings.GetValueStr(QStringLiteral("ReflectionOffset")); }, "20"},
      {K::Image, "SpinEditReflectionOpacity", SpinTo(30), [](auto &I) { return Misc(I, "ReflectionOpacity"); }, "0.3"},
  };
}

// Where an effect's boxes are, the expander must be open to reach them.
void OpenExpanderOf(QWidget *AControl) {
  // Walks up from the control and checks only the nearest enclosing group box. A control outside
  // any group box is left alone, and the loop ends at the top widget.
  for (QWidget *p = AControl->parentWidget(); p; p = p->parentWidget())
    if (auto *box = qobject_cast<QGroupBox *>(p)) {
      box->setChecked(true);
      return;
    }
}

} // namespace

// Runs every table row on a fresh fixture with two selected items of the row's kind, a focused,
// and a third unselected item that must stay exactly as it was.
TEST(FormDocProp, EachControlWritesItsFieldIntoEverySelectedItemOnly) {
  for (const TCase &c : Cases()) {
    SCOPED_TRACE(c.Control);
    TPropFixture f;
    TDocItem *a = f.AddItem(c.Kind, {100, 100, 400, 300});
    TDocItem *b = f.AddItem(c.Kind, {500, 500, 700, 900});
    TDocItem *other = f.AddItem(c.Kind, {50, 50, 90, 90});
    f.Select({a, b}, a);
    QWidget *control = f.Control(QLatin1String(c.Control));
    ASSERT_NE(control, nullptr);
    OpenExpanderOf(control);
    // AsStr serialises the whole item, so any stray write to the unselected item shows as a text
    // difference.
    const QString otherBefore = other->AsStr();
    const QString field = c.Field(*a);
    // Guards against a row that proves nothing: if the default already equals the expected text,
    // the row would pass without the control doing anything.
    ASSERT_NE(field, c.Expected) << "the case must change the field";
    const int undoBefore = f.Doc.UndoStack().Count();

    c.Set(f, control);

    EXPECT_EQ(c.Field(*a), c.Expected);
    EXPECT_EQ(c.Field(*b), c.Expected);
    EXPECT_EQ(other->AsStr(), otherBefore) << "an item that is not selected keeps its values";
    // Only "more than before" is required here; exactly one snapshot per change is checked in the
    // next test.
    EXPECT_GT(f.Doc.UndoStack().Count(), undoBefore) << "the change is an undo step";
    if (QLatin1String(c.Control).startsWith(QLatin1String("ColorButton"))) {
      // Colour rows go through PickColor, which records the prompt's caption and text; the text
      // part is expected to be empty.
      EXPECT_EQ(f.Asked, QStringLiteral("Change color|"));
    }
    // The change reaches the other clients: focusing the second item shows the value.
    f.Focus(b);
    // Focusing b refills every control from b. If filling fired the change handlers, a control
    // holding a converted or rounded value could write it back, and this check would catch it.
    EXPECT_EQ(c.Field(*b), c.Expected) << "filling the controls writes nothing back";
  }
}

// Two separate control changes must give exactly two undo entries, and undo must remove them
// newest first.
TEST(FormDocProp, OneSnapshotPerChangeAndUndoRestoresTheItem) {
  TPropFixture f;
  f.AddItem(TDocItemKind::Rectangle, {300, 300, 600, 600});
  const int before = f.Doc.UndoStack().Count();
  f.Spin("SpinEditRotationAngle")->setValue(30);
  EXPECT_EQ(f.Doc.UndoStack().Count(), before + 1);
  f.Spin("SpinEditOpacity")->setValue(50);
  EXPECT_EQ(f.Doc.UndoStack().Count(), before + 2);
  EXPECT_FLOAT_EQ(f.Items()[0]->Opacity, 0.5f);

  // The first undo reverts only the opacity, back to 1.0 (shown as 100 percent), while the earlier
  // rotation of 30 stays.
  f.Trigger("ActionUndo");
  ASSERT_EQ(f.Items().size(), 1u);
  EXPECT_FLOAT_EQ(f.Items()[0]->Opacity, 1.0f);
  EXPECT_FLOAT_EQ(f.Items()[0]->RotationAngle, 30.0f);
  f.Trigger("ActionUndo");
  EXPECT_FLOAT_EQ(f.Items()[0]->RotationAngle, 0.0f);
  // Neither change touched the position, so it is unchanged after both undos.
  EXPECT_FLOAT_EQ(f.Items()[0]->PosX, 300.0f);

  // Focusing the restored item shows it without writing anything.
  f.Focus(f.Items()[0]);
  // After focusing, the controls show the restored values: rotation 0 and opacity 100 percent.
  EXPECT_EQ(f.Spin("SpinEditRotationAngle")->value(), 0.0);
  EXPECT_EQ(f.Spin("SpinEditOpacity")->value(), 100.0);
  // Redo reapplies the rotation step, which shows that filling the controls left the redo entry in
  // place.
  f.Trigger("ActionRedo");
  EXPECT_FLOAT_EQ(f.Items()[0]->RotationAngle, 30.0f);
}

TEST(FormDocProp, FillingShowsTheItemAndWritesNothingBack) {
  TPropFixture f;
  // Fields are set directly, not through the panel. ResetUndo below starts from a state with no
  // undo step, so any snapshot taken while filling would show.
  TDocItem *item = f.AddItem(TDocItemKind::Image, {301, 150, 901, 750});
  item->Opacity = 0.5f;
  item->RotationAngle = 7.5f;
  item->ImageSettings.PaintMode = TDocImagePaintMode::Scaled;
  item->MiscSettings.SetValueInt(QStringLiteral("ReflectionOffset"), 20);
  item->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
  item->Fill.Kind = TDocBrushKind::Gradient;
  item->Fill.Gradient.Style = TDocGradientStyle::Radial;
  item->Fill.Gradient.Stops[0].Color = 0xFF112233u;
  TDocItem *other = f.AddItem(TDocItemKind::Text, {0, 0, 10, 10});
  other->TextSettings.Size = 10.1f;
  f.Doc.ResetUndo();
  const QString itemText = item->AsStr();

  f.Focus(item);
  // PosX 301 at 300 DPI is 1.0033 in. The spin box keeps two decimals, so it holds exactly 1.00.
  // The width of 600 px shows as 2.0 in.
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditPositionX")->value(), 1.0);
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditWidth")->value(), 2.0);
  // An opacity of 0.5 shows as 50 percent.
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditOpacity")->value(), 50.0);
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditRotationAngle")->value(), 7.5);
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditReflectionOffset")->value(), 20.0);
  // Index 3 of the fill type box is the radial gradient set above. The first colour button's
  // caption is gradient stop 0's colour in ColorText form.
  EXPECT_EQ(f.Control<QComboBox>(QStringLiteral("ComboBoxFillType"))->currentIndex(), 3);
  EXPECT_EQ(f.Control<QPushButton>(QStringLiteral("ColorButtonFillColor1"))->text(), QStringLiteral("#FF112233"));
  // Dependent rows and expanders follow the values shown.
  EXPECT_FALSE(f.Spin("SpinBoxImageScale")->isHidden());
  // Scaled paint mode shows the scale row and hides the alignment row, as in the paint mode table.
  EXPECT_TRUE(f.Control(QStringLiteral("LayoutImageAlign"))->isHidden());
  auto *shadow = f.Control<QGroupBox>(QStringLiteral("ExpanderEffectShadow"));
  EXPECT_TRUE(shadow->isChecked());
  // The shadow expander is checked because ShadowEnabled is true, and its content follows. The
  // reflection expander stays closed because only its offset was set, not its enable flag.
  EXPECT_FALSE(f.Control(QStringLiteral("ExpanderEffectShadowContent"))->isHidden());
  EXPECT_TRUE(f.Control(QStringLiteral("ExpanderEffectReflectionContent"))->isHidden());
  f.Focus(other);
  // A float size of 10.1 must show as "10.1", without the float's extra digits.
  EXPECT_EQ(f.Control<QComboBox>(QStringLiteral("ComboEditFontSize"))->currentText(), QStringLiteral("10.1"))
      << "the shortest text of the size";

  // Filling the panel for both items left the image item unchanged.
  EXPECT_EQ(item->AsStr(), itemText);
  EXPECT_FALSE(f.Doc.CanUndo()) << "filling took no snapshot";
  // After ResetUndo the stack holds one entry and CanUndo is false; filling must add no entry.
  EXPECT_EQ(f.Doc.UndoStack().Count(), 1);
}

// For each paint mode index the table states which rows show: alignment for 1 and 2, scale and
// offset for 3 only, none for 0. Each effect expander's content must then follow its check in both
// directions.
TEST(FormDocProp, PaintModeShowsItsRowsAndExpandersOpenWithTheirCheck) {
  TPropFixture f;
  f.AddItem(TDocItemKind::Image, {0, 0, 100, 100});
  // Selects the Mode tab. Visibility is checked with isHidden, which follows the row's own show
  // and hide state rather than whether its tab is on screen.
  f.ChooseTab(QStringLiteral("Mode"));
  auto visible = [&](const char *AName) { return !f.Control(QLatin1String(AName))->isHidden(); };
  auto *mode = f.Control<QComboBox>(QStringLiteral("ComboBoxImagePaintMode"));
  struct TRow {
    int Mode;
    bool Align, Scale;
  };
  for (TRow row : {TRow{0, false, false}, TRow{1, true, false}, TRow{2, true, false}, TRow{3, false, true}}) {
    mode->setCurrentIndex(row.Mode);
    EXPECT_EQ(visible("LayoutImageAlign"), row.Align) << row.Mode;
    EXPECT_EQ(visible("SpinBoxImageScale"), row.Scale) << row.Mode;
    EXPECT_EQ(visible("LayoutImageOffset"), row.Scale) << row.Mode;
  }
  for (const char *name : {"ExpanderEffectShadow", "ExpanderEffectMonochrome", "ExpanderEffectReflection"}) {
    auto *box = f.Control<QGroupBox>(QLatin1String(name));
    QWidget *content = f.Control(QLatin1String(name) + QStringLiteral("Content"));
    EXPECT_TRUE(content->isHidden()) << name;
    box->setChecked(true);
    EXPECT_FALSE(content->isHidden()) << name;
    box->setChecked(false);
    EXPECT_TRUE(content->isHidden()) << name;
  }
}

// Each new item is expected to take the focus, so the tabs shown follow its kind. The Code kind
// shows only its own tab.
TEST(FormDocProp, TabsFollowTheKindAndTheUsersChoiceIsKept) {
  TPropFixture f;
  struct TKindTabs {
    TDocItemKind Kind;
    QStringList Tabs;
  };
  const TKindTabs kinds[] = {
      {TDocItemKind::Rectangle, {"Fill", "Stroke", "Corners", "Effects"}},
      {TDocItemKind::Ellipse, {"Fill", "Stroke", "Effects"}},
      {TDocItemKind::Text, {"Text", "Fill", "Stroke", "Effects"}},
      {TDocItemKind::Image, {"File", "Mode", "Fill", "Stroke", "Effects"}},
      {TDocItemKind::Code, {"Code"}},
  };
  std::map<TDocItemKind, TDocItem *> items;
  for (const TKindTabs &k : kinds) {
    items[k.Kind] = f.AddItem(k.Kind, {0, 0, 50, 50});
    EXPECT_EQ(f.VisibleTabs(), k.Tabs) << qPrintable(EnumToName(k.Kind));
    // While the user has not chosen a tab, the first tab of the kind is current.
    EXPECT_EQ(f.CurrentTab(), k.Tabs.first()) << "no choice yet: the first tab";
    // The common top block shows for every kind.
    EXPECT_TRUE(f.Control(QStringLiteral("LayoutCommon"))->isVisibleTo(f.Edit.Layout()));
  }

  TDocItem *rect2 = f.AddItem(TDocItemKind::Rectangle, {60, 60, 90, 90});
  // Choosing Stroke records the user's choice, which must survive focus changes to any kind that
  // has a Stroke tab.
  f.ChooseTab(QStringLiteral("Stroke"));
  f.Focus(items[TDocItemKind::Rectangle]);
  EXPECT_EQ(f.CurrentTab(), QStringLiteral("Stroke"));
  // Code has no Stroke tab, so its own tab shows. The choice is not forgotten: Text then shows
  // Stroke again.
  f.Focus(items[TDocItemKind::Code]);
  EXPECT_EQ(f.CurrentTab(), QStringLiteral("Code"));
  f.Focus(items[TDocItemKind::Text]);
  EXPECT_EQ(f.CurrentTab(), QStringLiteral("Stroke"));
  f.Focus(rect2);
  EXPECT_EQ(f.CurrentTab(), QStringLiteral("Stroke"));

  // The page, and no focus at all, empty the panel.
  f.Doc.SetFocusedItem(f.Doc.Page());
  // Focusing the page node hides both the tab control and the top block; focusing an item brings
  // them back.
  EXPECT_TRUE(f.VisibleTabs().isEmpty());
  EXPECT_FALSE(f.Control(QStringLiteral("LayoutCommon"))->isVisibleTo(f.Edit.Layout()));
  f.Focus(rect2);
  EXPECT_FALSE(f.VisibleTabs().isEmpty());
  // With no focus at all the panel also drops its item, so DocItem gives null.
  f.Doc.SetFocusedItem(nullptr);
  EXPECT_TRUE(f.VisibleTabs().isEmpty());
  EXPECT_EQ(f.Edit.FormDocProp().DocItem(), nullptr);
}

// The panel shows the focused item but writes only to selected items. Setting Y to 2 in moves the
// selected item to 600 px and leaves the focused one at 0.
TEST(FormDocProp, AFocusedItemThatIsNotSelectedIsShownButNotChanged) {
  TPropFixture f;
  TDocItem *focused = f.AddItem(TDocItemKind::Rectangle, {0, 0, 300, 300});
  TDocItem *selected = f.AddItem(TDocItemKind::Rectangle, {600, 0, 900, 300});
  f.Select({selected}, focused);
  EXPECT_DOUBLE_EQ(f.Spin("SpinEditPositionX")->value(), 0.0) << "the focused item is shown";
  f.Spin("SpinEditPositionY")->setValue(2);
  EXPECT_FLOAT_EQ(selected->PosY, 600.0f);
  EXPECT_FLOAT_EQ(focused->PosY, 0.0f);

  // With nothing selected, a panel change writes to no item at all, the focused one included.
  f.Select({}, focused);
  const QString before = focused->AsStr();
  f.Spin("SpinEditPositionY")->setValue(3);
  EXPECT_EQ(focused->AsStr(), before);
  EXPECT_FLOAT_EQ(selected->PosY, 600.0f);
}

// Switching a solid fill to radial must carry the solid colour into stop 0, keep stop 1, and keep
// the start and stop positions, so the angle box still reads 30.
TEST(FormDocProp, RadialGradientTakesBothButtonColoursAndKeepsTheAngle) {
  TPropFixture f;
  TDocItem *item = f.AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
  item->Fill.Kind = TDocBrushKind::Solid;
  item->Fill.Color = 0xFFAA0000u;
  item->Fill.Gradient.Stops[1].Color = 0xFF0000BBu;
  // Start and stop positions for 30 degrees are set before focusing, so the angle box must be
  // filled from those positions.
  TnGradientAngle::AngleToStartStopPosition(30, item->Fill.Gradient);
  const TPointF start = item->Fill.Gradient.StartPosition;
  const TPointF stop = item->Fill.Gradient.StopPosition;
  f.Focus(item);

  f.Control<QComboBox>(QStringLiteral("ComboBoxFillType"))->setCurrentIndex(3);
  EXPECT_EQ(item->Fill.Kind, TDocBrushKind::Gradient);
  EXPECT_EQ(item->Fill.Gradient.Style, TDocGradientStyle::Radial);
  EXPECT_EQ(item->Fill.Color, 0xFFAA0000u);
  EXPECT_EQ(item->Fill.Gradient.Stops[0].Color, 0xFFAA0000u);
  EXPECT_EQ(item->Fill.Gradient.Stops[1].Color, 0xFF0000BBu);
  EXPECT_EQ(item->Fill.Gradient.StartPosition, start);
  EXPECT_EQ(item->Fill.Gradient.StopPosition, stop);
  EXPECT_EQ(f.Spin("SpinEditFillGradientAngle")->value(), 30.0);
}

// Both brushes are checked the same way: the second colour and the angle take input only for
// gradients, while the first colour always does.
TEST(FormDocProp, GradientColourAndAngleTakeInputOnlyForGradientKinds) {
  TPropFixture f;
  TDocItem *solid = f.AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
  solid->Fill.Kind = TDocBrushKind::Solid;
  solid->Stroke.Kind = TDocBrushKind::Solid;
  TDocItem *gradient = f.AddItem(TDocItemKind::Rectangle, {200, 0, 300, 100});
  gradient->Fill.Kind = TDocBrushKind::Gradient;
  gradient->Stroke.Kind = TDocBrushKind::Gradient;
  gradient->Stroke.Gradient.Style = TDocGradientStyle::Radial;
  for (const char *brush : {"Fill", "Stroke"}) {
    SCOPED_TRACE(brush);
    const QString type = brush == QLatin1String("Fill") ? QStringLiteral("ComboBoxFillType")
                                                          : QStringLiteral("ComboBoxStrokeFillType");
    QWidget *first = f.Control(QStringLiteral("ColorButton%1Color1").arg(QLatin1String(brush)));
    QWidget *second = f.Control(QStringLiteral("ColorButton%1Color2").arg(QLatin1String(brush)));
    QWidget *angle = f.Control(QStringLiteral("SpinEdit%1GradientAngle").arg(QLatin1String(brush)));
    // Shown items: a solid one, then a gradient one.
    f.Focus(solid);
    EXPECT_FALSE(second->isEnabled());
    EXPECT_FALSE(angle->isEnabled());
    f.Focus(gradient);
    EXPECT_TRUE(second->isEnabled());
    EXPECT_TRUE(angle->isEnabled());
    // Chosen in the box: none, solid, linear, radial.
    for (int index : {1, 0, 2, 1, 3}) {
      // The index order visits solid, none, linear, solid, radial, so each enable state is reached
      // from both an enabled and a disabled neighbour. Indexes 2 and 3 are the gradients.
      f.Control<QComboBox>(type)->setCurrentIndex(index);
      EXPECT_EQ(second->isEnabled(), index >= 2) << index;
      EXPECT_EQ(angle->isEnabled(), index >= 2) << index;
      EXPECT_TRUE(first->isEnabled()) << index;
    }
  }
}

// Defaults are shown unrounded, and out-of-range input is clamped before it reaches the item.
TEST(FormDocProp, ShadowDistanceAndSoftnessTakeWhatTheEffectDraws) {
  TPropFixture f;
  TDocItem *item = f.AddItem(TDocItemKind::Rectangle, {0, 0, 100, 100});
  QDoubleSpinBox *distance = f.Spin("SpinEditShadowDistance");
  QDoubleSpinBox *softness = f.Spin("SpinEditShadowSoftness");
  OpenExpanderOf(distance);
  // The defaults shown as they are (a softness of 0.6 is no 1).
  EXPECT_DOUBLE_EQ(distance->value(), 6.0);
  EXPECT_NEAR(softness->value(), 0.6, 1e-6);
  // Distance has no decimals, so 6 shows as "6 px". Softness has one decimal, so 0.6 stays 0.6
  // rather than rounding to 1.
  EXPECT_EQ(distance->text(), QStringLiteral("6 px"));
  struct TRange {
    QDoubleSpinBox *Spin;
    const char *Setting;
    double Min, Max;
  };
  for (const TRange &r : {TRange{distance, "ShadowDistance", 0, 500}, TRange{softness, "ShadowSoftness", 0, 100}}) {
    SCOPED_TRACE(r.Setting);
    // QDoubleSpinBox clamps setValue to its range: 600 for the distance stores 500, and -5 stores
    // 0.
    r.Spin->setValue(r.Max + 100);
    EXPECT_EQ(Misc(*item, r.Setting), Num(r.Max));
    r.Spin->setValue(-5);
    EXPECT_EQ(Misc(*item, r.Setting), Num(r.Min));
  }
  // A value with one decimal passes to the setting unchanged.
  softness->setValue(2.5);
  EXPECT_EQ(Misc(*item, "ShadowSoftness"), QStringLiteral("2.5"));
}

// Position and size follow the page units. Stroke thickness, corners, shadow distance and
// reflection offset stay in pixels whatever unit the page uses.
TEST(FormDocProp, LengthsShowTheirUnitAndFollowThePagesUnits) {
  TPropFixture f;
  TDocItem *item = f.AddItem(TDocItemKind::Rectangle, {300, 600, 900, 1200});
  const char *inPage[] = {"SpinEditPositionX", "SpinEditPositionY", "SpinEditWidth", "SpinEditHeight"};
  const char *inPixels[] = {"SpinEditStrokeThickness", "SpinEditCornerX", "SpinEditCornerY", "SpinEditShadowDistance",
                            "SpinEditReflectionOffset"};
  struct TUnitCase {
    TnUnits Units;
    QString Suffix;
    double X; // PosX 300 at 300 DPI
  };
  for (const TUnitCase &c : {TUnitCase{TnUnits::Inch, " in", 1}, TUnitCase{TnUnits::CM, " cm", 2.54},
                             TUnitCase{TnUnits::MM, " mm", 25.4}, TUnitCase{TnUnits::Pixel, " px", 300}}) {
    SCOPED_TRACE(qPrintable(c.Suffix));
    // As the page dialog hands its change on.
    f.Doc.Page()->Data()->Units = c.Units;
    // The units are changed directly and clients are notified, so the panel must relabel and
    // reconvert without a refocus.
    f.Doc.ClientsUpdateItem(f.Doc.Page(), nullptr);
    for (const char *name : inPage) EXPECT_EQ(f.Spin(name)->suffix(), c.Suffix) << name;
    for (const char *name : inPixels) EXPECT_EQ(f.Spin(name)->suffix(), QStringLiteral(" px")) << name;
    // PosX 300 px at 300 DPI reads 1 in, 2.54 cm, 25.4 mm or 300 px, within 0.01.
    EXPECT_NEAR(f.Spin("SpinEditPositionX")->value(), c.X, 0.01);
    EXPECT_TRUE(f.Spin("SpinEditPositionX")->text().endsWith(c.Suffix));
  }
  // Typed after the change, in the new unit.
  QDoubleSpinBox *y = f.Spin("SpinEditPositionY");
  // The loop ends in pixels, so typing 450 stores 450 px unchanged.
  y->selectAll();
  QTest::keyClicks(y, QStringLiteral("450"));
  EXPECT_FLOAT_EQ(item->PosY, 450.0f);
}

// Text that does not start with a number must leave both selected items' sizes and the undo stack
// untouched. It shows an error label instead of a dialog.
TEST(FormDocProp, AFontSizeThatIsNoNumberChangesNothingAndSaysSo) {
  TPropFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Text, {0, 0, 100, 100});
  TDocItem *b = f.AddItem(TDocItemKind::Text, {0, 200, 100, 300});
  f.Select({a, b}, a);
  f.Doc.ResetUndo();
  auto *size = f.Control<QComboBox>(QStringLiteral("ComboEditFontSize"));
  auto *error = f.Control<QLabel>(QStringLiteral("LabelFontSizeError"));
  EXPECT_TRUE(error->isHidden());
  const float sizeBefore = a->TextSettings.Size;
  // None of them starts with a number, so no keystroke applies anything.
  for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("x12"), QString()}) {
    // The empty entry is made by deleting the selected text. QString::contains of an empty string
    // is always true, so for that entry only the label's visibility tells anything.
    size->lineEdit()->selectAll();
    if (bad.isEmpty())
      QTest::keyClick(size->lineEdit(), Qt::Key_Delete);
    else
      QTest::keyClicks(size->lineEdit(), bad);
    EXPECT_FLOAT_EQ(a->TextSettings.Size, sizeBefore) << qPrintable(bad);
    EXPECT_FLOAT_EQ(b->TextSettings.Size, sizeBefore) << qPrintable(bad);
    EXPECT_FALSE(error->isHidden()) << qPrintable(bad);
    EXPECT_TRUE(error->text().contains(bad)) << qPrintable(error->text());
  }
  // No rejected keystroke took a snapshot.
  EXPECT_FALSE(f.Doc.CanUndo());
  EXPECT_EQ(f.Answers.Asked(), QStringList()) << "no dialog interrupts the typing";

  // Typing a valid number hides the label and applies to both selected items; choosing the list's
  // own entry 72 applies as well.
  size->lineEdit()->selectAll();
  QTest::keyClicks(size->lineEdit(), QStringLiteral("18"));
  EXPECT_FLOAT_EQ(a->TextSettings.Size, 18.0f);
  EXPECT_FLOAT_EQ(b->TextSettings.Size, 18.0f);
  EXPECT_TRUE(error->isHidden());
  size->setCurrentIndex(size->findText(QStringLiteral("72")));
  EXPECT_FLOAT_EQ(b->TextSettings.Size, 72.0f) << "choosing from the list applies too";
}

// A drop takes the first file with a picture extension and ignores the rest; a drop with no such
// file changes nothing. Browse opens a file prompt at the current filename.
TEST(FormDocProp, DroppedAndBrowsedImageFilesBecomeTheFilename) {
  TPropFixture f;
  TDocItem *item = f.AddItem(TDocItemKind::Image, {0, 0, 100, 100});
  auto *drop = f.Control(QStringLiteral("LayoutImageDropArea"));
  auto *edit = f.Control<QLineEdit>(QStringLiteral("EditImageFilename"));
  // Enter and drop events are sent by hand. The enter must be accepted and must settle on a link
  // action, since Qt delivers a drop only to a widget that accepted the drag enter.
  auto dropFiles = [&](const QStringList &APaths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : APaths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drop, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drop, &ev);
  };
  // Photo.PNG wins over b.jpg because it comes first, and its upper-case extension still counts.
  dropFiles({QStringLiteral("/tmp/notes.txt"), QStringLiteral("/tmp/Photo.PNG"), QStringLiteral("/tmp/b.jpg")});
  EXPECT_EQ(item->Filename, QStringLiteral("/tmp/Photo.PNG"));
  EXPECT_EQ(edit->text(), item->Filename);
  // Only the last extension counts, so photo.jpg.gif is not taken as a picture here.
  dropFiles({QStringLiteral("/tmp/readme.txt"), QStringLiteral("/tmp/photo.jpg.gif")});
  EXPECT_EQ(item->Filename, QStringLiteral("/tmp/Photo.PNG")) << "no picture file, no change";
  dropFiles({QStringLiteral("/tmp/x.JPEG")});
  EXPECT_EQ(item->Filename, QStringLiteral("/tmp/x.JPEG"));

  TnDlgPrompt seen;
  // Answers the file prompt with a chosen path and keeps a copy of the prompt, to check how it was
  // asked.
  f.Answers.Push([&](TnDlgPrompt &APrompt) {
    seen = APrompt;
    APrompt.Accepted = true;
    APrompt.ResultPath = QStringLiteral("/photos/chosen.jpg");
  });
  f.Control<QPushButton>(QStringLiteral("ButtonImageFilenameBrowse"))->click();
  EXPECT_EQ(item->Filename, QStringLiteral("/photos/chosen.jpg"));
  EXPECT_EQ(seen.Kind, TnDlgPromptKind::FileOpen);
  EXPECT_EQ(seen.InitialPath, QStringLiteral("/tmp/x.JPEG"));
  EXPECT_EQ(seen.Filter, QStringLiteral("Image Files (*.jpg;*.png)|*.jpg;*.png"));
  EXPECT_EQ(seen.DefaultExt, QStringLiteral(".jpg"));
  // A cancelled prompt leaves the filename as it was.
  f.Answers.PushPathCancel();
  f.Control<QPushButton>(QStringLiteral("ButtonImageFilenameBrowse"))->click();
  EXPECT_EQ(item->Filename, QStringLiteral("/photos/chosen.jpg"));
}

// Each placeholder button opens a list prompt. The chosen name goes in brackets at the caret, and
// Cancel leaves the text alone.
TEST(FormDocProp, InsertPlaceholderPutsTheChosenNameAtTheCaret) {
  TPropFixture f;
  f.Doc.PlaceHolderList.Assign(
      QStringList{QStringLiteral("Firstname=Ann"), QStringLiteral("Barcode"), QStringLiteral("IndivPhoto1")});
  struct TField {
    TDocItemKind Kind;
    const char *Button;
    const char *Field;
    const char *Choice; // a photo's source is offered the photo placeholders only
  };
  for (TField t : {TField{TDocItemKind::Image, "ButtonImageInsertPlaceholder", "EditImageFilename", "IndivPhoto1"},
                   TField{TDocItemKind::Text, "ButtonTextInsertPlaceholder", "MemoText", "Barcode"},
                   TField{TDocItemKind::Code, "ButtonCodeInsertPlaceholder", "MemoCodeText", "Barcode"}}) {
    SCOPED_TRACE(t.Button);
    TDocItem *item = f.AddItem(t.Kind, {0, 0, 100, 100});
    QWidget *field = f.Control(QLatin1String(t.Field));
    // The image filename is a line edit and the texts are plain text memos; both get "ab" with the
    // caret between the two letters.
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
      edit->setText(QStringLiteral("ab"));
      edit->setCursorPosition(1);
    } else {
      auto *memo = static_cast<QPlainTextEdit *>(field);
      memo->setPlainText(QStringLiteral("ab"));
      QTextCursor c = memo->textCursor();
      c.setPosition(1);
      memo->setTextCursor(c);
    }
    f.Answers.Push([&](TnDlgPrompt &APrompt) {
      const QList<QListWidgetItem *> found =
          APrompt.Dlg->List()->findItems(QLatin1String(t.Choice), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      APrompt.Dlg->List()->setCurrentItem(found.first());
      APrompt.Dlg->Button(TnModalResult::OK)->click();
    });
    // An image item stores the placeholder in its filename, the other kinds in their text.
    auto value = [&] { return t.Kind == TDocItemKind::Image ? item->Filename : item->Text; };
    // Caret 1 in "ab" with the choice Barcode gives "a[Barcode]b".
    const QString expected = QStringLiteral("a[%1]b").arg(QLatin1String(t.Choice));
    f.Control<QPushButton>(QLatin1String(t.Button))->click();
    EXPECT_EQ(value(), expected);
    f.Answers.PushResult(TnModalResult::Cancel);
    f.Control<QPushButton>(QLatin1String(t.Button))->click();
    EXPECT_EQ(value(), expected);
  }
}

// Each listed control must carry a non-empty accessible name; two of the names are checked
// exactly.
TEST(FormDocProp, EveryControlIsNamedForAssistiveTechnology) {
  TPropFixture f;
  const char *names[] = {
      "SpinEditPositionX", "SpinEditPositionY", "SpinEditWidth", "SpinEditHeight", "SpinEditRotationAngle",
      "SpinEditOpacity", "EditImageFilename", "ButtonImageInsertPlaceholder", "ButtonImageFilenameBrowse",
      "LayoutImageDropArea", "ComboBoxImagePaintMode", "ComboBoxImageAlignH", "ComboBoxImageAlignV",
      "SpinBoxImageScale", "SpinBoxImageDeltaX", "SpinBoxImageDeltaY", "ComboBoxImageCropMode",
      "ComboBoxImageAutoRotateMode", "MemoText", "ButtonTextInsertPlaceholder", "ComboEditFontSize",
      "FontNamePicker", "ButtonFontBold", "ButtonFontItalic", "ComboBoxTextAlignH", "ComboBoxTextAlignV",
      "ComboBoxTextCaseChange", "CheckBoxTextWordWrap", "MemoCodeText", "ButtonCodeInsertPlaceholder",
      "ComboBoxCodeKind", "ColorButtonCodeColor", "ComboBoxFillType", "ColorButtonFillColor1",
      "ColorButtonFillColor2", "SpinEditFillGradientAngle", "ComboBoxStrokeFillType", "ColorButtonStrokeColor1",
      "ColorButtonStrokeColor2", "SpinEditStrokeGradientAngle", "SpinEditStrokeThickness", "ComboBoxStrokeDash",
      "ComboBoxStrokeCap", "ComboBoxCornerType", "SpinEditCornerX", "SpinEditCornerY", "CheckGroupPickerCorners",
      "CheckGroupPickerSides", "ExpanderEffectShadow", "SpinEditShadowDirection", "SpinEditShadowDistance",
      "SpinEditShadowOpacity", "SpinEditShadowSoftness", "ColorButtonShadowColor", "ExpanderEffectMonochrome",
      "ExpanderEffectReflection", "SpinEditReflectionLength", "SpinEditReflectionOffset",
      "SpinEditReflectionOpacity", "TabItemPropImageFile", "TabItemPropImageMode", "TabItemPropText",
      "TabItemPropCode", "TabItemPropFill", "TabItemPropStroke", "TabItemPropCorners", "TabItemPropEffects"};
  for (const char *name : names) {
    // Control already records a failure for a missing name; the null check only keeps the loop
    // from crashing.
    if (QWidget *w = f.Control(QLatin1String(name))) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
  }
  EXPECT_EQ(f.Control(QStringLiteral("SpinBoxImageDeltaX"))->accessibleName(), QStringLiteral("Offset X"));
  EXPECT_EQ(f.Control(QStringLiteral("ComboEditFontSize"))->accessibleName(), QStringLiteral("Font"));

  // Ranges, steps and decimals as the boxes offer them.
  struct TRange {
    const char *Name;
    double Min, Max, Step;
    int Decimals;
  };
  // Opacity has no decimals and runs from 0 to 100, because it is shown in percent. The reflection
  // offset steps by 10 whole pixels.
  for (TRange r : {TRange{"SpinEditPositionX", -99999, 99999, 1, 2}, TRange{"SpinEditWidth", 0, 99999, 1, 2},
                   TRange{"SpinEditRotationAngle", -359, 359, 0.25, 2}, TRange{"SpinEditOpacity", 0, 100, 1, 0},
                   TRange{"SpinBoxImageScale", 1, 5, 0.1, 2}, TRange{"SpinBoxImageDeltaY", -1, 1, 0.1, 2},
                   TRange{"SpinEditShadowSoftness", 0, 100, 0.1, 1},
                   TRange{"SpinEditShadowDistance", 0, 500, 1, 0}, TRange{"SpinEditReflectionLength", 0.1, 1, 0.1, 2},
                   TRange{"SpinEditReflectionOffset", 0, 500, 10, 0}, TRange{"SpinEditStrokeThickness", 0, 99999, 1, 0}}) {
    QDoubleSpinBox *s = f.Spin(r.Name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->minimum(), r.Min) << r.Name;
    EXPECT_EQ(s->maximum(), r.Max) << r.Name;
    EXPECT_EQ(s->singleStep(), r.Step) << r.Name;
    EXPECT_EQ(s->decimals(), r.Decimals) << r.Name;
  }
}

// This mode keeps the placeholder button but hides the browse button and the drop area. Switching
// to Full shows them again without a refocus.
TEST(FormDocProp, SimpleWithPropertiesHidesBrowseAndDropArea) {
  TPropFixture f(TDocEditMode::SimpleWithProperties);
  f.AddItem(TDocItemKind::Image, {0, 0, 100, 100});
  EXPECT_TRUE(f.Control(QStringLiteral("ButtonImageFilenameBrowse"))->isHidden());
  EXPECT_TRUE(f.Control(QStringLiteral("LayoutImageDropArea"))->isHidden());
  EXPECT_FALSE(f.Control(QStringLiteral("ButtonImageInsertPlaceholder"))->isHidden());
  f.Edit.SetMode(TDocEditMode::Full);
  EXPECT_FALSE(f.Control(QStringLiteral("ButtonImageFilenameBrowse"))->isHidden());
  EXPECT_FALSE(f.Control(QStringLiteral("LayoutImageDropArea"))->isHidden());
}

// At the designer's default size every control of every tab lies inside the
// part of the panel that is seen: nothing runs past its right edge.
TEST(FormDocProp, EveryTabFitsThePanelAtTheDefaultWindowSize) {
  TPropFixture f;
  // Sets the default window size. processEvents below lets the layouts settle after each change of
  // tab or expander.
  f.Edit.Layout()->resize(1280, 720);
  QWidget *prop = f.Control(QStringLiteral("LayoutDocControlProp"));
  auto *tabs = f.Control<QTabWidget>(QStringLiteral("TabControlProp"));
  // Compares only left and right edges, in the panel's coordinates; content that runs past the
  // bottom is left to the scroll area.
  auto inside = [prop](QWidget *AW, QRect AArea) {
    const QRect r(AW->mapTo(prop, QPoint(0, 0)), AW->size());
    return r.left() >= AArea.left() && r.right() <= AArea.right();
  };
  auto checkAll = [&](QWidget *ARoot, QRect AArea, const QString &AWhere) {
    for (QWidget *w : ARoot->findChildren<QWidget *>()) {
      // Inner parts of spin boxes and combos are skipped, because they lie inside their owner, and
      // the owner is checked itself.
      if (!w->isVisibleTo(prop) || w->parentWidget()->inherits("QAbstractSpinBox") ||
          w->parentWidget()->inherits("QComboBox"))
        continue;
      EXPECT_TRUE(inside(w, AArea)) << qPrintable(AWhere) << ": " << w->metaObject()->className() << " "
                                    << qPrintable(w->objectName() + u' ' + w->accessibleName()) << " at "
                                    << w->mapTo(prop, QPoint(0, 0)).x() << " width " << w->width() << " in "
                                    << AArea.right();
    }
  };
  for (TDocItemKind kind : {TDocItemKind::Rectangle, TDocItemKind::Text, TDocItemKind::Image, TDocItemKind::Code}) {
    f.AddItem(kind, {0, 0, 100, 100});
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      // Checking every group box opens all expanders, so their content is measured too.
      for (QGroupBox *box : tabs->widget(i)->findChildren<QGroupBox *>()) box->setChecked(true);
      QApplication::processEvents();
      const QString where = EnumToName(kind) + u'/' + tabs->tabText(i);
      // Each tab page is a QScrollArea. Its viewport must lie inside the panel, and every visible
      // widget on the page must lie inside the viewport's horizontal range.
      auto *scroll = static_cast<QScrollArea *>(tabs->widget(i));
      const QRect seen(scroll->viewport()->mapTo(prop, QPoint(0, 0)), scroll->viewport()->size());
      ASSERT_TRUE(inside(scroll->viewport(), prop->rect())) << qPrintable(where);
      checkAll(scroll->widget(), seen, where);
      checkAll(f.Control(QStringLiteral("LayoutCommon")), prop->rect(), where + QStringLiteral("/top"));
    }
  }
}

// The font list must name each installed family once, drawn in its own face and without a foundry
// suffix. A template family that is not installed is shown as a placeholder and is not replaced.
TEST(FormDocProp, TheFontListNamesEachFamilyOnceInItsFaceAndMarksAMissingOne) {
  TPropFixture f;
  TDocItem *item = f.AddItem(TDocItemKind::Text, {0, 0, 100, 100});
  auto *fonts = f.Control<QComboBox>(QStringLiteral("FontNamePicker"));
  QStringList listed;
  for (int i = 0; i < fonts->count(); ++i) {
    listed << fonts->itemText(i);
    // Each entry's FontRole data is a font of that entry's family, which is how the entry is drawn
    // in its own face.
    EXPECT_EQ(fonts->itemData(i, Qt::FontRole).value<QFont>().family(), fonts->itemText(i));
  }
  EXPECT_FALSE(listed.isEmpty());
  EXPECT_EQ(QStringList(listed).filter(QStringLiteral(" [")), QStringList()) << "no foundry in a name";
  QStringList once = listed;
  once.removeDuplicates();
  EXPECT_EQ(once.size(), listed.size()) << "each family once";
  // QFontDatabase can name a family with a foundry in brackets. Cutting at " [" gives the name the
  // list must contain.
  for (const QString &family : QFontDatabase::families())
    EXPECT_TRUE(listed.contains(family.section(QStringLiteral(" ["), 0, 0))) << qPrintable(family);

  // A family the template names but this machine lacks: named, marked, kept.
  item->TextSettings.Name = QStringLiteral("Zq Missing Family");
  f.Doc.ClientsUpdateItems(nullptr);
  // The unknown family has no index, so the combo shows its placeholder text with the marker, and
  // the item keeps the name.
  EXPECT_EQ(fonts->currentIndex(), -1);
  EXPECT_EQ(fonts->placeholderText(), QStringLiteral("Zq Missing Family (not installed)"));
  EXPECT_EQ(item->TextSettings.Name, QStringLiteral("Zq Missing Family"));
  item->TextSettings.Name = Family();
  // Refilling with an installed family selects it and clears the placeholder.
  f.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(fonts->currentText(), Family());
  EXPECT_TRUE(fonts->placeholderText().isEmpty());
}
