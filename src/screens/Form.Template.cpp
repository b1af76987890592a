// The template selection screen.

#include "Form.Template.h"

#include "Fmx.nControlViewer.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nWidgetKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A control with its label above it; the label names it for assistive technology.
void AddLabelled(QFormLayout *ALayout, const QString &ALabel, QWidget *AControl) {
  // The label takes the control's parent widget, so the control must already sit in a widget when
  // this is called; each call adds two rows, the label's and then the control's, which puts the
  // label above it.
  auto *label = new QLabel(ALabel, AControl->parentWidget());
  label->setBuddy(AControl);
  AControl->setAccessibleName(ALabel);
  ALayout->addRow(label);
  ALayout->addRow(AControl);
}

} // namespace

TFormTemplate::TFormTemplate(TFormMain &AFormMain, QWidget *AParent)
    : TnScreenForm(AFormMain, AParent, "FormTemplate") {
  // Every control built here is parented to this area, and the connections use it as their
  // context, so they end together with the form.
  QWidget *form = FLayoutForm;
  // The settings column gets a stretch of 2 and the preview a stretch of 3.
  auto *columns = TnWidgetKit::Row(form, 12);
  // Left: the list and its buttons.
  auto *left = TnWidgetKit::AddColumn(columns, 2);
  BuildGrid(left);
  BuildButtons(left);
  // Middle: the export settings of the selected template with their help.
  columns->addWidget(BuildSettings(), 2);
  // Right: the template as it stands, placeholders shown as written.
  BuildPreview();
  columns->addWidget(FPreview->Layout(), 3);
  // The settings stay hidden until ToGui has an entry to show; Prepare selects the first template
  // when the job has any.
  FSettings->hide();
}

void TFormTemplate::BuildGrid(QVBoxLayout *ALeft) {
  QWidget *form = FLayoutForm;
  // The two columns hold the file name without extension and the folder with a trailing delimiter,
  // as filled by FillGrid; rows are read-only and single selection keeps at most one range, which
  // SelectedRow relies on.
  FGrid = new QTableWidget(0, 2, form);
  FGrid->setObjectName(QStringLiteral("GridTemplates"));
  FGrid->setAccessibleName(QStringLiteral("Templates"));
  FGrid->setHorizontalHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Path")});
  FGrid->horizontalHeader()->setStretchLastSection(true);
  FGrid->verticalHeader()->hide();
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every selection change reloads the preview from disk and refills the settings.
  QObject::connect(FGrid, &QTableWidget::itemSelectionChanged, form, [this] { SelectionChanged(); });
  // Enter opens the selected template in the designer.
  QObject::connect(FGrid, &QTableWidget::itemActivated, form, [this] { EditTemplate(); });
  ALeft->addWidget(FGrid, 1);
}

void TFormTemplate::BuildButtons(QVBoxLayout *ALeft) {
  QWidget *form = FLayoutForm;
  QPushButton *add = TnWidgetKit::Button(form, "ButtonAdd", QStringLiteral("Add template..."),
                                         QStringLiteral("Select template file and add it to job"));
  QPushButton *edit = TnWidgetKit::Button(form, "ButtonEdit", QStringLiteral("Edit selected template..."));
  QPushButton *remove = TnWidgetKit::Button(form, "ButtonRemove", QStringLiteral("Remove selected template..."));
  QPushButton *discard =
      TnWidgetKit::Button(form, "ButtonCancel", QStringLiteral("Discard changes to list and settings..."),
                          QStringLiteral("Discard changes made to the template list"));
  QObject::connect(add, &QPushButton::clicked, form, [this] { AddTemplate(); });
  QObject::connect(edit, &QPushButton::clicked, form, [this] { EditTemplate(); });
  QObject::connect(remove, &QPushButton::clicked, form, [this] { RemoveTemplate(); });
  QObject::connect(discard, &QPushButton::clicked, form, [this] { DiscardChanges(); });
  for (QPushButton *b : {add, edit, remove, discard}) ALeft->addWidget(b);
}

