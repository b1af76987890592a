#pragma once
// The property panel: position, size, rotation and opacity of the focused
// item at the top, its other settings on tabs below (which tabs depends on
// the item's kind). Every change the user makes is written into all selected
// items; OnPropChanged then lets the document client notify and record it.
//
// The designer shows only Layout(); hosts put it into their own area, which
// then owns it.

#include "Obj.DocTree.h"

#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TnDlg;

enum class TPropGroup { All, None, Common, Shadow, Fill, Corners, Stroke, Text, ImageFile, ImageMode, Code };
using TPropGroups = TnEnumSet<TPropGroup>;

class TFormDocProp {
public:
  TFormDocProp();
  ~TFormDocProp();
  TFormDocProp(const TFormDocProp &) = delete;
  TFormDocProp &operator=(const TFormDocProp &) = delete;

  // The panel; whoever embeds it becomes its owner.
  QWidget *Layout() const { return FLayout.data(); }

  // The dialog object (colour input, file picker, placeholder list) takes
  // AStyleDlg's settings and answer provider.
  void Init(const TnDlg &AStyleDlg, bool AIsDarkMode);

  TDocTree *DocTree() const { return FDocTree; }
  void SetDocTree(TDocTree *ADocTree) { FDocTree = ADocTree; }

  PDocNode Item() const { return FItem; }
  // A new node (or none) is shown: its item, its groups, its values.
  void SetItem(PDocNode AItem);
  TDocItem *DocItem() const { return FDocItem; }
  // Forgets the shown node without filling anything (its node is gone).
  void ClearItem();

  TPropGroups PropGroups() const { return FPropGroups; }
  void SetPropGroups(TPropGroups AGroups);
  // The groups of an item kind (none for the page and for no item).
  static TPropGroups GroupsOfKind(const TDocItem *AItem);

  void PrepareGUI();
  // Fills every control from the shown item.
  void ToGUI(TPropGroups AGroups = {TPropGroup::All});
  // Writes the value of ASender into every selected item.
  void FromGUI(QObject *ASender);
  // Dependent rows and the expanders.
  void UpdateGUI();

  bool FromGUIActive() const { return FFromGUIActive; }
  bool ToGUIActive() const { return FToGUIActive; }

  // Raised after every applied change with the control that changed.
  std::function<void(QObject *ASender)> OnPropChanged;

  // The image browse button and the drop area (hidden where only the
  // properties of a preview are edited).
  void SetShowImageFileBrowse(bool AValue);
  // Takes the first picture file (.jpg, .jpeg, .png) of APaths as file name;
  // false when none is one.
  bool DropFiles(const QStringList &APaths);

  // The converted value of a page-unit box and back.
  float PixelsToShown(float APixels) const;
  float ShownToPixels(double AValue) const;

private:
  using TApply = std::function<void(TDocItem &)>;

  void BuildForm();
  QWidget *BuildCommon();
  QWidget *BuildFileTab();
  QWidget *BuildModeTab();
  QWidget *BuildTextTab();
  QWidget *BuildCodeTab();
  QWidget *BuildBrushTab(bool AStroke);
  QWidget *BuildCornersTab();
  QWidget *BuildEffectsTab();
  void AddTab(QWidget *APage, const char *AName, const QString &ACaption, TPropGroup AGroup);

  QDoubleSpinBox *NewSpin(QWidget *AParent, const char *AName, const QString &ALabel, double AMin, double AMax,
                          int ADecimals, double AStep, TApply AApply);
  QComboBox *NewCombo(QWidget *AParent, const char *AName, const QString &ALabel, const QStringList &AEntries,
                      TApply AApply);
  QPushButton *NewColorButton(QWidget *AParent, const char *AName, const QString &ALabel, TApply AApply);
  QListWidget *NewPicker(QWidget *AParent, const char *AName, const QString &ALabel, const QStringList &AEntries,
                         TApply AApply);
  QGroupBox *NewExpander(QWidget *AParent, const char *AName, const QString &ACaption, const QString &ASetting);

  void ChooseColor(QPushButton *AButton);
  void InsertPlaceholder(QWidget *AField);
  void BrowseImageFile();
  void TabChanged();
  void FillBrush(const TDocBrush &ABrush, QComboBox *AType, QPushButton *AColor1, QPushButton *AColor2,
                 QDoubleSpinBox *AAngle);
  void ApplyBrushType(TDocBrush &ABrush, QComboBox *AType, QPushButton *AColor1, QPushButton *AColor2) const;
  void SetFontSizeError(const QString &AText);

