#include "Form.DocProp.h"

#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nPlaceHolderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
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

#include <charconv>
#include <cmath>

namespace {

const char *const kColorProperty = "alphaColor";

// Page-unit boxes and the others: ranges as the panel shows them.
constexpr double kMaxPos = 99999;

QString ColorText(TAlphaColor AColor) { return TnStr::AlphaColorToStr(AColor); }

// The shortest text that reads back as the same float, "." as separator.
QString ShortestFloatText(float AValue) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString JoinLines(const QPlainTextEdit *AMemo) {
  return AMemo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

QString LinesForMemo(const QString &AText) {
  QString s = AText;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

// Effect settings read for display: a malformed stored value shows the default.
float MiscFloat(const TDocMiscSettings &AMisc, const QString &AName) {
  try {
    return AMisc.GetValueFloat(AName);
  } catch (const EConvertError &) {
    return TnStr::StrToFloatEnDef(AMisc.DefaultValues().GetValue(AName), 0);
  }
}

// Takes dropped files: always accepted as a link, handed on when dropped.
class TDropArea final : public QWidget {
public:
  explicit TDropArea(QWidget *AParent) : QWidget(AParent) {
    setAcceptDrops(true);
    setMinimumHeight(80);
  }
  std::function<void(const QStringList &)> OnDropFiles;

protected:
  void dragEnterEvent(QDragEnterEvent *AEvent) override {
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
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2, Qt::DashLine));
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, accessibleName());
  }
};

// The panel tells the form when it goes, before its controls go: whatever
// they signal while being freed must reach no item.
class TPanelWidget final : public QWidget {
public:
  std::function<void()> OnFree;
  ~TPanelWidget() override {
    if (OnFree) OnFree();
  }
};

QWidget *NewPage(QWidget *AParent, QFormLayout *&AForm) {
  auto *page = new QWidget(AParent); // owned by AParent
  AForm = new QFormLayout(page);
  AForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  AForm->setContentsMargins(6, 6, 6, 6);
  return page;
}

// Two boxes side by side under one label ("Alignment": H, V).
QWidget *PairRow(QWidget *AParent, const QString &ALabel1, QWidget *A1, const QString &ALabel2, QWidget *A2) {
  auto *row = new QWidget(AParent); // owned by AParent
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto *l1 = new QLabel(ALabel1, row);
  l1->setBuddy(A1);
  h->addWidget(l1);
  h->addWidget(A1, 1);
  auto *l2 = new QLabel(ALabel2, row);
  l2->setBuddy(A2);
  h->addWidget(l2);
  h->addWidget(A2, 1);
  return row;
}

} // namespace

// ---------------------------------------------------------------- construction

TFormDocProp::TFormDocProp() : FDlg(std::make_unique<TnDlg>()) {
  auto *panel = new TPanelWidget;
  panel->OnFree = [this] {
    ClearItem();
    FDocTree = nullptr;
  };
  FLayout = panel;
  FLayout->setObjectName(QStringLiteral("LayoutDocControlProp"));
  FLayout->setAccessibleName(QStringLiteral("Properties"));
  BuildForm();
  SetPropGroups({});
}

TFormDocProp::~TFormDocProp() {
  // Whoever embedded the panel may have freed it already.
  delete FLayout.data();
}

void TFormDocProp::Init(const TnDlg &AStyleDlg, bool AIsDarkMode) {
  FDlg = TnDlg::CreateDlg(AStyleDlg);
  FDark = AIsDarkMode;
}

QDoubleSpinBox *TFormDocProp::NewSpin(QWidget *AParent, const char *AName, const QString &ALabel, double AMin,
                                      double AMax, int ADecimals, double AStep, TApply AApply) {
  auto *spin = new QDoubleSpinBox(AParent); // owned by AParent
  spin->setObjectName(QLatin1String(AName));
  spin->setAccessibleName(ALabel);
  spin->setDecimals(ADecimals);
  spin->setRange(AMin, AMax);
  spin->setSingleStep(AStep);
  spin->setKeyboardTracking(true); // every keystroke applies
  FApply.emplace(spin, std::move(AApply));
  QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin, [this, spin] { FromGUI(spin); });
  return spin;
}

QComboBox *TFormDocProp::NewCombo(QWidget *AParent, const char *AName, const QString &ALabel,
                                  const QStringList &AEntries, TApply AApply) {
  auto *combo = new QComboBox(AParent); // owned by AParent
  combo->setObjectName(QLatin1String(AName));
  combo->setAccessibleName(ALabel);
  combo->addItems(AEntries);
  FApply.emplace(combo, std::move(AApply));
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo] { FromGUI(combo); });
  return combo;
}

QPushButton *TFormDocProp::NewColorButton(QWidget *AParent, const char *AName, const QString &ALabel,
                                          TApply AApply) {
  auto *button = new QPushButton(AParent); // owned by AParent
  button->setObjectName(QLatin1String(AName));
  button->setAccessibleName(ALabel);
  button->setAutoDefault(false);
  SetButtonColor(button, 0xFF000000u);
  FApply.emplace(button, std::move(AApply));
  QObject::connect(button, &QPushButton::clicked, button, [this, button] { ChooseColor(button); });
  return button;
}

