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

TFormOptions::TFormOptions(TnDlg &ADlg, TnOpt &AOpt, QWidget *AParent) : QWidget(AParent), FDlg(ADlg), FOpt(AOpt) {
  QWidget *form = this;
  form->setObjectName(QStringLiteral("LayoutForm"));
  form->hide();
  form->resize(754, 464);
  auto *grid = new QGridLayout(form); // owned by the form
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setVerticalSpacing(10);
  grid->setColumnStretch(2, 1);

  grid->addWidget(new QLabel(QStringLiteral("Zelbo working folder"), form), 0, 0);
  FButtonFolderMainSelect = new QPushButton(QStringLiteral("Select folder..."), form);
  FButtonFolderMainSelect->setObjectName(QStringLiteral("ButtonFolderMainSelect"));
  grid->addWidget(FButtonFolderMainSelect, 0, 1);
  FLabelFolderMain = new QLabel(form);
  FLabelFolderMain->setObjectName(QStringLiteral("LabelFolderMain"));
  FLabelFolderMain->setTextFormat(Qt::PlainText);
  FLabelFolderMain->setWordWrap(true);
  grid->addWidget(FLabelFolderMain, 0, 2);
  grid->addWidget(Note(QStringLiteral("Each Zelbo job will be stored in a subfolder of the working folder."), form), 1,
                  0, 1, 3);

  grid->addWidget(new QLabel(QStringLiteral("Jpeg quality (10-100)"), form), 2, 0);
  FSpinBoxQuality = new QSpinBox(form);
  FSpinBoxQuality->setObjectName(QStringLiteral("SpinBoxQuality"));
  FSpinBoxQuality->setRange(10, 100);
  grid->addWidget(FSpinBoxQuality, 2, 1);
  grid->addWidget(Note(QStringLiteral("Used for exporting images, 85=recommended, 100=best quality"), form), 2, 2);

  grid->addWidget(new QLabel(QStringLiteral("External photo editor"), form), 3, 0);
  FButtonPhotoEditorSelect = new QPushButton(QStringLiteral("Select editor..."), form);
  FButtonPhotoEditorSelect->setObjectName(QStringLiteral("ButtonPhotoEditorSelect"));
  grid->addWidget(FButtonPhotoEditorSelect, 3, 1);
  FLabelPhotoEditor = new QLabel(form);
  FLabelPhotoEditor->setObjectName(QStringLiteral("LabelPhotoEditor"));
  FLabelPhotoEditor->setTextFormat(Qt::PlainText);
  FLabelPhotoEditor->setWordWrap(true);
  grid->addWidget(FLabelPhotoEditor, 3, 2);
  grid->addWidget(Note(QStringLiteral("If a editor software is selected (e.g. Photoshop.exe), downloaded photos can be "
                                      "edited in the preview screen by clicking on the \"...\" button near the photo "
                                      "lists."),
                       form),
                  4, 0, 1, 3);
  grid->setRowStretch(5, 1);

  QObject::connect(FButtonFolderMainSelect, &QPushButton::clicked, form, [this] { ButtonFolderMainSelectClick(); });
  QObject::connect(FButtonPhotoEditorSelect, &QPushButton::clicked, form, [this] { ButtonPhotoEditorSelectClick(); });
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::AddPlatformSection(TAppGlobals &AGlobals) {
  if (FPlatform) return;
  auto *grid = static_cast<QGridLayout *>(layout());
  FPlatform = new TFormOptionsGp(AGlobals, this);
  grid->setRowStretch(5, 0);
  grid->addWidget(FPlatform, 5, 0, 1, 3);
  grid->setRowStretch(6, 1);
  resize(width(), height() + FPlatform->sizeHint().height());
}

void TFormOptions::FillControls() {
  // Not a number shows the default; out-of-range numbers show the nearest limit.
  FSpinBoxQuality->setValue(FOpt.ExportJpgQuality());
  FLabelFolderMain->setText(FOpt.GetAsStrDefSection(TnOpt::KeyFolderMain));
  FLabelPhotoEditor->setText(FOpt.GetAsStrDefSection(TnOpt::KeyPhotoEditor));
  if (FPlatform) FPlatform->FillControls();
}

void TFormOptions::WriteBack() {
  FOpt.SetAsIntDefSection(TnOpt::KeyExportJpgQuality, FSpinBoxQuality->value());
  FOpt.SetAsStrDefSection(TnOpt::KeyFolderMain, FLabelFolderMain->text());
  FOpt.SetAsStrDefSection(TnOpt::KeyPhotoEditor, FLabelPhotoEditor->text());
  if (FPlatform) FPlatform->WriteBack();
}

bool TFormOptions::ShowDialog() {
  if (FOpen) return false;
  const QScopedValueRollback open(FOpen, true);
  FillControls();
  const bool ok = FDlg.MsgCancelOK(QStringLiteral("Application settings|")).Embed(this, 1, 1, 1, 1).Show();
  if (ok) WriteBack();
  return ok;
}

void TFormOptions::ButtonFolderMainSelectClick() {
  // A dialog object of its own: the global one is showing this form.
  auto dlg = TnDlg::CreateDlg(FDlg);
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
  const QFileInfo chosen(dlg->ResultStr);
  if (!chosen.isFile() || !chosen.isExecutable()) {
    TnDlg::CreateDlg(FDlg)
        ->MsgOK(QStringLiteral("Information|The file \"%1\" is not a program that can be started.").arg(dlg->ResultStr))
        .Show();
    return;
  }
  FLabelPhotoEditor->setText(dlg->ResultStr);
}
