/*
 * Edits a document's page settings in a dialog: units, DPI, orientation, size, background colour
 * and output file extension, plus the page's notes and the tree's placeholder list. Init must come
 * first: it stores the tree and makes the dialog object that ShowDialog needs, and without it
 * ShowDialog returns false. ShowDialog fills the controls from FDocItem, embeds the form in an
 * OK/Cancel message and, only on OK, writes the values back to FDocItem and the tree. FDocItem
 * keeps sizes in pixels, while the form shows them in the chosen units at the shown DPI. FUpdating
 * makes the change handlers ignore the form's own changes to its controls.
 */
#include "Form.DocPage.h"

#include "Obj.DocTree.h"
#include "Obj.DocValues.h"
#include "Obj.nStringList.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nWidgetKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// Key of the output file extension in the page's misc settings; FillControls reads it and
// WriteBack writes it.
const QString kOutputFormat = QStringLiteral("OutputFormat");

// Index values of FComboOrientation, in the order BuildSettings adds its entries.
enum TOrientation { Landscape = 0, Portrait = 1 };

QDoubleSpinBox *NewSpin(QWidget *AParent, const char *AName, double AMin, double AMax) {
  auto *spin = new QDoubleSpinBox(AParent); // owned by AParent
  spin->setObjectName(QLatin1String(AName));
  spin->setRange(AMin, AMax);
  return spin;
}

QComboBox *NewCombo(QWidget *AParent, const char *AName, const QStringList &AEntries) {
  auto *combo = new QComboBox(AParent); // owned by AParent
  combo->setObjectName(QLatin1String(AName));
  combo->addItems(AEntries);
  return combo;
}

// A button of this form: Enter anywhere in it confirms the dialog, also
// after a click here.
QPushButton *FormButton(QWidget *AParent, const char *AName, const QString &AText) {
  QPushButton *button = TnWidgetKit::Button(AParent, AName, AText);
  button->setAutoDefault(false);
  return button;
}

// Eight upper-case hex digits, zero padded; e.g. 0xFF3B3B3B gives "#FF3B3B3B" and 0xFF gives
// "#000000FF".
QString ColorText(TAlphaColor AColor) { return QStringLiteral("#%1").arg(AColor, 8, 16, QLatin1Char('0')).toUpper(); }

} // namespace

TFormDocPage::TFormDocPage(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("LayoutForm"));
  resize(720, 420);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(16);
  // Stretch 0 for the settings and 1 for the tabs, so the notes take any extra width.
  row->addLayout(BuildSettings(), 0);
  auto *tabs = new QTabWidget(this); // owned by the form
  tabs->setObjectName(QStringLiteral("TabsNotes"));
  tabs->setAccessibleName(QStringLiteral("Notes and placeholders"));
  row->addWidget(tabs, 1);
  BuildNotesTab(tabs);
  BuildPlaceholdersTab(tabs);
  // Down the settings, then into the notes and placeholders.
  QWidget *const order[] = {FComboUnits,
                            FSpinDpi,
                            FComboOrientation,
                            FSpinWidth,
                            FSpinHeight,
                            FButtonBackgroundColor,
                            FCheckRealign,
                            FComboFileExt,
                            tabs,
                            FMemoNotes,
                            FMemoPlaceholders,
                            FButtonClearPlaceholders,
                            FButtonAddDefaultPlaceholders};
  // Links each control to the next, so Tab walks the list from first to last.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  // Connected only after every control exists, because the lambdas use the member pointers.
  ConnectControls();
}

TFormDocPage::~TFormDocPage() = default;

