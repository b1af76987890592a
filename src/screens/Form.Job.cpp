/*
 * Builds the jobs screen. The left column is a one-column grid of the sub-folder names under the
 * working folder. The right column is a mark-up summary of the loaded job, with a button that
 * regroups album rows. A click on a row runs SelectionChanged, then SelectRow, then AllowSelect:
 * this may create a job in a folder that has none, then loads the job through the main form, and a
 * refused selection puts the highlight back on FCurrentRow. FCurrentRow mirrors the grid's chosen
 * row, while FSelecting and signal blockers stop selections made in code from re-entering the
 * handler. After each change UpdateGUI rebuilds the summary from FMatJob and the main form's
 * caption.
 */
#include "Form.Job.h"

#include "Obj.JobService.h"

#include "Obj.nErrors.h"
#include "ToolClass.nFMXTools.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nWidgetKit.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each fragment first closes the FONT left open by the one before it and ends by opening a size-14
// FONT, so fragments are meant to be appended one after another. AText goes in unescaped, so names
// from outside must pass through Escaped first.
QString Heading(const QString &AText) {
  return QStringLiteral("</FONT><B><FONT size=\"12\" color=\"#909090\">") + AText +
         QStringLiteral("</B></FONT><FONT size=\"14\">&nbsp;<BR>");
}

// AColor is written straight into the attribute, so callers pass a literal colour in #RRGGBB form.
QString Colored(const QString &AText, const QString &AColor) {
  return QStringLiteral("</FONT><FONT size=\"12\" color=\"") + AColor + QStringLiteral("\">") + AText +
         QStringLiteral("</B></FONT><FONT size=\"14\">&nbsp;<BR>");
}

// Three styles are used in the summary: white for values, blue for hints that say what to do next,
// red for warnings.
QString Value(const QString &AText) { return Colored(AText, QStringLiteral("#FFFFFF")); }
QString Hint(const QString &AText) { return Colored(AText, QStringLiteral("#6485C3")); }
QString Warning(const QString &AText) { return Colored(AText, QStringLiteral("#CB525D")); }

// Mark-up characters in names from disk or the platform are shown as text.
QString Escaped(const QString &AText) {
  QString s = AText;
  // '&' must be replaced first; doing it after '<' and '>' would turn their entities into
  // "&amp;lt;". Example: "A&B <x>" becomes "A&amp;B &lt;x&gt;".
  s.replace(u'&', QStringLiteral("&amp;"));
  s.replace(u'<', QStringLiteral("&lt;"));
  s.replace(u'>', QStringLiteral("&gt;"));
  return s;
}

} // namespace

