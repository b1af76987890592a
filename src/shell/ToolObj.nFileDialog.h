#pragma once
// The new / open / save-as workflow of a document editor with a list of
// recently used files (kept in memory for the running program only).

#include "ToolObj.nDlg.h"
#include "ToolObj.nMru.h"

#include <QString>

#include <memory>

class QAbstractButton;
class QLabel;
class QListWidget;
class QWidget;

class TnFileDialog {
public:
  TnFileDialog();
  ~TnFileDialog();
  TnFileDialog(const TnFileDialog &) = delete;
  TnFileDialog &operator=(const TnFileDialog &) = delete;

  // Any of the buttons may be null.
  void InitButtons(QAbstractButton *ANewButton, QAbstractButton *AOpenButton, QAbstractButton *AOpenMruButton,
                   QAbstractButton *ASaveButton, QAbstractButton *ASaveAsButton);
  // Both pickers start in ADefaultFoldername below the shared documents
  // folder and filter AFileTypeCaption + "|*" + AFileExt.
  void InitFileDialogs(const QString &ATitleOpenDialog, const QString &ATitleSaveDialog,
                       const QString &ADefaultFoldername, const QString &AFileTypeCaption, const QString &AFileExt);
  void InitDialogTexts(const QString &ADialogTextDiscardChanges, const QString &ADialogTextStartNew);
  // Takes the settings and the answer provider of ADlg.
  void InitStyle(const TnDlg &ADlg);

  // True when the user agreed to start anew (and to discard changes).
  bool New();
  bool Open();
  bool SaveAs();
  // The path chosen from the recent list, empty when none.
  QString ShowMruDialog();
  QString OpenSelectedMru();
  void AddToMru(const QString &AFilename);
  void ClearFilename();
  bool ConfirmDiscardChanges();
  void UpdateGUI();

  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool AValue);
  const QString &OpenFilename() const { return FOpenFilename; }
  QString OpenFilenameNoPath() const;
  const QString &SaveFilename() const { return FSaveFilename; }
  TnMru &Mru() { return FMru; }
  TnDlg &Dlg() { return *FDlg; }

  const QString &TitleOpenDialog() const { return FTitleOpen; }
  const QString &TitleSaveDialog() const { return FTitleSave; }
  const QString &InitialDir() const { return FInitialDir; }
  const QString &Filter() const { return FFilter; }
  const QString &FileExt() const { return FFileExt; }

  // The recent-files panel: its list box and path label.
  QWidget *PanelMru() const { return FPanelMru.get(); }
  QListWidget *ListBoxMru() const { return FListBox; }
  QLabel *LabelMru() const { return FLabel; }
  // What a click on a row of the list box runs, after the list box's own
  // handling: a missing file is offered for removal.
  void ListBoxSelectionChanged();

private:
  void FillListBox();
  void TakeFilename(const QString &AFilename);

  std::unique_ptr<TnDlg> FDlg;
  TnMru FMru;
  std::unique_ptr<QWidget> FPanelMru;
  QListWidget *FListBox = nullptr;
  QLabel *FLabel = nullptr;
  QAbstractButton *FButtonNew = nullptr;
  QAbstractButton *FButtonOpen = nullptr;
  QAbstractButton *FButtonOpenMru = nullptr;
  QAbstractButton *FButtonSave = nullptr;
  QAbstractButton *FButtonSaveAs = nullptr;
  QString FTitleOpen;
  QString FTitleSave;
  QString FInitialDir;
  QString FFilter;
  QString FFileExt;
  QString FTextDiscard =
      QStringLiteral("Confirmation|Some changes are not saved. Do you really want to discard changes?");
  QString FTextNew = QStringLiteral("Confirmation|Start new file?");
  QString FOpenFilename;
  QString FSaveFilename;
  bool FIsModified = false;
  bool FFilling = false;
};
