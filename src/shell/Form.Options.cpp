#include "Form.Options.h"

#include "ToolObj.nDlg.h"
#include "ToolObj.nOpt.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
QLabel *Note(const QString &AText, QWidget *AParent) {
  auto *label = new QLabel(AText, AParent); // owned by AParent
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #909090;"));
  return label;
}
} // namespace

TFormOptions::TFormOptions(TnDlg &ADlg, TnOpt &AOpt)
    : FDlg(ADlg), FOpt(AOpt), FLayoutForm(std::make_unique<QWidget>()) {
  QWidget *form = FLayoutForm.get();
  form->setObjectName(QStringLiteral("LayoutForm"));
  form->resize(754, 464);
  auto *grid = new QGridLayout(form); // owned by the form
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setVerticalSpacing(10);
  grid->setColumnStretch(2, 1);

  grid->addWidget(new QLabel(QStringLiteral("Zelbo working folder"), form), 0, 0);
  ButtonFolderMainSelect = new QPushButton(QStringLiteral("Select folder..."), form);
  ButtonFolderMainSelect->setObjectName(QStringLiteral("ButtonFolderMainSelect"));
  grid->addWidget(ButtonFolderMainSelect, 0, 1);
  LabelFolderMain = new QLabel(form);
  LabelFolderMain->setObjectName(QStringLiteral("LabelFolderMain"));
  LabelFolderMain->setTextFormat(Qt::PlainText);
  LabelFolderMain->setWordWrap(true);
  grid->addWidget(LabelFolderMain, 0, 2);
  grid->addWidget(Note(QStringLiteral("Each Zelbo job will be stored in a subfolder of the working folder."), form), 1,
                  0, 1, 3);

  grid->addWidget(new QLabel(QStringLiteral("Jpeg quality (10-100)"), form), 2, 0);
  SpinBoxQuality = new QSpinBox(form);
  SpinBoxQuality->setObjectName(QStringLiteral("SpinBoxQuality"));
  SpinBoxQuality->setRange(10, 100);
  grid->addWidget(SpinBoxQuality, 2, 1);
  grid->addWidget(Note(QStringLiteral("Used for exporting images, 85=recommended, 100=best quality"), form), 2, 2);

  grid->addWidget(new QLabel(QStringLiteral("External photo editor"), form), 3, 0);
  ButtonPhotoEditorSelect = new QPushButton(QStringLiteral("Select editor..."), form);
  ButtonPhotoEditorSelect->setObjectName(QStringLiteral("ButtonPhotoEditorSelect"));
  grid->addWidget(ButtonPhotoEditorSelect, 3, 1);
  LabelPhotoEditor = new QLabel(form);
  LabelPhotoEditor->setObjectName(QStringLiteral("LabelPhotoEditor"));
  LabelPhotoEditor->setTextFormat(Qt::PlainText);
  LabelPhotoEditor->setWordWrap(true);
  grid->addWidget(LabelPhotoEditor, 3, 2);
  grid->addWidget(Note(QStringLiteral("If a editor software is selected (e.g. Photoshop.exe), downloaded photos can be "
                                      "edited in the preview screen by clicking on the \"...\" button near the photo "
                                      "lists."),
                       form),
                  4, 0, 1, 3);
  grid->setRowStretch(5, 1);

  QObject::connect(ButtonFolderMainSelect, &QPushButton::clicked, form, [this] { ButtonFolderMainSelectClick(); });
  QObject::connect(ButtonPhotoEditorSelect, &QPushButton::clicked, form, [this] { ButtonPhotoEditorSelectClick(); });
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::FillControls() {
  // Not a number shows the default; out-of-range numbers show the nearest limit.
  SpinBoxQuality->setValue(FOpt.ExportJpgQuality());
  LabelFolderMain->setText(FOpt.GetAsStrDefSection(TnOpt::KeyFolderMain));
  LabelPhotoEditor->setText(FOpt.GetAsStrDefSection(TnOpt::KeyPhotoEditor));
}

void TFormOptions::WriteBack() {
  FOpt.SetAsIntDefSection(TnOpt::KeyExportJpgQuality, SpinBoxQuality->value());
  FOpt.SetAsStrDefSection(TnOpt::KeyFolderMain, LabelFolderMain->text());
  FOpt.SetAsStrDefSection(TnOpt::KeyPhotoEditor, LabelPhotoEditor->text());
}

bool TFormOptions::ShowDialog() {
  if (FOpen) return false;
  FOpen = true;
  struct TReset {
    bool &Flag;
    ~TReset() { Flag = false; }
  } reset{FOpen};
  FillControls();
  const bool ok = FDlg.MsgCancelOK(QStringLiteral("Application settings|")).Embed(FLayoutForm.get(), 1, 1, 1, 1).Show();
  if (ok) WriteBack();
  return ok;
}

void TFormOptions::ButtonFolderMainSelectClick() {
  // A dialog object of its own: the global one is showing this form.
  auto dlg = TnDlg::CreateDlg(FDlg);
  if (dlg->DirSelect(QStringLiteral("Select main working folder"), QString(), LabelFolderMain->text(), true))
    LabelFolderMain->setText(dlg->ResultStr);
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
  if (!dlg->FileOpen(QStringLiteral("Select external photo editor (e.g. Photoshop.exe)"), LabelPhotoEditor->text(),
                     filter, ext))
    return;
  const QFileInfo chosen(dlg->ResultStr);
  if (!chosen.isFile() || !chosen.isExecutable()) {
    TnDlg::CreateDlg(FDlg)
        ->MsgOK(QStringLiteral("Information|The file \"%1\" is not a program that can be started.").arg(dlg->ResultStr))
        .Show();
    return;
  }
  LabelPhotoEditor->setText(dlg->ResultStr);
}
