/*
 * Builds the settings form as a grid of caption and control rows with hint lines below, and shows
 * it embedded in the dialog object. ShowDialog first copies the option store into the controls
 * with FillControls, then writes them back with WriteBack only on OK, so Cancel leaves the store
 * as it was. The two select buttons change only the path labels, and WriteBack reads those labels.
 * Once added, the platform section takes a row of the same grid and is filled and written together
 * with the rest.
 */
#include "Form.Options.h"

#include "Form.OptionsGp.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nOpt.h"
#include "ToolObj.nWidgetKit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>

using TnWidgetKit::Note;

// The form stays hidden until the dialog embeds it. Column 2 stretches, so the path labels and the
// quality hint take the spare width.
TFormOptions::TFormOptions(TnDlg &ADlg, TnOpt &AOpt, QWidget *AParent) : QWidget(AParent), FDlg(ADlg), FOpt(AOpt) {
  QWidget *form = this;
  form->setObjectName(QStringLiteral("LayoutForm"));
  form->setAccessibleName(QStringLiteral("Application settings"));
  form->hide();
  form->resize(754, 464);
  auto *grid = new QGridLayout(form); // owned by the form
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setVerticalSpacing(10);
  grid->setColumnStretch(2, 1);

  const QString folderCaption = QStringLiteral("Zelbo working folder");
  // Grid rows: 0 folder, 1 its hint spanning all three columns, 2 quality, 3 editor, 4 its hint, 5
  // an empty row that takes the leftover height.
  FButtonFolderMainSelect = AddRow(
      grid, 0, folderCaption, TnWidgetKit::Button(form, "ButtonFolderMainSelect", QStringLiteral("Select folder...")));
  FLabelFolderMain = PathLabel("LabelFolderMain", folderCaption);
  grid->addWidget(FLabelFolderMain, 0, 2);
  grid->addWidget(Hint("NoteFolderMain", QStringLiteral("Each Zelbo job will be stored in a subfolder of the working "
                                                        "folder.")),
                  1, 0, 1, 3);

  FSpinBoxQuality = new QSpinBox(form);
  FSpinBoxQuality->setObjectName(QStringLiteral("SpinBoxQuality"));
  // The range comes from the store's limits, so the box cannot produce a quality the store does
  // not allow.
  FSpinBoxQuality->setRange(TnOpt::MinJpgQuality, TnOpt::MaxJpgQuality);
  AddRow(grid, 2, QStringLiteral("Jpeg quality (%1-%2)").arg(TnOpt::MinJpgQuality).arg(TnOpt::MaxJpgQuality),
         FSpinBoxQuality);
  grid->addWidget(Hint("NoteQuality", QStringLiteral("Used for exporting images, %1=default and recommended, %2=best "
                                                     "quality")
                                          .arg(TnOpt::DefaultJpgQuality)
                                          .arg(TnOpt::MaxJpgQuality)),
                  2, 2);

  const QString editorCaption = QStringLiteral("External photo editor");
  FButtonPhotoEditorSelect = AddRow(
      grid, 3, editorCaption, TnWidgetKit::Button(form, "ButtonPhotoEditorSelect", QStringLiteral("Select editor...")));
  FLabelPhotoEditor = PathLabel("LabelPhotoEditor", editorCaption);
  grid->addWidget(FLabelPhotoEditor, 3, 2);
  grid->addWidget(Hint("NotePhotoEditor",
                       QStringLiteral("If a editor software is selected (e.g. Photoshop.exe), downloaded photos can be "
                                      "edited in the preview screen by clicking on the \"...\" button near the photo "
                                      "lists.")),
                  4, 0, 1, 3);
  // AddPlatformSection depends on row 5 being this empty stretch row.
  grid->setRowStretch(5, 1);

  QObject::connect(FButtonFolderMainSelect, &QPushButton::clicked, form, [this] { ButtonFolderMainSelectClick(); });
  QObject::connect(FButtonPhotoEditorSelect, &QPushButton::clicked, form, [this] { ButtonPhotoEditorSelectClick(); });
}

// The label is the control's buddy and is placed in column 0. The control is returned with its own
// type so the caller can keep it in a typed field.
template <class TControl>
TControl *TFormOptions::AddRow(QGridLayout *AGrid, int ARow, const QString &ACaption, TControl *AControl) {
  auto *label = new QLabel(ACaption, this); // owned by the form
  label->setBuddy(AControl);
  // A button keeps its own words; the setting's name goes to the description.
  if (AControl->accessibleName().isEmpty())
    AControl->setAccessibleName(ACaption);
  else
    AControl->setAccessibleDescription(ACaption);
  AGrid->addWidget(label, ARow, 0);
  AGrid->addWidget(AControl, ARow, 1);
  return AControl;
}