QWidget *TFormTemplate::BuildSettings() {
  QWidget *form = FLayoutForm;
  FSettings = TnWidgetKit::Section(form, "PanelSettings");
  FSettings->setAccessibleName(QStringLiteral("Export settings"));
  auto *settings = new QFormLayout(FSettings);
  settings->addRow(new QLabel(QStringLiteral("<b>Export settings</b>"), FSettings));
  FEditAlbum = new QLineEdit(FSettings);
  FEditAlbum->setObjectName(QStringLiteral("EditOutputAlbum"));
  AddLabelled(settings, QStringLiteral("Album name"), FEditAlbum);
  FComboFormat = new QComboBox(FSettings);
  FComboFormat->setObjectName(QStringLiteral("ComboBoxOutputFormat"));
  // ToGui and FromGui match these texts against the entry's OutputFormat and OutputImageType, so
  // the stored values are these exact strings.
  FComboFormat->addItems({QStringLiteral(".jpg"), QStringLiteral(".png")});
  AddLabelled(settings, QStringLiteral("Format"), FComboFormat);
  FComboImageType = new QComboBox(FSettings);
  FComboImageType->setObjectName(QStringLiteral("ComboBoxOutputImageType"));
  FComboImageType->addItems({QStringLiteral("individual"), QStringLiteral("group")});
  AddLabelled(settings, QStringLiteral("Image type"), FComboImageType);
  FComboComposite = new QComboBox(FSettings);
  FComboComposite->setObjectName(QStringLiteral("ComboBoxOutputIsComposite"));
  // Index 0 stands for OutputIsComposite true and index 1 for false; ToGui and FromGui map it by
  // index, not by text.
  FComboComposite->addItems({QStringLiteral("Zavorodedi"), QStringLiteral("Non Zavorodedi")});
  AddLabelled(settings, QStringLiteral("Zavorodedi"), FComboComposite);
  settings->addRow(new QLabel(QStringLiteral("Image loops"), FSettings));
  FCheckLoopGroup = new QCheckBox(QStringLiteral("Group photo"), FSettings);
  FCheckLoopGroup->setObjectName(QStringLiteral("CheckBoxLoopGroupPhoto"));
  FCheckLoopIndiv = new QCheckBox(QStringLiteral("Individual photo"), FSettings);
  FCheckLoopIndiv->setObjectName(QStringLiteral("CheckBoxLoopIndivPhoto"));
  settings->addRow(FCheckLoopGroup);
  settings->addRow(FCheckLoopIndiv);
  BuildHelp(settings);
  // The lambda reads the selected row when a signal fires, so each keystroke or toggle writes at
  // once into that template's entry in the job; FromGui drops the writes that ToGui's own filling
  // causes.
  auto write = [this] { FromGui(SelectedRow()); };
  QObject::connect(FEditAlbum, &QLineEdit::textChanged, form, write);
  for (QComboBox *c : {FComboFormat, FComboImageType, FComboComposite})
    QObject::connect(c, &QComboBox::currentIndexChanged, form, write);
  for (QCheckBox *c : {FCheckLoopGroup, FCheckLoopIndiv}) QObject::connect(c, &QCheckBox::toggled, form, write);

  return FSettings;
}

void TFormTemplate::BuildHelp(QFormLayout *ASettings) {
  auto *scroll = new QScrollArea(FSettings);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  FTextHelp = new TnHtmlLabel(scroll);
  FTextHelp->setObjectName(QStringLiteral("TextExportInfos"));
  FTextHelp->SetBaseFont(12, 0xFFFFFFFFu);
  // The text is built once; HelpMarkup turns the section tags into font mark-up for the label.
  FTextHelp->SetText(HelpMarkup());
  scroll->setWidget(FTextHelp);
  ASettings->addRow(scroll);
}

void TFormTemplate::BuildPreview() {
  // The preview shows FDoc, the template loaded by SelectionChanged; it is separate from the
  // editor that EditTemplate opens.
  FPreview = std::make_unique<TFormDocEdit>(FLayoutForm);
  FPreview->Init(FFormMain.Dlg(), true);
  FPreview->SetMode(TDocEditMode::PreviewWithZoom);
  FPreview->SetDocTree(&FDoc);
  FPreview->SetReplacePlaceHolders(false);
  FPreview->Layout()->setAccessibleName(QStringLiteral("Template preview"));
}

TFormTemplate::~TFormTemplate() = default;

// ---------------------------------------------------------------- help