  static TAlphaColor ButtonColor(const QPushButton *AButton);
  static void SetButtonColor(QPushButton *AButton, TAlphaColor AColor);

  TDocTree *FDocTree = nullptr;
  PDocNode FItem = nullptr;
  TDocItem *FDocItem = nullptr;
  TPropGroups FPropGroups;
  bool FFromGUIActive = false;
  bool FToGUIActive = false;
  bool FSettingGroups = false;
  bool FDark = true;
  bool FShowImageFileBrowse = true;
  QWidget *FLastChosenTab = nullptr;
  std::unique_ptr<TnDlg> FDlg;
  // What each control writes into an item.
  std::unordered_map<const QObject *, TApply> FApply;

  QPointer<QWidget> FLayout;
  QWidget *FLayoutCommon = nullptr;
  QTabWidget *FTabs = nullptr;
  std::vector<std::pair<QWidget *, TPropGroup>> FTabGroups; // in tab order

  QDoubleSpinBox *FSpinX = nullptr, *FSpinY = nullptr, *FSpinW = nullptr, *FSpinH = nullptr;
  QDoubleSpinBox *FSpinRotation = nullptr, *FSpinOpacity = nullptr;

  QLineEdit *FEditImageFilename = nullptr;
  QPushButton *FButtonImageInsertPlaceholder = nullptr;
  QPushButton *FButtonImageFilenameBrowse = nullptr;
  QWidget *FDropArea = nullptr;

  QComboBox *FComboPaintMode = nullptr, *FComboImageAlignH = nullptr, *FComboImageAlignV = nullptr;
  QDoubleSpinBox *FSpinImageScale = nullptr, *FSpinImageDeltaX = nullptr, *FSpinImageDeltaY = nullptr;
  QComboBox *FComboCropMode = nullptr, *FComboAutoRotate = nullptr;
  QWidget *FRowImageAlign = nullptr, *FRowImageScale = nullptr, *FRowImageOffset = nullptr;

  QPlainTextEdit *FMemoText = nullptr;
  QPushButton *FButtonTextInsertPlaceholder = nullptr;
  QComboBox *FComboFontSize = nullptr;
  QLabel *FLabelFontSizeError = nullptr;
  QComboBox *FFontNamePicker = nullptr;
  QToolButton *FButtonBold = nullptr, *FButtonItalic = nullptr;
  QComboBox *FComboTextAlignH = nullptr, *FComboTextAlignV = nullptr, *FComboCaseChange = nullptr;
  QCheckBox *FCheckWordWrap = nullptr;

  QPlainTextEdit *FMemoCodeText = nullptr;
  QPushButton *FButtonCodeInsertPlaceholder = nullptr;
  QComboBox *FComboCodeKind = nullptr;
  QPushButton *FButtonCodeColor = nullptr;

  QComboBox *FComboFillType = nullptr;
  QPushButton *FButtonFillColor1 = nullptr, *FButtonFillColor2 = nullptr;
  QDoubleSpinBox *FSpinFillAngle = nullptr;
  QComboBox *FComboStrokeType = nullptr;
  QPushButton *FButtonStrokeColor1 = nullptr, *FButtonStrokeColor2 = nullptr;
  QDoubleSpinBox *FSpinStrokeAngle = nullptr, *FSpinStrokeThickness = nullptr;
  QComboBox *FComboStrokeDash = nullptr, *FComboStrokeCap = nullptr;

  QComboBox *FComboCornerType = nullptr;
  QDoubleSpinBox *FSpinCornerX = nullptr, *FSpinCornerY = nullptr;
  QListWidget *FPickerCorners = nullptr, *FPickerSides = nullptr;

  QGroupBox *FExpanderShadow = nullptr, *FExpanderMonochrome = nullptr, *FExpanderReflection = nullptr;
  QDoubleSpinBox *FSpinShadowDirection = nullptr, *FSpinShadowDistance = nullptr, *FSpinShadowOpacity = nullptr,
                 *FSpinShadowSoftness = nullptr;
  QPushButton *FButtonShadowColor = nullptr;
  QDoubleSpinBox *FSpinReflectionLength = nullptr, *FSpinReflectionOffset = nullptr,
                 *FSpinReflectionOpacity = nullptr;
};