// Every widget is parented to FLayoutForm, so Qt deletes them together with the form.
TFormJob::TFormJob(TFormMain &AFormMain, QWidget *AParent) : TnScreenForm(AFormMain, AParent, "LayoutForm") {
  QWidget *form = FLayoutForm;
  auto *columns = TnWidgetKit::Row(form, 16);

  auto *left = TnWidgetKit::AddColumn(columns, 1);
  left->addWidget(new QLabel(QStringLiteral("Job list"), form));
  FGridJobs = new QTableWidget(0, 1, form);
  FGridJobs->setObjectName(QStringLiteral("GridJobs"));
  FGridJobs->setAccessibleName(QStringLiteral("Job list"));
  FGridJobs->setHorizontalHeaderLabels({QStringLiteral("Filename")});
  FGridJobs->horizontalHeader()->setStretchLastSection(true);
  FGridJobs->verticalHeader()->hide();
  FGridJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGridJobs->setSelectionMode(QAbstractItemView::SingleSelection);
  FGridJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A right-click on the grid shows its actions as a menu, which here is just Refresh.
  FGridJobs->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Job folders copied in or made by hand while the program runs.
  auto *refresh = new QAction(QStringLiteral("Refresh"), form);
  refresh->setObjectName(QStringLiteral("ActionRefresh"));
  refresh->setToolTip(QStringLiteral("List the job folders again (F5)"));
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  // F5 fires only while focus is inside this form, so other screens can use the same key.
  refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The action is added to the form for the shortcut and to the grid for its context menu.
  form->addAction(refresh);
  FGridJobs->addAction(refresh);
  QObject::connect(refresh, &QAction::triggered, form, [this] { Refresh(); });
  // Selections made in code are wrapped in QSignalBlocker, so this handler runs only for the
  // user's clicks and keys.
  QObject::connect(FGridJobs, &QTableWidget::itemSelectionChanged, FGridJobs, [this] { SelectionChanged(); });
  left->addWidget(FGridJobs, 1);
  FButtonJobNew = new QPushButton(QStringLiteral("Create new job..."), form);
  FButtonJobNew->setObjectName(QStringLiteral("ButtonJobNew"));
  QObject::connect(FButtonJobNew, &QPushButton::clicked, form, [this] { ButtonJobNewClick(); });
  auto *buttons = new QHBoxLayout();
  buttons->addWidget(FButtonJobNew);
  auto *refreshButton = new QToolButton(form);
  refreshButton->setObjectName(QStringLiteral("ButtonRefresh"));
  // The tool button takes its text and tooltip from the action, and triggering it runs Refresh.
  refreshButton->setDefaultAction(refresh);
  refreshButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  buttons->addWidget(refreshButton);
  buttons->addStretch(1);
  left->addLayout(buttons);

  auto *right = TnWidgetKit::AddColumn(columns, 1);
  right->addWidget(new QLabel(QStringLiteral("Job information"), form));
  auto *scroll = new QScrollArea(form);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  FTextJobInfo = new TnHtmlLabel(scroll);
  FTextJobInfo->setObjectName(QStringLiteral("TextJobInfo"));
  FTextJobInfo->SetBaseFont(14, 0xFFFFFFFFu);
  scroll->setWidget(FTextJobInfo);
  right->addWidget(scroll, 1);
  FButtonGroupByAlbum = new QPushButton(QStringLiteral("Sort table by album"), form);
  FButtonGroupByAlbum->setObjectName(QStringLiteral("ButtonGroupByAlbum"));
  FButtonGroupByAlbum->setToolTip(
      QStringLiteral("Brings the rows of each album together, keeping their order, and saves the table"));
  // Stays hidden until UpdateGUI finds albums split into several blocks.
  FButtonGroupByAlbum->setVisible(false);
  QObject::connect(FButtonGroupByAlbum, &QPushButton::clicked, form, [this] { GroupByAlbumClick(); });
  right->addWidget(FButtonGroupByAlbum);
}

TFormJob::~TFormJob() = default;

void TFormJob::Prepare(TMatJob &AMatJob) {
  FMatJob = &AMatJob;
  // The list must exist before SelectLastJob can look a name up. UpdateGUI then shows whichever
  // job ends up loaded.
  FillJobList(LoadedJobName());
  SelectLastJob();
  UpdateGUI();
}

QString TFormJob::LoadedJobName() const {
  if (!FMatJob || FMatJob->FileName.isEmpty()) return {};
  return TnPath::ExtractPathname(FMatJob->FolderJob());
}

void TFormJob::SelectLastJob() {
  // Only applies when nothing is loaded; an already loaded job keeps its own selection.
  if (!LoadedJobName().isEmpty()) return;
  const QString last = FFormMain.Opt().LastJob();
  // Gives -1 when no job was opened last or when the name is no longer listed.
  const int row = last.isEmpty() ? -1 : int(FJobList.IndexOf(last, Qt::CaseSensitive));
  // A folder that lost its job file is not offered for creating a job unasked.
  if (row < 0 || !TJobService::JobExists(FFormMain.JobFolder(last))) return;
  SelectRow(row);
}

void TFormJob::SettingsChanged() {
  const QString loaded = LoadedJobName();
  // QDir equality compares the resolved paths, not the raw strings. "here" turns false when the
  // working folder no longer holds the loaded job, and then no row is selected.
  const bool here = !loaded.isEmpty() && QDir(FFormMain.JobFolder(loaded)) == QDir(FMatJob->FolderJob());
  FillJobList(here ? loaded : QString());
}

void TFormJob::Refresh() {
  FillJobList(LoadedJobName());
  UpdateGUI();
}

void TFormJob::FillJobList(const QString &ASelectJob) {
  FJobList.Clear();
  const QString folderMain = FFormMain.Opt().FolderMain();
  if (!folderMain.isEmpty()) {
    TnFile::ForceDirectories(folderMain);
    for (const QString &path : TnPath::GetFolders(folderMain)) FJobList.Add(TnPath::ExtractFileName(path));
  }
  int select = -1;
  {
    // Rebuilding rows must not fire SelectionChanged, which would load jobs.
    const QSignalBlocker block(FGridJobs);
    FGridJobs->clearContents();
    FGridJobs->setRowCount(int(FJobList.Count()));
    for (int i = 0; i < FJobList.Count(); ++i) {
      FGridJobs->setItem(i, 0, new QTableWidgetItem(FJobList[i])); // owned by the grid
      // Only an exact, case-sensitive match is selected; an empty ASelectJob selects nothing.
      if (!ASelectJob.isEmpty() && FJobList[i] == ASelectJob) select = i;
    }
  }
  SetGridRow(select);
  // FCurrentRow is set to -1 when the job is not listed, so a later click on any row counts as a
  // change.
  FCurrentRow = select;
  if (select >= 0) FGridJobs->scrollToItem(FGridJobs->item(select, 0));
}

