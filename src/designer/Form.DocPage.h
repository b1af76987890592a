#pragma once
// The page dialog: units, resolution, size, orientation, background colour
// and output format of a document's page, its notes and its placeholder list,
// shown embedded in a dialog object of its own. The form is the widget the
// dialog shows; it gets it back when it closes.
//
// It edits a private copy of the page item. The caller copies the page's item
// text into DocItem() before ShowDialog and, when it returns true, reads it
// back into the page; the placeholder list is written into the document
// directly on confirmation.

#include "Obj.DocItem.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class TDocTree;
class TnDlg;

class TFormDocPage final : public QWidget {
public:
  explicit TFormDocPage(QWidget *AParent = nullptr);
  ~TFormDocPage() override;

  // ADocTree is not owned. The dialog object is made from AStyleDlg and so
  // takes its settings and answer provider.
  void Init(TDocTree *ADocTree, const TnDlg &AStyleDlg, bool AIsDarkMode);

  // Runs the dialog on DocItem(); true when confirmed. The rescale check box
  // and the placeholder buttons show only when asked for.
  bool ShowDialog(bool AShowCheckBoxRealignControls, const QString &ADefaultPlaceholdersCommaText);

  TDocItem &DocItem() { return FDocItem; }
  const TDocItem &DocItem() const { return FDocItem; }
  // The "Rescale layers ..." check box; ticked when the dialog is made.
  bool RealignControls() const;
  void SetRealignControls(bool AValue);

  // The form itself; kept for callers of LayoutForm().
  QWidget *LayoutForm() { return this; }

  // The lines a placeholder memo holds after appending every name of ANames
  // that none of ALines carries, alone or before its first "=" (case ignored,
  // as placeholders are matched).
  static QStringList AddMissingPlaceholders(const QStringList &ALines, const QStringList &ANames);

private:
  QGridLayout *BuildSettings();
  QPlainTextEdit *AddMemoTab(QTabWidget *ATabs, const QString &ACaption, const char *AName, const QString &AHint,
                             QVBoxLayout *&ALayout);
  void BuildNotesTab(QTabWidget *ATabs);
  void BuildPlaceholdersTab(QTabWidget *ATabs);
  void ConnectControls();
  void FillControls();
  void WriteBack();
  void SetSizeDecimals(TnUnits AUnits);
  void UnitsChanged();
  void SizeChanged();
  void OrientationChanged();
  void ShowOrientationOfSize();
  void ChooseBackgroundColor();
  void ShowBackgroundColor();
  void AddDefaultPlaceholders();

  TDocItem FDocItem;
  TDocTree *FDocTree = nullptr;
  QString FDefaultPlaceholders; // comma text
  TnUnits FLastUnits = TnUnits::Pixel;
  bool FUpdating = false; // keeps size and orientation changes from echoing
  TAlphaColor FBackgroundColor = 0xFFFFFFFFu;

  QComboBox *FComboUnits = nullptr;
  QDoubleSpinBox *FSpinDpi = nullptr;
  QComboBox *FComboOrientation = nullptr;
  QDoubleSpinBox *FSpinWidth = nullptr;
  QDoubleSpinBox *FSpinHeight = nullptr;
  QPushButton *FButtonBackgroundColor = nullptr;
  QCheckBox *FCheckRealign = nullptr;
  QComboBox *FComboFileExt = nullptr;
  QPlainTextEdit *FMemoNotes = nullptr;
  QPlainTextEdit *FMemoPlaceholders = nullptr;
  QPushButton *FButtonClearPlaceholders = nullptr;
  QPushButton *FButtonAddDefaultPlaceholders = nullptr;
  std::unique_ptr<TnDlg> FDlg;
};