QLabel *TFormOptions::PathLabel(const char *AName, const QString &ACaption) {
  auto *label = new QLabel(this); // owned by the form
  label->setObjectName(QLatin1String(AName));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The path itself changes; the name says which setting it is.
  label->setAccessibleName(ACaption);
  return label;
}

QLabel *TFormOptions::Hint(const char *AName, const QString &AText) {
  QLabel *note = Note(AText, this);
  note->setObjectName(QLatin1String(AName));
  note->setAccessibleName(AText);
  return note;
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::AddPlatformSection(TAppGlobals &AGlobals) {
  // A second call does nothing. The cast holds because the constructor installed a QGridLayout on
  // this form.
  if (FPlatform) return;
  auto *grid = static_cast<QGridLayout *>(layout());
  FPlatform = new TFormOptionsGp(AGlobals, this);
  // The section replaces the stretch row, and row 6 takes over the stretching.
  grid->setRowStretch(5, 0);
  grid->addWidget(FPlatform, 5, 0, 1, 3);
  grid->setRowStretch(6, 1);
  // The form grows by the section's preferred height, so the rows above keep their size.
  resize(width(), height() + FPlatform->sizeHint().height());
}

void TFormOptions::FillControls() {
  // Not a number shows the default; out-of-range numbers show the nearest limit.
  FSpinBoxQuality->setValue(FOpt.ExportJpgQuality());
  // The labels show the stored strings as they are, including an empty path.
  FLabelFolderMain->setText(FOpt.GetAsStrDefSection(TnOpt::KeyFolderMain));
  FLabelPhotoEditor->setText(FOpt.GetAsStrDefSection(TnOpt::KeyPhotoEditor));
  if (FPlatform) FPlatform->FillControls();
}

void TFormOptions::WriteBack() {
  // The label texts are written back, so an unchanged or unset path is saved as shown.
  FOpt.SetAsIntDefSection(TnOpt::KeyExportJpgQuality, FSpinBoxQuality->value());
  FOpt.SetAsStrDefSection(TnOpt::KeyFolderMain, FLabelFolderMain->text());
  FOpt.SetAsStrDefSection(TnOpt::KeyPhotoEditor, FLabelPhotoEditor->text());
  if (FPlatform) FPlatform->WriteBack();
}

bool TFormOptions::ShowDialog() {
  // FOpen guards against reentry, for example from a nested event loop. The rollback resets it on
  // every way out, including an exception.
  if (FOpen) return false;
  const QScopedValueRollback open(FOpen, true);
  FillControls();
  const bool ok = FDlg.MsgCancelOK(QStringLiteral("Application settings|")).Embed(this, 1, 1, 1, 1).Show();
  // On Cancel the controls keep their edits, but the next FillControls overwrites them.
  if (ok) WriteBack();
  return ok;
}

void TFormOptions::ButtonFolderMainSelectClick() {
  // A dialog object of its own: the global one is showing this form.
  auto dlg = TnDlg::CreateDlg(FDlg);
  // The browser starts at the current path. The label changes only when a folder is chosen.
  if (dlg->DirSelect(QStringLiteral("Select main working folder"), QString(), FLabelFolderMain->text(), true))
    FLabelFolderMain->setText(dlg->ResultStr);
}

void TFormOptions::ButtonPhotoEditorSelectClick() {
  auto dlg = TnDlg::CreateDlg(FDlg);
#ifdef Q_OS_WIN
  const QString filter = QStringLiteral("Applications (*.exe)|*.EXE");
  const QString ext = QStringLiteral(".exe");
#else
  // Programs carry no extension here; any executable file will do.
  const QString filter = QStringLiteral("Applications (*)|*");
  const QString ext;
#endif
  if (!dlg->FileOpen(QStringLiteral("Select external photo editor (e.g. Photoshop.exe)"), FLabelPhotoEditor->text(),
                     filter, ext))
    return;
  // A chosen file that does not exist or cannot be executed is refused with a message, and the
  // previous editor path stays.
  const QFileInfo chosen(dlg->ResultStr);
  if (!chosen.isFile() || !chosen.isExecutable()) {
    TnDlg::CreateDlg(FDlg)
        ->MsgOK(QStringLiteral("Information|The file \"%1\" is not a program that can be started.").arg(dlg->ResultStr))
        .Show();
    return;
  }
  FLabelPhotoEditor->setText(dlg->ResultStr);
}