QString TFormTemplate::HelpSource() {
  // Each pair is a heading and its text, emitted in this order; the image loop section follows
  // with two texts under one heading.
  const QString sections[][2] = {
      {QStringLiteral("Album name"),
       QStringLiteral("Used as export album name if \"Template Album\" is selected in export screen.")},
      {QStringLiteral("Format"), QStringLiteral("Ouput file format, \".jpg\" normally used. \".png\" is only used for "
                                                "output images with transparent areas.")},
      {QStringLiteral("Image type"), QStringLiteral("Default setting is \"individual\". Setting to \"group\" will "
                                                    "create output files as group photos without access code.")},
      {QStringLiteral("Zavorodedi"),
       QStringLiteral("Default setting is \"Zavorodedi\". Setting to \"Non Zavorodedi\" will not trigger the "
                      "Zavorodedi tagging option in gotphoto shop for the uploaded images.")},
  };
  QStringList parts;
  for (const auto &s : sections)
    parts << QStringLiteral("<H>") + s[0] + QStringLiteral("</H>")
          << QStringLiteral("<T>") + s[1] + QStringLiteral("</T>");
  parts << QStringLiteral("<H>Image loops</H>")
        << QStringLiteral("<T>If placeholder [IndivPhotoLoop] is used in the template, the appropriate image loop "
                          "checkboxes <U>must</U> be checked.</T>")
        << QStringLiteral("<T>Same for [GroupPhotoLoop].</T>");
  // Every part is separated by <BR>; the first pair, for example, becomes the "Album name" heading
  // in <H> tags, a <BR>, its text in <T> tags and a <BR> before the next heading.
  return parts.join(QStringLiteral("<BR>"));
}

QString TFormTemplate::HelpMarkup() {
  // The four replacements ignore case, so the tags may be written in either case; headings and
  // texts each get their own font size and colour.
  QString s = HelpSource();
  s.replace(QStringLiteral("<H>"), QStringLiteral("<B><FONT size=\"12\" color=\"#909090\">"), Qt::CaseInsensitive);
  s.replace(QStringLiteral("</H>"), QStringLiteral("</B></FONT><BR>"), Qt::CaseInsensitive);
  s.replace(QStringLiteral("<T>"), QStringLiteral("</FONT><FONT size=\"12\" color=\"#FFFFFF\">"), Qt::CaseInsensitive);
  s.replace(QStringLiteral("</T>"), QStringLiteral("</FONT><BR>"), Qt::CaseInsensitive);
  return s;
}

// ---------------------------------------------------------------- screen

void TFormTemplate::Prepare(TMatJob &AMatJob) {
  // The job stays borrowed by pointer; every command returns early while it is null.
  FMatJob = &AMatJob;
  FillGrid();
  // The first template is shown at once rather than an empty page.
  if (SelectedRow() < 0 && FGrid->rowCount() > 0) {
    const QSignalBlocker block(FGrid);
    FGrid->selectRow(0);
  }
  SelectionChanged();
  FPreview->BestFit();
  FFilling = false;
  UpdateGUI();
}

void TFormTemplate::UpdateGUI() {
  // The grid is rebuilt only when its row count differs from the job's template count; a change
  // that keeps the count does not refill it.
  if (FMatJob && FGrid->rowCount() != FMatJob->TmpList.Count()) FillGrid();
  FFormMain.UpdateGUI(kCaption);
}

void TFormTemplate::FillGrid() {
  // The selected row is read before the rows are cleared and put back afterwards if it still
  // exists; signals stay blocked throughout, so neither preview nor settings are updated here and
  // callers that need them call SelectionChanged.
  const int keep = SelectedRow();
  const QSignalBlocker block(FGrid);
  // With no job the grid ends up empty.
  const int n = FMatJob ? FMatJob->TmpList.Count() : 0;
  FGrid->clearContents();
  FGrid->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    const QString path = FMatJob->TmpList.FilenameWithAbsPath(i);
    const QFileInfo info(path);
    FGrid->setItem(i, 0, new QTableWidgetItem(info.completeBaseName()));
    FGrid->setItem(i, 1, new QTableWidgetItem(TnPath::IncludeTrailingPathDelimiter(info.path())));
  }
  if (keep >= 0 && keep < n) FGrid->selectRow(keep);
}

int TFormTemplate::SelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = FGrid->selectedRanges();
  // -1 means nothing is selected.
  return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void TFormTemplate::SelectRow(int ARow) {
  // Any row outside the grid, -1 included, clears the selection; a resulting change of selection
  // reaches SelectionChanged through the grid's signal, which is not blocked here.
  if (ARow < 0 || ARow >= FGrid->rowCount())
    FGrid->clearSelection();
  else
    FGrid->selectRow(ARow);
}

