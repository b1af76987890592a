/*
 * Runs an editor's file workflow: new, open, save-as and a recent-files list, and keeps the
 * toolbar buttons enabled to match. The Init calls set the buttons, the titles, filter and start
 * folder, the confirmation texts and the dialog style; every question and picker goes through the
 * one dialog object in FDlg. Each accepted filename passes through TakeFilename, which sets both
 * the open and save names, moves the name to the top of the recent list and refreshes the list and
 * buttons. The owner reports unsaved changes through SetIsModified; that flag gates the Save
 * button and the discard question.
 */
#include "ToolObj.nFileDialog.h"

#include "ToolClass.nFile.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

TnFileDialog::TnFileDialog() : FDlg(std::make_unique<TnDlg>()), FPanelMru(std::make_unique<QWidget>()) {
  FMru.OnChange = [this] { UpdateGUI(); };
  // The recent-files panel belongs to this object; ShowMruDialog embeds it in a dialog, and the
  // dialog hands it back when it closes.
  FPanelMru->resize(480, 240);
  auto *layout = new QVBoxLayout(FPanelMru.get()); // owned by the panel
  layout->setContentsMargins(8, 8, 8, 8);
  FListBox = new QListWidget(FPanelMru.get());
  FListBox->setObjectName(QStringLiteral("ListBoxMru"));
  layout->addWidget(FListBox, 1);
  FLabel = new QLabel(QStringLiteral("..."), FPanelMru.get());
  FLabel->setTextFormat(Qt::PlainText);
  layout->addWidget(FLabel);
  // Queued, so the selection is handled after the list box's own event.
  QObject::connect(
      FListBox, &QListWidget::currentRowChanged, FListBox,
      [this] {
        if (!FFilling) ListBoxSelectionChanged();
      },
      Qt::QueuedConnection);
}

TnFileDialog::~TnFileDialog() = default;

void TnFileDialog::InitButtons(QAbstractButton *ANewButton, QAbstractButton *AOpenButton,
                               QAbstractButton *AOpenMruButton, QAbstractButton *ASaveButton,
                               QAbstractButton *ASaveAsButton) {
  FButtonNew = ANewButton;
  FButtonOpen = AOpenButton;
  FButtonOpenMru = AOpenMruButton;
  FButtonSave = ASaveButton;
  FButtonSaveAs = ASaveAsButton;
  UpdateGUI();
}

void TnFileDialog::InitFileDialogs(const QString &ATitleOpenDialog, const QString &ATitleSaveDialog,
                                   const QString &ADefaultFoldername, const QString &AFileTypeCaption,
                                   const QString &AFileExt) {
  FTitleOpen = ATitleOpenDialog;
  FTitleSave = ATitleSaveDialog;
  FInitialDir =
      TnPath::IncludeTrailingPathDelimiter(TnPath::Combine(TnPath::GetSharedDocumentsPath(), ADefaultFoldername));
  // Example: caption "Jobs" and extension ".job" give the filter "Jobs|*.job".
  FFilter = AFileTypeCaption + QStringLiteral("|*") + AFileExt;
  FFileExt = AFileExt;
}

void TnFileDialog::InitDialogTexts(const QString &ADialogTextDiscardChanges, const QString &ADialogTextStartNew) {
  FTextDiscard = ADialogTextDiscardChanges;
  FTextNew = ADialogTextStartNew;
}

// Replaces the dialog object with a copy of ADlg's settings and answer provider, so later
// questions look like the caller's.
void TnFileDialog::InitStyle(const TnDlg &ADlg) { FDlg = TnDlg::CreateDlg(ADlg); }

QString TnFileDialog::OpenFilenameNoPath() const { return TnPath::ExtractFileName(FOpenFilename); }

void TnFileDialog::SetIsModified(bool AValue) {
  FIsModified = AValue;
  UpdateGUI();
}