// Left: the page settings, one labelled control a row.
QGridLayout *TFormDocPage::BuildSettings() {
  auto *grid = new QGridLayout();
  grid->setVerticalSpacing(8);
  // Grid row of the next control; both addRow and the realign check box advance it.
  int line = 0;
  auto addRow = [&](const QString &ACaption, QWidget *AControl) {
    auto *label = new QLabel(ACaption, this); // owned by the form
    // The buddy lets the label's mnemonic focus the control; the caption also becomes the
    // control's accessible name.
    label->setBuddy(AControl);
    AControl->setAccessibleName(ACaption);
    grid->addWidget(label, line, 0);
    grid->addWidget(AControl, line, 1);
    ++line;
  };
  // The entry order must match TnUnits, because the code converts between the index and the enum
  // in both directions.
  FComboUnits = NewCombo(this, "ComboUnits",
                         {QStringLiteral("Pixel"), QStringLiteral("Inch"), QStringLiteral("CM"), QStringLiteral("MM")});
  addRow(QStringLiteral("Units"), FComboUnits);
  // The box clamps the page's DPI to 50..2400 and shows whole numbers only.
  FSpinDpi = NewSpin(this, "SpinDpi", 50, 2400);
  FSpinDpi->setDecimals(0);
  addRow(QStringLiteral("DPI"), FSpinDpi);
  FComboOrientation = NewCombo(this, "ComboOrientation", {QStringLiteral("Landscape"), QStringLiteral("Portrait")});
  addRow(QStringLiteral("Orientation"), FComboOrientation);
  // The range is in the current units, so a converted value above 3000 or below 1 is clamped.
  FSpinWidth = NewSpin(this, "SpinWidth", 1, 3000);
  addRow(QStringLiteral("Width"), FSpinWidth);
  FSpinHeight = NewSpin(this, "SpinHeight", 1, 3000);
  addRow(QStringLiteral("Height"), FSpinHeight);
  FButtonBackgroundColor = FormButton(this, "ButtonBackgroundColor", QString());
  addRow(QStringLiteral("Background color"), FButtonBackgroundColor);
  // Spans both columns without a label, so its own text serves as its accessible name.
  FCheckRealign = new QCheckBox(QStringLiteral("Rescale layers according to the size parameters set above"), this);
  FCheckRealign->setObjectName(QStringLiteral("CheckRealign"));
  FCheckRealign->setAccessibleName(FCheckRealign->text());
  FCheckRealign->setChecked(true);
  grid->addWidget(FCheckRealign, line++, 0, 1, 2);
  // FillControls matches these entries without regard to case.
  FComboFileExt = NewCombo(this, "ComboFileExt", {QStringLiteral(".jpg"), QStringLiteral(".png")});
  addRow(QStringLiteral("File extension"), FComboFileExt);
  grid->setRowStretch(line, 1);
  return grid;
}

// A tab of a hint above a memo; the memo is named for assistive technology.
QPlainTextEdit *TFormDocPage::AddMemoTab(QTabWidget *ATabs, const QString &ACaption, const char *AName,
                                         const QString &AHint, QVBoxLayout *&ALayout) {
  auto *tab = new QWidget(ATabs); // owned by the tab widget
  // Passed out so the caller can add controls below the memo, as the placeholders tab does with
  // its buttons.
  ALayout = new QVBoxLayout(tab);
  ALayout->addWidget(TnWidgetKit::Note(AHint, tab));
  auto *memo = new QPlainTextEdit(tab);
  memo->setObjectName(QLatin1String(AName));
  memo->setAccessibleName(ACaption);
  memo->setAccessibleDescription(AHint);
  // Tab leaves the memo instead of inserting a tab character, so the form's tab order still works.
  memo->setTabChangesFocus(true);
  ALayout->addWidget(memo, 1);
  ATabs->addTab(tab, ACaption);
  return memo;
}

void TFormDocPage::BuildNotesTab(QTabWidget *ATabs) {
  QVBoxLayout *layout = nullptr;
  FMemoNotes = AddMemoTab(ATabs, QStringLiteral("Notes"), "MemoNotes",
                          QStringLiteral("Informations about this template"), layout);
}