void TFormTemplate::SelectionChanged() {
  const int row = SelectedRow();
  // The settings can only be edited while a template is selected.
  FSettings->setEnabled(row >= 0);
  // Without a selection, or when the template cannot be read or throws while loading, the preview
  // gets a fresh empty page instead of keeping the previous template.
  if (row < 0 || !FMatJob) {
    FDoc.ClearWithNewPage();
  } else {
    const QString path = FMatJob->TmpList.FilenameWithAbsPath(row);
    try {
      FDoc.LoadFromFile(path);
      // A load without an exception can still fail: a non-empty load error or a document without a
      // page counts as unreadable.
      if (!FDoc.LoadError().isEmpty() || !FDoc.Page()) {
        FDoc.ClearWithNewPage();
        ShowError(QStringLiteral("Cannot read the template \"%1\".").arg(QFileInfo(path).fileName()));
      }
    } catch (const std::exception &e) {
      FDoc.ClearWithNewPage();
      ShowError(QString::fromUtf8(e.what()));
    }
  }
  FPreview->BestFit();
  ToGui(row);
}

void TFormTemplate::ToGui(int ATmpIndex) {
  // Hides the settings for -1 and for any index that is not in the job's list.
  if (ATmpIndex < 0 || !FMatJob || ATmpIndex >= FMatJob->TmpList.Count()) {
    FSettings->hide();
    return;
  }
  FSettings->show();
  // FFilling stays true until this method returns and then goes back to its earlier value, so the
  // control signals raised by the setters below do not reach FromGui and write half-filled values
  // into the entry.
  const QScopedValueRollback filling(FFilling, true);
  const TTmpItem &t = FMatJob->TmpList[ATmpIndex];
  FEditAlbum->setText(t.OutputAlbumName);
  // findText gives -1 for a text not in the list, which falls back to the first item, so an
  // unlisted format shows as ".jpg" and an unknown image type as "individual".
  FComboFormat->setCurrentIndex(std::max(0, FComboFormat->findText(t.OutputFormat)));
  FComboImageType->setCurrentIndex(std::max(0, FComboImageType->findText(t.OutputImageType)));
  FComboComposite->setCurrentIndex(t.OutputIsComposite ? 0 : 1);
  FCheckLoopGroup->setChecked(t.LoopGroupPhoto);
  FCheckLoopIndiv->setChecked(t.LoopIndivPhoto);
}

void TFormTemplate::FromGui(int ATmpIndex) {
  // Ignored while ToGui fills the controls and for any row outside the job's list.
  if (FFilling || !FMatJob || ATmpIndex < 0 || ATmpIndex >= FMatJob->TmpList.Count()) return;
  TTmpItem &t = FMatJob->TmpList[ATmpIndex];
  // An empty album field stores kDefaultAlbum, while the field itself stays empty.
  t.OutputAlbumName = FEditAlbum->text().isEmpty() ? kDefaultAlbum : FEditAlbum->text();
  t.OutputFormat = FComboFormat->currentText();
  t.OutputImageType = FComboImageType->currentText();
  t.OutputIsComposite = FComboComposite->currentIndex() == 0;
  t.LoopGroupPhoto = FCheckLoopGroup->isChecked();
  t.LoopIndivPhoto = FCheckLoopIndiv->isChecked();
}

// The text follows an "Error|" caption, in the same caption-bar-text form as this screen's other
// messages.
void TFormTemplate::ShowError(const QString &AText) { FFormMain.Dlg().MsgOK(QStringLiteral("Error|") + AText).Show(); }

// ---------------------------------------------------------------- commands