// True when the caller may go on: nothing is modified, or the user chose Discard.
bool TnFileDialog::ConfirmDiscardChanges() {
  if (!FIsModified) return true;
  // OK keeps the changes, Cancel ("Discard") drops them; Escape and the close
  // box keep them.
  return !FDlg->Msg(FTextDiscard)
              .ButtonCancel(QStringLiteral("Discard"))
              .ButtonOK(QStringLiteral("Don't discard"))
              .EscapeAnswer(TnModalResult::OK)
              .Show() &&
         FDlg->ModalResult() == TnModalResult::Cancel;
}

bool TnFileDialog::New() {
  // The start-new question comes first; the discard question is asked only after a Yes.
  if (!FDlg->MsgYesNo(FTextNew).Show()) return false;
  if (!ConfirmDiscardChanges()) return false;
  ClearFilename();
  return true;
}

void TnFileDialog::TakeFilename(const QString &AFilename) {
  FOpenFilename = AFilename;
  FSaveFilename = AFilename;
  AddToMru(AFilename);
  UpdateGUI();
}

bool TnFileDialog::Open() {
  if (!ConfirmDiscardChanges()) return false;
  // The picker opens in the start folder, preset to the last opened file's name without its path.
  if (!FDlg->FileOpen(FTitleOpen, FInitialDir + OpenFilenameNoPath(), FFilter, FFileExt)) return false;
  TakeFilename(FDlg->ResultStr);
  return true;
}

bool TnFileDialog::SaveAs() {
  const QString preset = FSaveFilename.isEmpty() ? FInitialDir : FSaveFilename;
  if (!FDlg->FileSaveAs(FTitleSave, preset, FFilter, FFileExt)) return false;
  TakeFilename(FDlg->ResultStr);
  return true;
}

QString TnFileDialog::ShowMruDialog() {
  FillListBox();
  // The selection made inside the panel is already stored in the recent list; this dialog only
  // confirms or cancels it.
  if (!FDlg->MsgCancelOK(QStringLiteral("Select|")).Embed(FPanelMru.get(), 1, 1, 1, 1).Show()) return QString();
  const QString path = FMru.SelectedPath();
  if (path.isEmpty()) return QString();
  TakeFilename(path);
  return path;
}

QString TnFileDialog::OpenSelectedMru() {
  const QString path = FMru.SelectedPath();
  if (path.isEmpty() || !ConfirmDiscardChanges()) return QString();
  TakeFilename(path);
  return path;
}

void TnFileDialog::AddToMru(const QString &AFilename) {
  FMru.AddToTop(AFilename);
  FillListBox();
}

void TnFileDialog::ClearFilename() {
  FOpenFilename.clear();
  FSaveFilename.clear();
  UpdateGUI();
}

void TnFileDialog::FillListBox() {
  // The rollback and the signal blocker together keep the refill's row changes from reaching the
  // selection handler.
  const QScopedValueRollback filling(FFilling, true);
  const QSignalBlocker block(FListBox);
  FListBox->clear();
  FListBox->addItems(FMru.DisplayList());
  FListBox->setCurrentRow(FMru.ItemIndex());
}

void TnFileDialog::ListBoxSelectionChanged() {
  FMru.SetItemIndex(FListBox->currentRow());
  // A dialog of its own: this may run while the recent-files dialog is open.
  const TnDlg &owner = *FDlg;
  // The handler's yes/no question gets a new dialog built from FDlg's settings, because FDlg
  // itself may be showing the recent-files dialog.
  FMru.HandleSelection(
      [&owner](const QString &AMessage) { return TnDlg::CreateDlg(owner)->MsgYesNo(AMessage).Show(); });
  FillListBox();
  UpdateGUI();
}

void TnFileDialog::UpdateGUI() {
  // Each button may be null until InitButtons supplies it.
  if (FButtonNew) FButtonNew->setEnabled(true);
  if (FButtonOpen) FButtonOpen->setEnabled(true);
  if (FButtonSave) FButtonSave->setEnabled(FIsModified && !FSaveFilename.isEmpty());
  const QString selected = FMru.SelectedPath();
  // The recent entry can only be opened if its file still exists on disk.
  if (FButtonOpenMru) FButtonOpenMru->setEnabled(!selected.isEmpty() && QFileInfo::exists(selected));
  FLabel->setText(selected);
}