void TFormDocPage::BuildPlaceholdersTab(QTabWidget *ATabs) {
  QVBoxLayout *layout = nullptr;
  FMemoPlaceholders = AddMemoTab(
      ATabs, QStringLiteral("Placeholders"), "MemoPlaceholders",
      QStringLiteral("During editing a placeholder can be replaced with a value (e.g. LastName=Miller)"), layout);
  // The memo's parent is the tab page AddMemoTab created, so the buttons go on the same page.
  QWidget *tab = FMemoPlaceholders->parentWidget();
  auto *buttons = new QHBoxLayout();
  FButtonClearPlaceholders = FormButton(tab, "ButtonClearPlaceholders", QStringLiteral("Clear"));
  FButtonAddDefaultPlaceholders =
      FormButton(tab, "ButtonAddDefaultPlaceholders", QStringLiteral("Add Default Placeholders"));
  buttons->addWidget(FButtonClearPlaceholders);
  buttons->addWidget(FButtonAddDefaultPlaceholders);
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

void TFormDocPage::ConnectControls() {
  // Each handler returns at once while FUpdating is set, so values set in code do not start
  // further updates.
  QObject::connect(FComboUnits, &QComboBox::currentIndexChanged, this, [this] { UnitsChanged(); });
  QObject::connect(FComboOrientation, &QComboBox::currentIndexChanged, this, [this] { OrientationChanged(); });
  QObject::connect(FSpinWidth, &QDoubleSpinBox::valueChanged, this, [this] { SizeChanged(); });
  QObject::connect(FSpinHeight, &QDoubleSpinBox::valueChanged, this, [this] { SizeChanged(); });
  QObject::connect(FButtonBackgroundColor, &QPushButton::clicked, this, [this] { ChooseBackgroundColor(); });
  QObject::connect(FButtonClearPlaceholders, &QPushButton::clicked, this, [this] { FMemoPlaceholders->clear(); });
  QObject::connect(FButtonAddDefaultPlaceholders, &QPushButton::clicked, this, [this] { AddDefaultPlaceholders(); });
}

void TFormDocPage::Init(TDocTree *ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode) {
  FDocTree = ADocTree;
  FDlg = TnDlg::CreateDlg(AStyleDlg);
  QPalette pal = palette();
  // Dark grey or white; the palette colour is painted only because of setAutoFillBackground below.
  pal.setColor(QPalette::Window, QColor::fromRgba(AIsDarkMode ? 0xFF3B3B3Bu : 0xFFFFFFFFu));
  setPalette(pal);
  setAutoFillBackground(true);
}

bool TFormDocPage::RealignControls() const { return FCheckRealign->isChecked(); }

void TFormDocPage::SetRealignControls(bool AValue) { FCheckRealign->setChecked(AValue); }

bool TFormDocPage::ShowDialog(bool AShowCheckBoxRealignControls, const QString &ADefaultPlaceholdersCommaText) {
  if (!FDlg) return false; // not initialised
  FDefaultPlaceholders = ADefaultPlaceholdersCommaText;
  FCheckRealign->setVisible(AShowCheckBoxRealignControls);
  // Without default names, both placeholder buttons are hidden.
  const bool withDefaults = !ADefaultPlaceholdersCommaText.isEmpty();
  FButtonClearPlaceholders->setVisible(withDefaults);
  FButtonAddDefaultPlaceholders->setVisible(withDefaults);
  FillControls();
  // Show is true only on OK, so Cancel leaves FDocItem and the placeholder list as they were.
  const bool ok = FDlg->MsgCancelOK(QStringLiteral("Document settings|")).Embed(this, 1, 1, 1, 1).Show();
  if (ok) WriteBack();
  return ok;
}

// Pixel: 0 decimals, step 1; Inch and CM: 2 decimals, step 0.1; MM: 1 decimal, step 1.
void TFormDocPage::SetSizeDecimals(TnUnits AUnits) {
  int decimals = 0;
  double step = 1;
  switch (AUnits) {
  case TnUnits::Pixel: break;
  case TnUnits::Inch:
  case TnUnits::CM:
    decimals = 2;
    step = 0.1;
    break;
  case TnUnits::MM: decimals = 1; break;
  }
  for (QDoubleSpinBox *spin : {FSpinWidth, FSpinHeight}) {
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
  }
}

void TFormDocPage::FillControls() {
  // Set for the whole fill and restored on return, so the signals raised by setCurrentIndex and
  // setValue are ignored.
  const QScopedValueRollback updating(FUpdating, true);
  const TnUnits units = FDocItem.Units;
  // The units the size boxes hold, which UnitsChanged converts from.
  FLastUnits = units;
  FComboUnits->setCurrentIndex(int(units));
  FSpinDpi->setValue(FDocItem.DPI);
  // Sizes are shown at the resolution the box shows (the page's, unless it
  // lies outside the box's range), the one confirming converts back with.
  const float dpi = float(FSpinDpi->value());
  // Decimals are set before the values, because a spin box rounds each new value to its current
  // decimals.
  SetSizeDecimals(units);
  // Sizes are rounded to whole pixels first; std::nearbyint rounds halves to even, so 1000.5
  // becomes 1000.
  FSpinWidth->setValue(TnUnitConvert::PixelsToUnits(int(std::nearbyint(FDocItem.SizeX)), dpi, units));
  FSpinHeight->setValue(TnUnitConvert::PixelsToUnits(int(std::nearbyint(FDocItem.SizeY)), dpi, units));
  ShowOrientationOfSize();

  FBackgroundColor = FDocItem.Fill.Color;
  ShowBackgroundColor();

  TnStringList notes;
  // Notes are stored as comma text and shown one entry per line.
  notes.SetCommaText(FDocItem.Text);
  FMemoNotes->setPlainText(notes.Lines().join(u'\n'));
  // Without a tree the placeholder memo stays empty.
  FMemoPlaceholders->setPlainText(FDocTree ? FDocTree->PlaceHolderList.Lines().join(u'\n') : QString());

  // An unknown format shows the default one; the case of a stored one does not matter.
  const int ext = FComboFileExt->findText(FDocItem.MiscSettings.GetValueStr(kOutputFormat), Qt::MatchFixedString);
  FComboFileExt->setCurrentIndex(ext < 0 ? 0 : ext);
}

void TFormDocPage::WriteBack() {
  const TnUnits units = TnUnits(FComboUnits->currentIndex());
  FDocItem.Units = units;
  // The DPI is rounded to a whole number, and that rounded value converts the sizes back below.
  FDocItem.DPI = float(std::nearbyint(FSpinDpi->value()));
  FDocItem.SizeX = float(TnUnitConvert::UnitsToPixels(float(FSpinWidth->value()), FDocItem.DPI, units));
  FDocItem.SizeY = float(TnUnitConvert::UnitsToPixels(float(FSpinHeight->value()), FDocItem.DPI, units));
  FDocItem.Fill.Color = FBackgroundColor;

  TnStringList notes;
  notes.SetText(FMemoNotes->toPlainText());
  FDocItem.Text = notes.CommaText();
  if (FDocTree) {
    TnStringList placeholders;
    placeholders.SetText(FMemoPlaceholders->toPlainText());
    // Lines of the memo become comma text and then the tree's list.
    FDocTree->PlaceHolderList.SetCommaText(placeholders.CommaText());
  }
  // Stores the combo's text as shown, e.g. ".png".
  FDocItem.MiscSettings.SetValueStr(kOutputFormat, FComboFileExt->currentText());
}

void TFormDocPage::UnitsChanged() {
  if (FUpdating) return;
  const QScopedValueRollback updating(FUpdating, true);
  const TnUnits units = TnUnits(FComboUnits->currentIndex());
  const float dpi = float(FSpinDpi->value());
  // The same DPI on both sides: only the units change, from FLastUnits to the new ones.
  const float width = TnUnitConvert::ConvertUnits(float(FSpinWidth->value()), dpi, dpi, FLastUnits, units);
  const float height = TnUnitConvert::ConvertUnits(float(FSpinHeight->value()), dpi, dpi, FLastUnits, units);
  // As in FillControls, the decimals must change before the new values are set.
  SetSizeDecimals(units);
  FSpinWidth->setValue(width);
  FSpinHeight->setValue(height);
  // Later unit changes then convert from these units.
  FLastUnits = units;
  // The ratio stays, unless the range of the boxes cut a value.
  ShowOrientationOfSize();
}

void TFormDocPage::SizeChanged() {
  if (FUpdating) return;
  const QScopedValueRollback updating(FUpdating, true);
  ShowOrientationOfSize();
}

void TFormDocPage::ShowOrientationOfSize() {
  // Equal width and height count as landscape.
  FComboOrientation->setCurrentIndex(FSpinWidth->value() >= FSpinHeight->value() ? Landscape : Portrait);
}

void TFormDocPage::OrientationChanged() {
  if (FUpdating) return;
  const QScopedValueRollback updating(FUpdating, true);
  const double width = FSpinWidth->value();
  const double height = FSpinHeight->value();
  // Swaps only when the sizes contradict the choice; e.g. 200 by 300 with Landscape chosen becomes
  // 300 by 200.
  const bool swap = FComboOrientation->currentIndex() == Landscape ? width < height : width >= height;
  if (!swap) return;
  // FUpdating is still set, so these setValue calls do not reach SizeChanged.
  FSpinWidth->setValue(height);
  FSpinHeight->setValue(width);
}

void TFormDocPage::ChooseBackgroundColor() {
  // A dialog object of its own: FDlg is showing this form.
  auto dlg = TnDlg::CreateDlg(*FDlg);
  // Cancel keeps the previous colour.
  if (!dlg->MsgCancelOK(QStringLiteral("Background color|")).InputColor(FBackgroundColor).Show()) return;
  FBackgroundColor = dlg->ResultColor;
  ShowBackgroundColor();
}

void TFormDocPage::ShowBackgroundColor() {
  // A 32 by 16 swatch of the colour, with its hex text beside it on the button.
  QPixmap swatch(32, 16);
  swatch.fill(QColor::fromRgba(FBackgroundColor));
  FButtonBackgroundColor->setIcon(QIcon(swatch));
  FButtonBackgroundColor->setText(ColorText(FBackgroundColor));
}

// A name counts as present when it equals, ignoring case, the part of a line before '=' (the whole
// line if there is none). Missing names are appended bare, in order. Appended names also count, so
// a name listed twice is added once. Example: lines {"LastName=Miller"} and names {"lastname",
// "City", "City"} give {"LastName=Miller", "City"}.
QStringList TFormDocPage::AddMissingPlaceholders(const QStringList &ALines, const QStringList &ANames) {
  QStringList lines = ALines;
  auto present = [&lines](const QString &AName) {
    for (const QString &line : lines) {
      const qsizetype eq = line.indexOf(u'=');
      if (QStringView(line).left(eq < 0 ? line.size() : eq).compare(AName, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  };
  for (const QString &name : ANames)
    if (!present(name)) lines.append(name);
  return lines;
}

void TFormDocPage::AddDefaultPlaceholders() {
  TnStringList names;
  names.SetCommaText(FDefaultPlaceholders);
  // Existing lines are kept as typed; only missing names are appended after them.
  const QStringList lines = TnStringList::SplitText(FMemoPlaceholders->toPlainText());
  FMemoPlaceholders->setPlainText(AddMissingPlaceholders(lines, names.Lines()).join(u'\n'));
}