void TFormTemplate::AddTemplate() {
  // Nothing happens for a job that has no file name yet.
  if (!FMatJob || FMatJob->FileName.isEmpty()) return;
  TnDlg &dlg = FFormMain.Dlg();
  if (!dlg.FileOpen(QStringLiteral("Add template layout file"), QString(),
                    QStringLiteral("ZLayout files (*.ZLayout)|*.ZLayout"), QStringLiteral(".ZLayout")))
    return;
  const QString source = dlg.ResultStr;
  // Duplicates are judged by file name alone, so a template of the same name from another folder
  // is refused too.
  if (FMatJob->TmpList.ItemIndexOfFilenameNoPath(source) >= 0) {
    dlg.MsgOK(QStringLiteral("Double template|The selected template name already exists in job. ")).Show();
    return;
  }
  // The copy lands in the job folder under the same name; the question is asked only when source
  // and target differ, compared ignoring case, so a file picked from the job folder itself is
  // added without asking.
  const QString target = FMatJob->FolderJob() + QFileInfo(source).fileName();
  if (QFileInfo(source).absoluteFilePath().compare(QFileInfo(target).absoluteFilePath(), Qt::CaseInsensitive) != 0 &&
      !dlg.MsgNoYes(QStringLiteral("Confirmation|A copy of the selected template file will be created in the job "
                                   "folder. <BR><BR>Do you want to continue?"))
           .Show())
    return;
  int index = -1;
  try {
    // AddTemplateFile returns the new entry's index, which is selected once the grid is refilled;
    // a failure shows its message and leaves the grid as it was.
    index = FMatJob->AddTemplateFile(source);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  FillGrid();
  SelectRow(index);
}

void TFormTemplate::EditTemplate() {
  const int row = SelectedRow();
  if (row < 0 || !FMatJob) return;
  const QString path = FMatJob->TmpList.FilenameWithAbsPath(row);
  // The designer works on its own document and editor, both local to this call, so the preview's
  // FDoc keeps the old content until the file is saved and reloaded.
  TDocTree doc;
  TFormDocEdit edit(FLayoutForm);
  edit.Init(FFormMain.Dlg(), true);
  edit.SetMode(TDocEditMode::FullNoFileMenu);
  edit.SetDocTree(&doc);
  try {
    doc.LoadFromFile(path);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  if (!doc.LoadError().isEmpty() || !doc.Page()) {
    ShowError(QStringLiteral("Cannot read the template \"%1\": %2").arg(QFileInfo(path).fileName(), doc.LoadError()));
    return;
  }
  // The undo history starts empty after loading, so CanUndo afterwards tells whether anything was
  // changed.
  doc.ResetUndo();
  edit.RefreshEnabled();
  const std::unique_ptr<TnDlg> dlg = TnDlg::CreateDlg(FFormMain.Dlg());
  // Closing with OK is always allowed; any other close asks the editor's ConfirmClose, whose
  // answer decides whether the dialog closes.
  dlg->Msg(QStringLiteral("ZDesigner|"))
      .ButtonOK(QStringLiteral("Save changes and close"), 180)
      .ButtonCancel(QStringLiteral("Discard changes and close"), 180)
      .Embed(edit.Layout(), 1, 1, 1, 1)
      .SizeToMainForm(100)
      .AllowResize()
      .AllowClose([&edit](TnDlg &ADlg) { return ADlg.ClosingResult() == TnModalResult::OK || edit.ConfirmClose(); });
  edit.BestFit();
  // Nothing is written when the dialog was cancelled or the document has nothing to undo, that is,
  // no edits were made.
  if (!dlg->Show() || !doc.CanUndo()) return;
  try {
    doc.SaveToFile(path);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  SelectionChanged(); // the preview shows the saved template
  QString format;
  try {
    // The saved template's format is read back from the file, with ".jpg" when that throws; if
    // this changes the combo's index, its signal stores the format into the selected entry through
    // FromGui, since FFilling is false by then.
    TMatJob::ExtractPageInfo(path, format);
  } catch (const std::exception &) {
    format = QStringLiteral(".jpg");
  }
  FComboFormat->setCurrentIndex(std::max(0, FComboFormat->findText(format)));
}

void TFormTemplate::RemoveTemplate() {
  if (!FMatJob) return;
  if (!FFormMain.Dlg()
           .MsgCancelOK(QStringLiteral("Confirmation|Do you really want to remove the selected template "
                                       "from job?"))
           .Show())
    return;
  const int row = SelectedRow();
  if (row < 0) return;
  FMatJob->TmpList.Delete(row);
  // Clearing the selection first leaves FillGrid nothing to restore, so no row is selected
  // afterwards and SelectionChanged hides the settings and clears the preview.
  FGrid->clearSelection();
  FillGrid();
  SelectionChanged();
}

void TFormTemplate::DiscardChanges() {
  // When the main form declines, grid and preview stay as they are; otherwise both are rebuilt
  // from the job as it now stands.
  if (!FFormMain.DiscardChanges(true)) return;
  FillGrid();
  SelectionChanged();
}
