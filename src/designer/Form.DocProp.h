#pragma once
// The property panel: position, size, rotation and opacity of the focused
// item at the top, its other settings on tabs below (which tabs depends on
// the item's kind). Every change the user makes is written into all selected
// items; OnPropChanged then lets the document client notify and record it.
//
// Each control is one row of a table (Form.DocProp.cpp): its name, caption,
// kind, entries or range, how it reads the item and how it writes it, and
// where it sits. Building, filling and applying walk the rows, so a new
// property is a new row.
//
// The panel is a widget; whoever places it becomes its owner.

#include "Obj.DocTree.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFormLayout;
class QLabel;
class QObject;
class QPushButton;
class QTabWidget;
class TnDlg;

enum class TPropGroup { All, None, Common, Shadow, Fill, Corners, Stroke, Text, ImageFile, ImageMode, Code };
using TPropGroups = TnEnumSet<TPropGroup>;

enum class TPropSection;
struct TPropRow;

class TFormDocProp final : public QWidget {
public:
  explicit TFormDocProp(QWidget *AParent = nullptr);
  ~TFormDocProp() override;

  // The panel itself; kept for hosts that place Layout().
  QWidget *Layout() { return this; }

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
  // The table, one function per part of the panel.
  void AddRows(TPropSection ASection, std::vector<TPropRow> ARows);
  void AddPlacementRows();
  void AddImageRows();
  void AddTextRows();
  void AddCodeRows();
  void AddBrushRows(bool AStroke);
  void AddCornerRows();
  void AddEffectRows();

  // Building from the table.
  void BuildForm();
  void AddTab(TPropSection ASection, const char *AName, const QString &ACaption, TPropGroup AGroup);
  void BuildSection(TPropSection ASection, QWidget *AParent, QFormLayout *AForm);
  QWidget *BuildLine(std::size_t AFirst, std::size_t AEnd, QWidget *AParent);
  QWidget *NewControl(TPropRow &ARow, QWidget *AParent);
  QWidget *NewInput(TPropRow &ARow, QWidget *AParent);
  QWidget *NewOther(TPropRow &ARow, QWidget *AParent);
  QWidget *NewExpander(TPropRow &ARow, QWidget *AParent);
  void Connect(const TPropRow &ARow);

  // A control's value in the terms its row reads and writes.
  QVariant ControlValue(const TPropRow &ARow) const;
  void ShowValue(const TPropRow &ARow, const QVariant &AValue);
  const TPropRow *RowOf(const QObject *AControl) const;
  QWidget *Control(const char *AName) const;
  QVariant ValueOf(const char *AName) const;

  void ChooseColor(QPushButton *AButton);
  void InsertPlaceholder(QWidget *AField);
  void BrowseImageFile();
  void TabChanged();
  void SetFontSizeError(const QString &AText);
  // The unit after every length: the page's, or pixels for lengths kept in pixels.
  void ShowUnits();
  void UpdateEnabled();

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
  QWidget *FLastChosenTab = nullptr;
  std::unique_ptr<TnDlg> FDlg;

  std::vector<TPropRow> FRows; // in tab order
  QWidget *FLayoutCommon = nullptr;
  QLabel *FLabelNothingSelected = nullptr; // in place of the properties while no layer is selected
  QTabWidget *FTabs = nullptr;
  QLabel *FLabelFontSizeError = nullptr;
  std::vector<std::pair<QWidget *, TPropGroup>> FTabGroups; // in tab order
};