void TFormJob::SetGridRow(int ARow) {
  // Blocked so that putting the highlight back never runs a load again; -1 or any row out of range
  // clears the current cell.
  const QSignalBlocker block(FGridJobs);
  FGridJobs->clearSelection();
  if (ARow >= 0 && ARow < FGridJobs->rowCount())
    FGridJobs->setCurrentCell(ARow, 0);
  else
    FGridJobs->setCurrentItem(nullptr);
}

void TFormJob::SelectionChanged() {
  // Ignored while SelectRow is busy, for example during its dialogs.
  if (FSelecting) return;
  const QList<QTableWidgetItem *> selected = FGridJobs->selectedItems();
  const int row = selected.isEmpty() ? -1 : selected.constFirst()->row();
  // Clicking the current row again, or clearing the selection, does nothing. A refused row puts
  // the highlight back on FCurrentRow.
  if (row == FCurrentRow || row < 0) return;
  if (!SelectRow(row)) SetGridRow(FCurrentRow);
}

bool TFormJob::AllowSelect(int ARow) {
  const QString name = FJobList[ARow];
  const QString folder = FFormMain.JobFolder(name);
  if (TJobService::JobExists(folder)) return true;
  // Answering No leaves the folder unchanged and refuses the row.
  if (!FFormMain.Dlg()
           .MsgNoYes(QStringLiteral("Confirmation|No job exists in this folder. Should job in folder \"%1\" be "
                                    "created?")
                         .arg(folder))
           .Show())
    return false;
  try {
    FFormMain.NewJob(name);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  // Creating the job can change the folder list, so the list is filled again with the new job
  // selected.
  FillJobList(name);
  return true;
}

bool TFormJob::SelectRow(int ARow) {
  if (ARow < 0 || ARow >= FJobList.Count()) return false;
  // The rollback restores FSelecting on every return path.
  const QScopedValueRollback selecting(FSelecting, true);
  // The name is copied because AllowSelect may refill FJobList and move the row indices.
  const QString name = FJobList[ARow];
  if (!AllowSelect(ARow)) return false;
  try {
    FFormMain.LoadJob(name);
  } catch (const std::exception &e) {
    // A load failure is reported, but the row is still taken as selected.
    ShowError(QString::fromUtf8(e.what()));
  }
  // The row is looked up by name again, since the list may have been refilled meanwhile.
  FCurrentRow = int(FJobList.IndexOf(name, Qt::CaseSensitive));
  SetGridRow(FCurrentRow);
  UpdateGUI();
  return true;
}

void TFormJob::ButtonJobNewClick() {
  TnDlg &dlg = FFormMain.Dlg();
  // The input is prefilled with today's date as yyyy-MM-dd followed by a space, so only the rest
  // needs typing.
  if (!dlg.MsgCancelOK(QStringLiteral("New job|Enter job name (e.g. \"2022-08-12 ABC School\")"))
           .InputEdit(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd ")))
           .Show())
    return;
  // The name passes through ValidFileName with '_' as the replacement character before it is used
  // as a folder name.
  const QString name = TnStr::ValidFileName(dlg.ResultStr, u'_');
  if (!dlg.MsgYesNo(
              QStringLiteral("Confirmation|The new job will be created in folder \"%1\"?<BR><BR>Continue?").arg(name))
           .Show())
    return;
  try {
    // A job that is there already is opened, never overwritten.
    if (!name.isEmpty() && TJobService::JobExists(FFormMain.JobFolder(name))) {
      dlg.MsgOK(QStringLiteral("Information|A job already exists in folder \"%1\". It is opened instead.")
                    .arg(FFormMain.JobFolder(name)))
          .Show();
      FFormMain.LoadJob(name);
    } else {
      FFormMain.NewJob(name);
    }
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  // Refilled so that the new or reopened job is listed and selected.
  FillJobList(name);
  UpdateGUI();
}

namespace {

// The photos of the job against the files imported, and the album blocks.
QString PhotosHtml(const TMatJob &AJob) {
  const TMatJob &job = AJob;
  QString html;
  html += Heading(QStringLiteral("Photos"));
  const int rows = job.ImageCountCsv();
  int files = 0;
  QString countError;
  try {
    // Files are counted only when the table has rows. Only EZelboError is caught; other exceptions
    // go up to the caller.
    if (rows > 0) files = job.ImageCountFiles();
  } catch (const EZelboError &e) {
    countError = QString::fromUtf8(e.what()); // a photo name from the table that is not allowed
  }
  // Example: 10 rows and 7 files give "10 photo(s) in job", "7 photo(s) imported" and "3 photo(s)
  // missing". After a counting error, files stays 0, so all rows show as missing.
  if (rows == 0) {
    html += Value(QStringLiteral("No photos in job."));
    html += Hint(QStringLiteral("Please import job to import photos."));
  } else if (rows == files) {
    html += Value(QStringLiteral("%1 photo(s) in job.").arg(rows));
    html += Value(QStringLiteral("All photos imported."));
  } else {
    html += Value(QStringLiteral("%1 photo(s) in job.").arg(rows));
    html += Value(QStringLiteral("%1 photo(s) imported.").arg(files));
    html += Value(QStringLiteral("%1 photo(s) missing.").arg(rows - files));
    html += Warning(QStringLiteral("Please import job to import missing photos."));
  }
  if (!countError.isEmpty()) html += Warning(Escaped(countError));
  // Every block of an album is exported as a group of its own.
  for (const TSplitAlbum &album : TJobService::SplitAlbums(job.CsvList))
    html += Warning(Escaped(TJobService::SplitAlbumText(album)));

  return html;
}

} // namespace

QString TFormJob::JobInfoHtml() const {
  QString html;
  // With no folders at all, nothing about a job is shown.
  if (FJobList.IsEmpty()) {
    html += Value(QStringLiteral("No jobs in list."));
    html += Hint(QStringLiteral("Please create a new job."));
    return html;
  }
  html += Heading(QStringLiteral("Zelbo jobname"));
  if (!FMatJob || FMatJob->FileName.isEmpty()) {
    html += Hint(QStringLiteral("Please select a job."));
    return html;
  }
  const TMatJob &job = *FMatJob;
  html += Value(Escaped(TnPath::ExtractPathname(job.FolderJob())));

  html += PhotosHtml(job);
  html += Heading(QStringLiteral("Templates"));
  if (job.TmpList.Count() == 0) {
    html += Value(QStringLiteral("No templates selected."));
    html += Hint(QStringLiteral("Please select at least one template."));
  }
  // Templates are numbered from 1 and shown by file name without extension.
  for (int i = 0; i < job.TmpList.Count(); ++i)
    html += Value(QStringLiteral("%1: %2").arg(i + 1).arg(
        Escaped(TnPath::ExtractFileNameWithoutExt(job.TmpList.FilenameWithRelPath(i)))));

  html += QStringLiteral("<BR>");
  // An empty value shows the hint instead, telling where the value comes from.
  const auto entry = [&](const QString &AHeading, const QString &AKey, const QString &AHint) {
    html += Heading(AHeading);
    const QString value = job.JobData.GetValue(AKey);
    html += value.isEmpty() ? Hint(AHint) : Value(Escaped(value));
  };
  entry(QStringLiteral("GotPhoto jobname"), QStringLiteral("GpJobName"), QStringLiteral("Job name is set in import."));
  entry(QStringLiteral("GotPhoto internal jobname"), QStringLiteral("GpJobInternalName"),
        QStringLiteral("Internal name is set in import."));
  entry(QStringLiteral("GotPhoto user name"), QStringLiteral("GpUserName"),
        QStringLiteral("User name is set in import."));
  return html;
}

void TFormJob::GroupByAlbumClick() {
  if (!FMatJob || FMatJob->FileName.isEmpty()) return;
  try {
    // UpdateGUI runs even after an error, so the summary and the button show the job as it is now.
    TJobService::GroupJobByAlbum(*FMatJob);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  UpdateGUI();
}

void TFormJob::UpdateGUI() {
  // New jobs need a working folder to be created in.
  FButtonJobNew->setEnabled(!FFormMain.Opt().FolderMain().isEmpty());
  // The regroup button appears only for a loaded job whose table has an album split into several
  // blocks.
  FButtonGroupByAlbum->setVisible(FMatJob && !FMatJob->FileName.isEmpty() &&
                                  !TJobService::SplitAlbums(FMatJob->CsvList).isEmpty());
  FTextJobInfo->SetText(JobInfoHtml());
  FFormMain.UpdateGUI(kCaption);
}

void TFormJob::ShowError(const QString &AMessage) { FFormMain.Dlg().MsgOK(QStringLiteral("Error|") + AMessage).Show(); }