QListWidget *TFormDocProp::NewPicker(QWidget *AParent, const char *AName, const QString &ALabel,
                                     const QStringList &AEntries, TApply AApply) {
  auto *list = new QListWidget(AParent); // owned by AParent
  list->setObjectName(QLatin1String(AName));
  list->setAccessibleName(ALabel);
  for (const QString &entry : AEntries) {
    auto *item = new QListWidgetItem(entry, list); // owned by the list
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  list->setFixedHeight(list->sizeHintForRow(0) * int(AEntries.size()) + 2 * list->frameWidth() + 4);
  FApply.emplace(list, std::move(AApply));
  QObject::connect(list, &QListWidget::itemChanged, list, [this, list] { FromGUI(list); });
  return list;
}

QGroupBox *TFormDocProp::NewExpander(QWidget *AParent, const char *AName, const QString &ACaption,
                                     const QString &ASetting) {
  auto *box = new QGroupBox(ACaption, AParent); // owned by AParent
  box->setObjectName(QLatin1String(AName));
  box->setAccessibleName(ACaption);
  box->setCheckable(true);
  box->setChecked(false);
  auto *content = new QWidget(box); // owned by the box
  content->setObjectName(QLatin1String(AName) + QStringLiteral("Content"));
  auto *v = new QVBoxLayout(box);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(content);
  FApply.emplace(box, [box, ASetting](TDocItem &AItem) { AItem.MiscSettings.SetValueBool(ASetting, box->isChecked()); });
  QObject::connect(box, &QGroupBox::toggled, box, [this, box] { FromGUI(box); });
  return box;
}

void TFormDocProp::AddTab(QWidget *APage, const char *AName, const QString &ACaption, TPropGroup AGroup) {
  auto *scroll = new QScrollArea(FTabs); // owned by the tab control
  scroll->setObjectName(QLatin1String(AName));
  scroll->setAccessibleName(ACaption);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(APage);
  FTabs->addTab(scroll, ACaption);
  FTabGroups.emplace_back(scroll, AGroup);
}

void TFormDocProp::BuildForm() {
  auto *v = new QVBoxLayout(FLayout); // owned by the panel
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  FLayoutCommon = BuildCommon();
  v->addWidget(FLayoutCommon);

  FTabs = new QTabWidget(FLayout); // owned by the panel
  FTabs->setObjectName(QStringLiteral("TabControlProp"));
  FTabs->setAccessibleName(QStringLiteral("Property groups"));
  FTabs->setUsesScrollButtons(true);
  AddTab(BuildFileTab(), "TabItemPropImageFile", QStringLiteral("File"), TPropGroup::ImageFile);
  AddTab(BuildModeTab(), "TabItemPropImageMode", QStringLiteral("Mode"), TPropGroup::ImageMode);
  AddTab(BuildTextTab(), "TabItemPropText", QStringLiteral("Text"), TPropGroup::Text);
  AddTab(BuildCodeTab(), "TabItemPropCode", QStringLiteral("Code"), TPropGroup::Code);
  AddTab(BuildBrushTab(false), "TabItemPropFill", QStringLiteral("Fill"), TPropGroup::Fill);
  AddTab(BuildBrushTab(true), "TabItemPropStroke", QStringLiteral("Stroke"), TPropGroup::Stroke);
  AddTab(BuildCornersTab(), "TabItemPropCorners", QStringLiteral("Corners"), TPropGroup::Corners);
  AddTab(BuildEffectsTab(), "TabItemPropEffects", QStringLiteral("Effects"), TPropGroup::Shadow);
  v->addWidget(FTabs, 1);
  QObject::connect(FTabs, &QTabWidget::currentChanged, FTabs, [this] { TabChanged(); });
}

QWidget *TFormDocProp::BuildCommon() {
  auto *common = new QWidget(FLayout); // owned by the panel
  common->setObjectName(QStringLiteral("LayoutCommon"));
  auto *grid = new QFormLayout(common);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  FSpinX = NewSpin(common, "SpinEditPositionX", QStringLiteral("X"), -kMaxPos, kMaxPos, 2, 1,
                   [this](TDocItem &AItem) { AItem.PosX = ShownToPixels(FSpinX->value()); });
  FSpinY = NewSpin(common, "SpinEditPositionY", QStringLiteral("Y"), -kMaxPos, kMaxPos, 2, 1,
                   [this](TDocItem &AItem) { AItem.PosY = ShownToPixels(FSpinY->value()); });
  FSpinW = NewSpin(common, "SpinEditWidth", QStringLiteral("W"), 0, kMaxPos, 2, 1,
                   [this](TDocItem &AItem) { AItem.SizeX = ShownToPixels(FSpinW->value()); });
  FSpinH = NewSpin(common, "SpinEditHeight", QStringLiteral("H"), 0, kMaxPos, 2, 1,
                   [this](TDocItem &AItem) { AItem.SizeY = ShownToPixels(FSpinH->value()); });
  FSpinRotation = NewSpin(common, "SpinEditRotationAngle", QStringLiteral("Rotation"), -359, 359, 2, 0.25,
                          [this](TDocItem &AItem) { AItem.RotationAngle = float(FSpinRotation->value()); });
  FSpinOpacity = NewSpin(common, "SpinEditOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1,
                         [this](TDocItem &AItem) { AItem.Opacity = float(FSpinOpacity->value() / 100.0); });
  grid->addRow(PairRow(common, QStringLiteral("X"), FSpinX, QStringLiteral("Y"), FSpinY));
  grid->addRow(PairRow(common, QStringLiteral("W"), FSpinW, QStringLiteral("H"), FSpinH));
  grid->addRow(QStringLiteral("Rotation"), FSpinRotation);
  grid->addRow(QStringLiteral("Opacity"), FSpinOpacity);
  return common;
}

QWidget *TFormDocProp::BuildFileTab() {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  FEditImageFilename = new QLineEdit(page);
  FEditImageFilename->setObjectName(QStringLiteral("EditImageFilename"));
  FEditImageFilename->setAccessibleName(QStringLiteral("Filename"));
  FApply.emplace(FEditImageFilename,
                 [this](TDocItem &AItem) { AItem.Filename = FEditImageFilename->text(); });
  QObject::connect(FEditImageFilename, &QLineEdit::textChanged, FEditImageFilename,
                   [this] { FromGUI(FEditImageFilename); });
  form->addRow(QStringLiteral("Filename"), FEditImageFilename);

  FButtonImageInsertPlaceholder = new QPushButton(QStringLiteral("Insert Placeholder..."), page);
  FButtonImageInsertPlaceholder->setObjectName(QStringLiteral("ButtonImageInsertPlaceholder"));
  FButtonImageInsertPlaceholder->setAccessibleName(FButtonImageInsertPlaceholder->text());
  QObject::connect(FButtonImageInsertPlaceholder, &QPushButton::clicked, page,
                   [this] { InsertPlaceholder(FEditImageFilename); });
  form->addRow(FButtonImageInsertPlaceholder);

  FButtonImageFilenameBrowse = new QPushButton(QStringLiteral("Browse for Image File..."), page);
  FButtonImageFilenameBrowse->setObjectName(QStringLiteral("ButtonImageFilenameBrowse"));
  FButtonImageFilenameBrowse->setAccessibleName(FButtonImageFilenameBrowse->text());
  QObject::connect(FButtonImageFilenameBrowse, &QPushButton::clicked, page, [this] { BrowseImageFile(); });
  form->addRow(FButtonImageFilenameBrowse);

  auto *drop = new TDropArea(page);
  drop->setObjectName(QStringLiteral("LayoutImageDropArea"));
  drop->setAccessibleName(QStringLiteral("Drag and drop image file here"));
  drop->OnDropFiles = [this](const QStringList &APaths) { DropFiles(APaths); };
  FDropArea = drop;
  form->addRow(drop);
  return page;
}

QWidget *TFormDocProp::BuildModeTab() {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  FComboPaintMode = NewCombo(page, "ComboBoxImagePaintMode", QStringLiteral("Paintmode"),
                             {QStringLiteral("Stretch"), QStringLiteral("Fit"), QStringLiteral("Crop"),
                              QStringLiteral("Scaled")},
                             [this](TDocItem &AItem) {
                               AItem.ImageSettings.PaintMode = TDocImagePaintMode(FComboPaintMode->currentIndex());
                             });
  form->addRow(QStringLiteral("Paintmode"), FComboPaintMode);
  FComboImageAlignH = NewCombo(page, "ComboBoxImageAlignH", QStringLiteral("Alignment H"),
                               {QStringLiteral("Center"), QStringLiteral("Left"), QStringLiteral("Right")},
                               [this](TDocItem &AItem) {
                                 AItem.ImageSettings.AlignH = TDocHorzRectAlign(FComboImageAlignH->currentIndex());
                               });
  FComboImageAlignV = NewCombo(page, "ComboBoxImageAlignV", QStringLiteral("Alignment V"),
                               {QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Bottom")},
                               [this](TDocItem &AItem) {
                                 AItem.ImageSettings.AlignV = TDocVertRectAlign(FComboImageAlignV->currentIndex());
                               });
  FRowImageAlign = PairRow(page, QStringLiteral("H"), FComboImageAlignH, QStringLiteral("V"), FComboImageAlignV);
  FRowImageAlign->setObjectName(QStringLiteral("LayoutImageAlign"));
  form->addRow(QStringLiteral("Alignment"), FRowImageAlign);
  FSpinImageScale = NewSpin(page, "SpinBoxImageScale", QStringLiteral("Scale"), 1, 5, 2, 0.1,
                            [this](TDocItem &AItem) { AItem.ImageSettings.Scale = float(FSpinImageScale->value()); });
  FRowImageScale = FSpinImageScale;
  form->addRow(QStringLiteral("Scale"), FSpinImageScale);
  FSpinImageDeltaX = NewSpin(page, "SpinBoxImageDeltaX", QStringLiteral("Offset X"), -1, 1, 2, 0.1,
                             [this](TDocItem &AItem) { AItem.ImageSettings.DeltaX = float(FSpinImageDeltaX->value()); });
  FSpinImageDeltaY = NewSpin(page, "SpinBoxImageDeltaY", QStringLiteral("Offset Y"), -1, 1, 2, 0.1,
                             [this](TDocItem &AItem) { AItem.ImageSettings.DeltaY = float(FSpinImageDeltaY->value()); });
  FRowImageOffset = PairRow(page, QStringLiteral("X"), FSpinImageDeltaX, QStringLiteral("Y"), FSpinImageDeltaY);
  FRowImageOffset->setObjectName(QStringLiteral("LayoutImageOffset"));
  form->addRow(QStringLiteral("Offset"), FRowImageOffset);
  FComboCropMode = NewCombo(page, "ComboBoxImageCropMode", QStringLiteral("Autocropping"),
                            {QStringLiteral("None"), QStringLiteral("Image")}, [this](TDocItem &AItem) {
                              AItem.ImageSettings.CropMode = TDocImageCropMode(FComboCropMode->currentIndex());
                            });
  form->addRow(QStringLiteral("Autocropping"), FComboCropMode);
  FComboAutoRotate = NewCombo(page, "ComboBoxImageAutoRotateMode", QStringLiteral("Autorotation"),
                              {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right")},
                              [this](TDocItem &AItem) {
                                AItem.ImageSettings.AutoRotateMode =
                                    TDocImageAutoRotateMode(FComboAutoRotate->currentIndex());
                              });
  form->addRow(QStringLiteral("Autorotation"), FComboAutoRotate);
  return page;
}

QWidget *TFormDocProp::BuildTextTab() {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  FMemoText = new QPlainTextEdit(page);
  FMemoText->setObjectName(QStringLiteral("MemoText"));
  FMemoText->setAccessibleName(QStringLiteral("Text"));
  FMemoText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FMemoText->setTabChangesFocus(true);
  FMemoText->setFixedHeight(90);
  FApply.emplace(FMemoText, [this](TDocItem &AItem) { AItem.Text = JoinLines(FMemoText); });
  QObject::connect(FMemoText, &QPlainTextEdit::textChanged, FMemoText, [this] { FromGUI(FMemoText); });
  form->addRow(FMemoText);

  FButtonTextInsertPlaceholder = new QPushButton(QStringLiteral("Insert Placeholder..."), page);
  FButtonTextInsertPlaceholder->setObjectName(QStringLiteral("ButtonTextInsertPlaceholder"));
  FButtonTextInsertPlaceholder->setAccessibleName(FButtonTextInsertPlaceholder->text());
  QObject::connect(FButtonTextInsertPlaceholder, &QPushButton::clicked, page, [this] { InsertPlaceholder(FMemoText); });
  form->addRow(FButtonTextInsertPlaceholder);

  FComboFontSize = new QComboBox(page);
  FComboFontSize->setObjectName(QStringLiteral("ComboEditFontSize"));
  FComboFontSize->setAccessibleName(QStringLiteral("Font"));
  FComboFontSize->setEditable(true);
  FComboFontSize->setInsertPolicy(QComboBox::NoInsert);
  FComboFontSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                            QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                            QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72"),
                            QStringLiteral("96"), QStringLiteral("128"), QStringLiteral("164"), QStringLiteral("192"),
                            QStringLiteral("256")});
  // The text is read once per change in FromGUI, which rejects it before
  // touching any item when it is not a number.
  FApply.emplace(FComboFontSize, TApply());
  QObject::connect(FComboFontSize, &QComboBox::editTextChanged, FComboFontSize, [this] { FromGUI(FComboFontSize); });
  FFontNamePicker = new QComboBox(page);
  FFontNamePicker->setObjectName(QStringLiteral("FontNamePicker"));
  FFontNamePicker->setAccessibleName(QStringLiteral("Font name"));
  FFontNamePicker->addItems(QFontDatabase::families());
  FFontNamePicker->setMaxVisibleItems(16);
  FFontNamePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FFontNamePicker->setMinimumContentsLength(8);
  FApply.emplace(FFontNamePicker, [this](TDocItem &AItem) { AItem.TextSettings.Name = FFontNamePicker->currentText(); });
  QObject::connect(FFontNamePicker, &QComboBox::currentIndexChanged, FFontNamePicker, [this](int AIndex) {
    if (AIndex >= 0) FromGUI(FFontNamePicker);
  });
  auto *fontRow = new QWidget(page);
  auto *fontLayout = new QHBoxLayout(fontRow);
  fontLayout->setContentsMargins(0, 0, 0, 0);
  fontLayout->addWidget(FComboFontSize, 2);
  fontLayout->addWidget(FFontNamePicker, 5);
  form->addRow(QStringLiteral("Font"), fontRow);
  FLabelFontSizeError = new QLabel(page);
  FLabelFontSizeError->setObjectName(QStringLiteral("LabelFontSizeError"));
  FLabelFontSizeError->setWordWrap(true);
  FLabelFontSizeError->setStyleSheet(QStringLiteral("color: #E05050;"));
  FLabelFontSizeError->setVisible(false);
  form->addRow(FLabelFontSizeError);

  auto styleButton = [&](const char *AName, const QString &AText, const QString &AName2, TDocFontStyle AStyle) {
    auto *b = new QToolButton(page);
    b->setObjectName(QLatin1String(AName));
    b->setText(AText);
    b->setAccessibleName(AName2);
    b->setToolTip(AName2);
    b->setCheckable(true);
    FApply.emplace(b, [b, AStyle](TDocItem &AItem) {
      if (b->isChecked())
        AItem.TextSettings.Style.Include(AStyle);
      else
        AItem.TextSettings.Style.Exclude(AStyle);
    });
    QObject::connect(b, &QToolButton::toggled, b, [this, b] { FromGUI(b); });
    return b;
  };
  FButtonBold = styleButton("ButtonFontBold", QStringLiteral("B"), QStringLiteral("Bold"), TDocFontStyle::Bold);
  QFont bold = FButtonBold->font();
  bold.setBold(true);
  FButtonBold->setFont(bold);
  FButtonItalic =
      styleButton("ButtonFontItalic", QStringLiteral("I"), QStringLiteral("Italic"), TDocFontStyle::Italic);
  QFont italic = FButtonItalic->font();
  italic.setItalic(true);
  FButtonItalic->setFont(italic);
  auto *styles = new QWidget(page);
  auto *stylesLayout = new QHBoxLayout(styles);
  stylesLayout->setContentsMargins(0, 0, 0, 0);
  stylesLayout->addWidget(FButtonBold);
  stylesLayout->addWidget(FButtonItalic);
  stylesLayout->addStretch(1);
  form->addRow(styles);

  const QStringList hEntries{QStringLiteral("Center"), QStringLiteral("Left"), QStringLiteral("Right")};
  const QStringList vEntries{QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Bottom")};
  FComboTextAlignH = NewCombo(page, "ComboBoxTextAlignH", QStringLiteral("Text Alignment H"), hEntries,
                              [this](TDocItem &AItem) {
                                AItem.TextSettings.HorzAlign = TDocTextAlign(FComboTextAlignH->currentIndex());
                              });
  FComboTextAlignV = NewCombo(page, "ComboBoxTextAlignV", QStringLiteral("Text Alignment V"), vEntries,
                              [this](TDocItem &AItem) {
                                AItem.TextSettings.VertAlign = TDocTextAlign(FComboTextAlignV->currentIndex());
                              });
  form->addRow(QStringLiteral("Text Alignment"),
               PairRow(page, QStringLiteral("H"), FComboTextAlignH, QStringLiteral("V"), FComboTextAlignV));
  FComboCaseChange = NewCombo(page, "ComboBoxTextCaseChange", QStringLiteral("Case change"),
                              {QStringLiteral("None"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase"),
                               QStringLiteral("Capitalize")},
                              [this](TDocItem &AItem) {
                                AItem.TextSettings.CaseChange = TDocTextCaseChange(FComboCaseChange->currentIndex());
                              });
  form->addRow(QStringLiteral("Case change"), FComboCaseChange);
  FCheckWordWrap = new QCheckBox(QStringLiteral("Wordwrap"), page);
  FCheckWordWrap->setObjectName(QStringLiteral("CheckBoxTextWordWrap"));
  FCheckWordWrap->setAccessibleName(QStringLiteral("Wordwrap"));
  FApply.emplace(FCheckWordWrap, [this](TDocItem &AItem) { AItem.TextSettings.WordWrap = FCheckWordWrap->isChecked(); });
  QObject::connect(FCheckWordWrap, &QCheckBox::toggled, FCheckWordWrap, [this] { FromGUI(FCheckWordWrap); });
  form->addRow(FCheckWordWrap);
  return page;
}

QWidget *TFormDocProp::BuildCodeTab() {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  FMemoCodeText = new QPlainTextEdit(page);
  FMemoCodeText->setObjectName(QStringLiteral("MemoCodeText"));
  FMemoCodeText->setAccessibleName(QStringLiteral("Code text"));
  FMemoCodeText->setTabChangesFocus(true);
  FMemoCodeText->setFixedHeight(90);
  FApply.emplace(FMemoCodeText, [this](TDocItem &AItem) { AItem.Text = JoinLines(FMemoCodeText); });
  QObject::connect(FMemoCodeText, &QPlainTextEdit::textChanged, FMemoCodeText, [this] { FromGUI(FMemoCodeText); });
  form->addRow(FMemoCodeText);
  FButtonCodeInsertPlaceholder = new QPushButton(QStringLiteral("Insert Placeholder..."), page);
  FButtonCodeInsertPlaceholder->setObjectName(QStringLiteral("ButtonCodeInsertPlaceholder"));
  FButtonCodeInsertPlaceholder->setAccessibleName(FButtonCodeInsertPlaceholder->text());
  QObject::connect(FButtonCodeInsertPlaceholder, &QPushButton::clicked, page,
                   [this] { InsertPlaceholder(FMemoCodeText); });
  form->addRow(FButtonCodeInsertPlaceholder);
  FComboCodeKind = NewCombo(page, "ComboBoxCodeKind", QStringLiteral("Type"),
                            {QStringLiteral("QR Code"), QStringLiteral("Barcode 128")},
                            [this](TDocItem &AItem) { AItem.CodeKind = TDocCodeKind(FComboCodeKind->currentIndex()); });
  form->addRow(QStringLiteral("Type"), FComboCodeKind);
  FButtonCodeColor = NewColorButton(page, "ColorButtonCodeColor", QStringLiteral("Color"),
                                    [this](TDocItem &AItem) { AItem.Fill.Color = ButtonColor(FButtonCodeColor); });
  form->addRow(QStringLiteral("Color"), FButtonCodeColor);
  return page;
}

QWidget *TFormDocProp::BuildBrushTab(bool AStroke) {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  auto brushOf = [AStroke](TDocItem &AItem) -> TDocBrush & {
    return AStroke ? static_cast<TDocBrush &>(AItem.Stroke) : AItem.Fill;
  };
  QComboBox *&type = AStroke ? FComboStrokeType : FComboFillType;
  QPushButton *&color1 = AStroke ? FButtonStrokeColor1 : FButtonFillColor1;
  QPushButton *&color2 = AStroke ? FButtonStrokeColor2 : FButtonFillColor2;
  QDoubleSpinBox *&angle = AStroke ? FSpinStrokeAngle : FSpinFillAngle;

  type = NewCombo(page, AStroke ? "ComboBoxStrokeFillType" : "ComboBoxFillType", QStringLiteral("Fill"),
                  {QStringLiteral("None"), QStringLiteral("Solid"), QStringLiteral("Gradient Linear"),
                   QStringLiteral("Gradient Radial")},
                  [this, brushOf, &type, &color1, &color2](TDocItem &AItem) {
                    ApplyBrushType(brushOf(AItem), type, color1, color2);
                  });
  form->addRow(QStringLiteral("Fill"), type);
  color1 = NewColorButton(page, AStroke ? "ColorButtonStrokeColor1" : "ColorButtonFillColor1", QStringLiteral("Color"),
                          [brushOf, &color1](TDocItem &AItem) {
                            TDocBrush &brush = brushOf(AItem);
                            brush.Color = ButtonColor(color1);
                            brush.Gradient.Stops[0].Color = brush.Color;
                          });
  form->addRow(QStringLiteral("Color"), color1);
  color2 = NewColorButton(page, AStroke ? "ColorButtonStrokeColor2" : "ColorButtonFillColor2",
                          QStringLiteral("Gradient Color"), [brushOf, &color2](TDocItem &AItem) {
                            brushOf(AItem).Gradient.Stops[1].Color = ButtonColor(color2);
                          });
  form->addRow(QStringLiteral("Gradient Color"), color2);
  angle = NewSpin(page, AStroke ? "SpinEditStrokeGradientAngle" : "SpinEditFillGradientAngle",
                  QStringLiteral("Gradient Angle"), -359, 359, 0, 1, [brushOf, &angle](TDocItem &AItem) {
                    TnFMXTools::AngleToStartStopPosition(float(angle->value()), brushOf(AItem).Gradient);
                  });
  form->addRow(QStringLiteral("Gradient Angle"), angle);
  if (!AStroke) return page;

  FSpinStrokeThickness = NewSpin(page, "SpinEditStrokeThickness", QStringLiteral("Thickness"), 0, kMaxPos, 0, 1,
                                 [this](TDocItem &AItem) { AItem.Stroke.Thickness = float(FSpinStrokeThickness->value()); });
  form->addRow(QStringLiteral("Thickness"), FSpinStrokeThickness);
  FComboStrokeDash = NewCombo(page, "ComboBoxStrokeDash", QStringLiteral("Dash Type"),
                              {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                               QStringLiteral("Dash Dot"), QStringLiteral("Dash Dot Dot")},
                              [this](TDocItem &AItem) { AItem.Stroke.Dash = TDocStrokeDash(FComboStrokeDash->currentIndex()); });
  form->addRow(QStringLiteral("Dash Type"), FComboStrokeDash);
  FComboStrokeCap = NewCombo(page, "ComboBoxStrokeCap", QStringLiteral("Dash Contour"),
                             {QStringLiteral("Flat"), QStringLiteral("Round")},
                             [this](TDocItem &AItem) { AItem.Stroke.Cap = TDocStrokeCap(FComboStrokeCap->currentIndex()); });
  form->addRow(QStringLiteral("Dash Contour"), FComboStrokeCap);
  return page;
}

QWidget *TFormDocProp::BuildCornersTab() {
  QFormLayout *form = nullptr;
  QWidget *page = NewPage(FLayout, form);
  FComboCornerType = NewCombo(page, "ComboBoxCornerType", QStringLiteral("Corner Type"),
                              {QStringLiteral("Round"), QStringLiteral("Bevel"), QStringLiteral("Inner Round"),
                               QStringLiteral("Inner Line")},
                              [this](TDocItem &AItem) { AItem.Corners.SetKind(TDocCornerType(FComboCornerType->currentIndex())); });
  form->addRow(QStringLiteral("Corner Type"), FComboCornerType);
  FSpinCornerX = NewSpin(page, "SpinEditCornerX", QStringLiteral("Corner Radius X"), 0, kMaxPos, 0, 1,
                         [this](TDocItem &AItem) { AItem.Corners.SetRadiusX(float(FSpinCornerX->value())); });
  FSpinCornerY = NewSpin(page, "SpinEditCornerY", QStringLiteral("Corner Radius Y"), 0, kMaxPos, 0, 1,
                         [this](TDocItem &AItem) { AItem.Corners.SetRadiusY(float(FSpinCornerY->value())); });
  form->addRow(QStringLiteral("Corner Radius"),
               PairRow(page, QStringLiteral("X"), FSpinCornerX, QStringLiteral("Y"), FSpinCornerY));
  FPickerCorners = NewPicker(page, "CheckGroupPickerCorners", QStringLiteral("Corners"),
                             {QStringLiteral("Top Left"), QStringLiteral("Top Right"), QStringLiteral("Bottom Left"),
                              QStringLiteral("Bottom Right")},
                             [this](TDocItem &AItem) {
                               TDocCorners corners;
                               for (int i = 0; i < FPickerCorners->count(); ++i)
                                 if (FPickerCorners->item(i)->checkState() == Qt::Checked) corners.Include(TDocCorner(i));
                               AItem.Corners.SetCorners(corners);
                             });
  form->addRow(QStringLiteral("Corners"), FPickerCorners);
  FPickerSides = NewPicker(page, "CheckGroupPickerSides", QStringLiteral("Sides"),
                           {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Bottom"),
                            QStringLiteral("Right")},
                           [this](TDocItem &AItem) {
                             TDocSides sides;
                             for (int i = 0; i < FPickerSides->count(); ++i)
                               if (FPickerSides->item(i)->checkState() == Qt::Checked) sides.Include(TDocSide(i));
                             AItem.Sides = sides;
                           });
  form->addRow(QStringLiteral("Sides"), FPickerSides);
  return page;
}

QWidget *TFormDocProp::BuildEffectsTab() {
  auto *page = new QWidget(FLayout); // owned by the panel until the tab takes it
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(6, 6, 6, 6);
  auto *note = new QLabel(QStringLiteral("Currently only one effect can be active at a time. The effects section will "
                                         "be extended in further versions."),
                          page);
  note->setObjectName(QStringLiteral("LabelEffectsNote"));
  note->setWordWrap(true);
  v->addWidget(note);

  auto floatSetting = [](const char *AName, QDoubleSpinBox *const &ASpin, double AFactor) {
    const QString name = QLatin1String(AName);
    return [name, &ASpin, AFactor](TDocItem &AItem) {
      AItem.MiscSettings.SetValueFloat(name, float(ASpin->value() / AFactor));
    };
  };

  FExpanderShadow = NewExpander(page, "ExpanderEffectShadow", QStringLiteral("Shadow enabled"),
                                QStringLiteral("ShadowEnabled"));
  {
    QWidget *content = FExpanderShadow->findChild<QWidget *>(QStringLiteral("ExpanderEffectShadowContent"));
    auto *form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    FSpinShadowDirection = NewSpin(content, "SpinEditShadowDirection", QStringLiteral("Direction"), -359, 359, 0, 1,
                                   floatSetting("ShadowDirection", FSpinShadowDirection, 1));
    form->addRow(QStringLiteral("Direction"), FSpinShadowDirection);
    FSpinShadowDistance = NewSpin(content, "SpinEditShadowDistance", QStringLiteral("Distance"), -359, 359, 0, 1,
                                  floatSetting("ShadowDistance", FSpinShadowDistance, 1));
    form->addRow(QStringLiteral("Distance"), FSpinShadowDistance);
    FSpinShadowOpacity = NewSpin(content, "SpinEditShadowOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1,
                                 floatSetting("ShadowOpacity", FSpinShadowOpacity, 100));
    form->addRow(QStringLiteral("Opacity"), FSpinShadowOpacity);
    FSpinShadowSoftness = NewSpin(content, "SpinEditShadowSoftness", QStringLiteral("Softness"), 0, 9, 0, 1,
                                  floatSetting("ShadowSoftness", FSpinShadowSoftness, 1));
    form->addRow(QStringLiteral("Softness"), FSpinShadowSoftness);
    FButtonShadowColor = NewColorButton(content, "ColorButtonShadowColor", QStringLiteral("Color"), [this](TDocItem &AItem) {
      AItem.MiscSettings.SetValueColor(QStringLiteral("ShadowColor"), ButtonColor(FButtonShadowColor));
    });
    form->addRow(QStringLiteral("Color"), FButtonShadowColor);
  }
  v->addWidget(FExpanderShadow);

  FExpanderMonochrome = NewExpander(page, "ExpanderEffectMonochrome", QStringLiteral("Monochrome enabled"),
                                    QStringLiteral("MonochromeEnabled"));
  {
    QWidget *content = FExpanderMonochrome->findChild<QWidget *>(QStringLiteral("ExpanderEffectMonochromeContent"));
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("No settings"), content));
  }
  v->addWidget(FExpanderMonochrome);

  FExpanderReflection = NewExpander(page, "ExpanderEffectReflection", QStringLiteral("Reflection enabled"),
                                    QStringLiteral("ReflectionEnabled"));
  {
    QWidget *content = FExpanderReflection->findChild<QWidget *>(QStringLiteral("ExpanderEffectReflectionContent"));
    auto *form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    FSpinReflectionLength = NewSpin(content, "SpinEditReflectionLength", QStringLiteral("Length"), 0.1, 1, 2, 0.1,
                                    floatSetting("ReflectionLength", FSpinReflectionLength, 1));
    form->addRow(QStringLiteral("Length"), FSpinReflectionLength);
    FSpinReflectionOffset = NewSpin(content, "SpinEditReflectionOffset", QStringLiteral("Offset"), 0, 500, 0, 10,
                                    [this](TDocItem &AItem) {
                                      AItem.MiscSettings.SetValueInt(QStringLiteral("ReflectionOffset"),
                                                                     qint32(std::lround(FSpinReflectionOffset->value())));
                                    });
    form->addRow(QStringLiteral("Offset"), FSpinReflectionOffset);
    FSpinReflectionOpacity = NewSpin(content, "SpinEditReflectionOpacity", QStringLiteral("Opacity"), 0, 100, 0, 1,
                                     floatSetting("ReflectionOpacity", FSpinReflectionOpacity, 100));
    form->addRow(QStringLiteral("Opacity"), FSpinReflectionOpacity);
  }
  v->addWidget(FExpanderReflection);
  v->addStretch(1);
  return page;
}

// ---------------------------------------------------------------- item and groups

TPropGroups TFormDocProp::GroupsOfKind(const TDocItem *AItem) {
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
  if (AItem && AItem == FItem) return;
  FItem = AItem;
  FDocItem = FDocTree ? TDocTree::GetDocItems(AItem) : nullptr;
  PrepareGUI();
}

void TFormDocProp::ClearItem() {
  FItem = nullptr;
  FDocItem = nullptr;
}

void TFormDocProp::PrepareGUI() {
  const TPropGroups groups = GroupsOfKind(FDocItem);
  if (groups != FPropGroups) SetPropGroups(groups);
}

void TFormDocProp::SetPropGroups(TPropGroups AGroups) {
  FPropGroups = AGroups;
  // Tabs shown or hidden here are no choice of the user's.
  const QScopedValueRollback settingGroups(FSettingGroups, true);
  FLayout->setUpdatesEnabled(false);
  FLayoutCommon->setVisible(AGroups.Contains(TPropGroup::Common));
  for (const auto &[page, group] : FTabGroups) FTabs->setTabVisible(FTabs->indexOf(page), AGroups.Contains(group));
  FTabs->setVisible(!AGroups.IsEmpty());
  QWidget *show = nullptr;
  if (FLastChosenTab && FTabs->isTabVisible(FTabs->indexOf(FLastChosenTab)))
    show = FLastChosenTab;
  else
    for (const auto &[page, group] : FTabGroups)
      if (AGroups.Contains(group)) {
        show = page;
        break;
      }
  if (show) FTabs->setCurrentWidget(show);
  FLayout->setUpdatesEnabled(true);
}

void TFormDocProp::TabChanged() {
  if (FSettingGroups) return;
  if (QWidget *w = FTabs->currentWidget(); w && FTabs->isTabVisible(FTabs->currentIndex())) FLastChosenTab = w;
}

// ---------------------------------------------------------------- units and colours

float TFormDocProp::PixelsToShown(float APixels) const {
  const TDocItem *page = FDocTree && FDocTree->Page() ? FDocTree->Page()->Data() : nullptr;
  if (!page) return APixels;
  return TnUnitConvert::PixelsToUnits(int(std::lrint(APixels)), page->DPI, page->Units);
}

float TFormDocProp::ShownToPixels(double AValue) const {
  const TDocItem *page = FDocTree && FDocTree->Page() ? FDocTree->Page()->Data() : nullptr;
  if (!page) return float(AValue);
  return float(TnUnitConvert::UnitsToPixels(float(AValue), page->DPI, page->Units));
}

TAlphaColor TFormDocProp::ButtonColor(const QPushButton *AButton) {
  return AButton->property(kColorProperty).toUInt();
}

void TFormDocProp::SetButtonColor(QPushButton *AButton, TAlphaColor AColor) {
  AButton->setProperty(kColorProperty, uint(AColor));
  QPixmap swatch(32, 14);
  swatch.fill(QColor::fromRgba(AColor));
  AButton->setIcon(QIcon(swatch));
  AButton->setText(ColorText(AColor));
}

// ---------------------------------------------------------------- filling

void TFormDocProp::FillBrush(const TDocBrush &ABrush, QComboBox *AType, QPushButton *AColor1, QPushButton *AColor2,
                             QDoubleSpinBox *AAngle) {
  int type = 0;
  switch (ABrush.Kind) {
  case TDocBrushKind::None: type = 0; break;
  case TDocBrushKind::Gradient: type = ABrush.Gradient.Style == TDocGradientStyle::Radial ? 3 : 2; break;
  default: type = 1; break;
  }
  AType->setCurrentIndex(type);
  SetButtonColor(AColor1, ABrush.Kind == TDocBrushKind::Gradient ? ABrush.Gradient.Stops[0].Color : ABrush.Color);
  SetButtonColor(AColor2, ABrush.Gradient.Stops[1].Color);
  AAngle->setValue(double(TnFMXTools::AngleFromStartStopPosition(ABrush.Gradient)));
}

void TFormDocProp::ToGUI(TPropGroups) {
  if (FFromGUIActive || !FItem || !FDocItem || !FDocTree || FItem != FDocTree->FocusedItem()) return;
  {
    const QScopedValueRollback filling(FToGUIActive, true);
    const TDocItem &item = *FDocItem;
    FSpinX->setValue(PixelsToShown(item.PosX));
    FSpinY->setValue(PixelsToShown(item.PosY));
    FSpinW->setValue(PixelsToShown(item.SizeX));
    FSpinH->setValue(PixelsToShown(item.SizeY));
    FSpinRotation->setValue(item.RotationAngle);
    FSpinOpacity->setValue(std::round(double(item.Opacity) * 100));

    if (FEditImageFilename->text() != item.Filename) FEditImageFilename->setText(item.Filename);
    FComboPaintMode->setCurrentIndex(int(item.ImageSettings.PaintMode));
    FComboImageAlignH->setCurrentIndex(int(item.ImageSettings.AlignH));
    FComboImageAlignV->setCurrentIndex(int(item.ImageSettings.AlignV));
    FSpinImageScale->setValue(item.ImageSettings.Scale);
    FSpinImageDeltaX->setValue(item.ImageSettings.DeltaX);
    FSpinImageDeltaY->setValue(item.ImageSettings.DeltaY);
    // Area has no entry: the box shows none.
    FComboCropMode->setCurrentIndex(item.ImageSettings.CropMode == TDocImageCropMode::Area
                                        ? -1
                                        : int(item.ImageSettings.CropMode));
    FComboAutoRotate->setCurrentIndex(int(item.ImageSettings.AutoRotateMode));

    // Rewriting an unchanged memo would move the caret of a user typing.
    const QString memoText = LinesForMemo(item.Text);
    if (FMemoText->toPlainText() != memoText) FMemoText->setPlainText(memoText);
    if (FMemoCodeText->toPlainText() != memoText) FMemoCodeText->setPlainText(memoText);
    const QString sizeText = ShortestFloatText(item.TextSettings.Size);
    if (FComboFontSize->currentText() != sizeText) FComboFontSize->setEditText(sizeText);
    SetFontSizeError(QString());
    const int family = FFontNamePicker->findText(item.TextSettings.Name, Qt::MatchFixedString);
    FFontNamePicker->setCurrentIndex(family);
    // A family that is not installed is still named.
    FFontNamePicker->setPlaceholderText(family < 0 ? item.TextSettings.Name : QString());
    FButtonBold->setChecked(item.TextSettings.Style.Contains(TDocFontStyle::Bold));
    FButtonItalic->setChecked(item.TextSettings.Style.Contains(TDocFontStyle::Italic));
    FComboTextAlignH->setCurrentIndex(int(item.TextSettings.HorzAlign));
    FComboTextAlignV->setCurrentIndex(int(item.TextSettings.VertAlign));
    FComboCaseChange->setCurrentIndex(int(item.TextSettings.CaseChange));
    FCheckWordWrap->setChecked(item.TextSettings.WordWrap);

    FComboCodeKind->setCurrentIndex(int(item.CodeKind));
    SetButtonColor(FButtonCodeColor, item.Fill.Color);

    FillBrush(item.Fill, FComboFillType, FButtonFillColor1, FButtonFillColor2, FSpinFillAngle);
    FillBrush(item.Stroke, FComboStrokeType, FButtonStrokeColor1, FButtonStrokeColor2, FSpinStrokeAngle);
    FSpinStrokeThickness->setValue(item.Stroke.Thickness);
    FComboStrokeDash->setCurrentIndex(item.Stroke.Dash == TDocStrokeDash::Custom ? -1 : int(item.Stroke.Dash));
    FComboStrokeCap->setCurrentIndex(int(item.Stroke.Cap));

    FComboCornerType->setCurrentIndex(int(item.Corners.Kind()));
    FSpinCornerX->setValue(item.Corners.RadiusX());
    FSpinCornerY->setValue(item.Corners.RadiusY());
    for (int i = 0; i < FPickerCorners->count(); ++i)
      FPickerCorners->item(i)->setCheckState(item.Corners.Corners().Contains(TDocCorner(i)) ? Qt::Checked
                                                                                             : Qt::Unchecked);
    for (int i = 0; i < FPickerSides->count(); ++i)
      FPickerSides->item(i)->setCheckState(item.Sides.Contains(TDocSide(i)) ? Qt::Checked : Qt::Unchecked);

    const TDocMiscSettings &misc = item.MiscSettings;
    FExpanderShadow->setChecked(misc.GetValueBool(QStringLiteral("ShadowEnabled")));
    FSpinShadowDirection->setValue(MiscFloat(misc, QStringLiteral("ShadowDirection")));
    FSpinShadowDistance->setValue(MiscFloat(misc, QStringLiteral("ShadowDistance")));
    FSpinShadowOpacity->setValue(std::round(double(MiscFloat(misc, QStringLiteral("ShadowOpacity"))) * 100));
    FSpinShadowSoftness->setValue(MiscFloat(misc, QStringLiteral("ShadowSoftness")));
    SetButtonColor(FButtonShadowColor, misc.GetValueColor(QStringLiteral("ShadowColor")));
    FExpanderMonochrome->setChecked(misc.GetValueBool(QStringLiteral("MonochromeEnabled")));
    FExpanderReflection->setChecked(misc.GetValueBool(QStringLiteral("ReflectionEnabled")));
    FSpinReflectionLength->setValue(MiscFloat(misc, QStringLiteral("ReflectionLength")));
    FSpinReflectionOffset->setValue(MiscFloat(misc, QStringLiteral("ReflectionOffset")));
    FSpinReflectionOpacity->setValue(std::round(double(MiscFloat(misc, QStringLiteral("ReflectionOpacity"))) * 100));
  }
  UpdateGUI();
}

void TFormDocProp::UpdateGUI() {
  const int mode = FComboPaintMode->currentIndex();
  const bool aligned = mode == int(TDocImagePaintMode::Inside) || mode == int(TDocImagePaintMode::Outside);
  const bool scaled = mode == int(TDocImagePaintMode::Scaled);
  auto *form = qobject_cast<QFormLayout *>(FComboPaintMode->parentWidget()->layout());
  if (form) {
    form->setRowVisible(FRowImageAlign, aligned);
    form->setRowVisible(FRowImageScale, scaled);
    form->setRowVisible(FRowImageOffset, scaled);
  }
  for (QGroupBox *box : {FExpanderShadow, FExpanderMonochrome, FExpanderReflection}) {
    QWidget *content = box->findChild<QWidget *>(box->objectName() + QStringLiteral("Content"));
    if (content) content->setVisible(box->isChecked());
  }
}

// ---------------------------------------------------------------- applying

void TFormDocProp::ApplyBrushType(TDocBrush &ABrush, QComboBox *AType, QPushButton *AColor1,
                                  QPushButton *AColor2) const {
  switch (AType->currentIndex()) {
  case 0: ABrush.Kind = TDocBrushKind::None; break;
  case 1: ABrush.Kind = TDocBrushKind::Solid; break;
  case 2:
    ABrush.Kind = TDocBrushKind::Gradient;
    ABrush.Gradient.Style = TDocGradientStyle::Linear;
    break;
  case 3:
    ABrush.Kind = TDocBrushKind::Gradient;
    ABrush.Gradient.Style = TDocGradientStyle::Radial;
    break;
  default: return;
  }
  ABrush.Color = ButtonColor(AColor1);
  ABrush.Gradient.Stops[0].Color = ABrush.Color;
  ABrush.Gradient.Stops[1].Color = ButtonColor(AColor2);
}

void TFormDocProp::SetFontSizeError(const QString &AText) {
  if (FLabelFontSizeError->text() != AText) FLabelFontSizeError->setText(AText);
  FLabelFontSizeError->setVisible(!AText.isEmpty());
  FLabelFontSizeError->setAccessibleName(AText);
}

void TFormDocProp::FromGUI(QObject *ASender) {
  if (FToGUIActive || !FItem || !FDocTree) return;
  const auto found = FApply.find(ASender);
  if (found == FApply.end()) return;
  TApply apply = found->second;
  if (ASender == FComboFontSize) {
    // Read once, before any item changes: a text that is no number changes none.
    float size = 0;
    try {
      size = TnStr::StrToFloatEn(FComboFontSize->currentText().trimmed());
    } catch (const EConvertError &e) {
      SetFontSizeError(e.Message());
      return;
    }
    SetFontSizeError(QString());
    apply = [size](TDocItem &AItem) { AItem.TextSettings.Size = size; };
  }
  {
    const QScopedValueRollback applying(FFromGUIActive, true);
    FDocTree->Enumerate(
        [&apply](PDocNode ANode, void *) {
          apply(*ANode->Data());
          return true;
        },
        {TEnumOption::SelectedOnly});
    // A copy: the handler's notifications may hand this form a new one.
    const auto handler = OnPropChanged;
    if (handler) handler(ASender);
  }
  UpdateGUI();
}

// ---------------------------------------------------------------- buttons and files

void TFormDocProp::ChooseColor(QPushButton *AButton) {
  auto dlg = TnDlg::CreateDlg(*FDlg);
  if (!dlg->MsgCancelOK(QStringLiteral("Change color|")).InputColor(ButtonColor(AButton)).Show()) return;
  SetButtonColor(AButton, dlg->ResultColor);
  FromGUI(AButton);
}

void TFormDocProp::InsertPlaceholder(QWidget *AField) {
  if (!FDocTree) return;
  const QString placeholder = ShowPlaceHolderDialog(*FDocTree, *FDlg, FDark);
  if (placeholder.isEmpty()) return;
  // The field's change signal applies the new text.
  if (auto *edit = qobject_cast<QLineEdit *>(AField))
    TnFMXTools::InsertText(edit, placeholder);
  else if (auto *memo = qobject_cast<QPlainTextEdit *>(AField))
    TnFMXTools::InsertText(memo, placeholder);
}

void TFormDocProp::BrowseImageFile() {
  if (!FDlg->FileOpen(QStringLiteral("Select Image File"), FEditImageFilename->text(),
                      QStringLiteral("Image Files (*.jpg;*.png)|*.jpg;*.png"), QStringLiteral(".jpg")))
    return;
  FEditImageFilename->setText(FDlg->ResultStr);
}

bool TFormDocProp::DropFiles(const QStringList &APaths) {
  for (const QString &path : APaths) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png")) {
      FEditImageFilename->setText(path);
      return true;
    }
  }
  return false;
}

void TFormDocProp::SetShowImageFileBrowse(bool AValue) {
  FShowImageFileBrowse = AValue;
  FButtonImageFilenameBrowse->setVisible(AValue);
  FDropArea->setVisible(AValue);
}
