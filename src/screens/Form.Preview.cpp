// The preview screen.

#include "Form.Preview.h"

#include "Form.CsvEdit.h"
#include "Obj.DocRenderer.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nApi.h"
#include "ToolObj.nWidgetKit.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// One column of values over a filtered list; rows are made on demand.
class TFilteredListModel final : public QAbstractListModel {
public:
  // ACount and AValue are called on every query, so the model keeps no copies of strings; only the
  // row count is cached.
  TFilteredListModel(std::function<int()> ACount, std::function<QString(int)> AValue, QObject *AParent)
      : QAbstractListModel(AParent), FCount(std::move(ACount)), FValue(std::move(AValue)) {}
  // The cached FRows is reported, not ACount, so the view only sees a new count after Sync. A
  // valid parent gets 0 because the list is flat.
  int rowCount(const QModelIndex &AParent = QModelIndex()) const override { return AParent.isValid() ? 0 : FRows; }
  QVariant data(const QModelIndex &AIndex, int ARole) const override {
    // AccessibleTextRole returns the same text, so screen readers read what is shown.
    if (!AIndex.isValid() || (ARole != Qt::DisplayRole && ARole != Qt::AccessibleTextRole)) return {};
    return FValue(AIndex.row());
  }
  // Follows the list's item count; a changed count redraws everything.
  void Sync() {
    const int n = FCount();
    if (n == FRows) {
      // Example: the count stays at 5, so rows 0 to 4 are redrawn in place. An empty list with the
      // same count emits nothing.
      if (n > 0) Q_EMIT dataChanged(index(0), index(n - 1));
      return;
    }
    // A count change resets the model, which drops the view's current index; ListChanged and
    // SelectGridRow set it again afterwards.
    beginResetModel();
    FRows = n;
    endResetModel();
  }

private:
  std::function<int()> FCount;
  std::function<QString(int)> FValue;
  int FRows = 0;
};

namespace {

constexpr const char *kAutoBackup = "_autobackup";

// The order must follow the Grid indices, because ShowCombination and ScheduleDecodeAhead apply
// element g to the list of grid g.
std::array<int, 5> CombinationOf(const TFilteredLists &ALists) {
  return {ALists.TmpList.ItemIndex(), ALists.GroupList.ItemIndex(), ALists.IndivList.ItemIndex(),
          ALists.GroupPhotoList.ItemIndex(), ALists.IndivPhotoList.ItemIndex()};
}

// Example: template 0, album 2, individual 5, no group photo (-1) and individual photo 1 give
// "0/2/5/-1/1". The key indexes FPositions and ties a status message to the image it was shown
// for.
QString CombinationKey(const TFilteredLists &ALists) {
  const std::array<int, 5> c = CombinationOf(ALists);
  return QStringLiteral("%1/%2/%3/%4/%5").arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]).arg(c[4]);
}

} // namespace

TFormPreview::TFormPreview(TFormMain &AFormMain, QWidget *AParent)
    : TnScreenForm(AFormMain, AParent, "FormPreview"), FDecodeAhead(std::make_unique<TDecodeAhead>()) {
  auto *columns = TnWidgetKit::Row(FLayoutForm);
  auto *lists = TnWidgetKit::AddColumn(columns, 1);
  for (int g = 0; g < GridCount; ++g) BuildList(g, lists);
  // The preview column gets three times the width of the list column.
  auto *right = TnWidgetKit::AddColumn(columns, 3);
  BuildButtons(right);
  BuildStatus(right);
  BuildPreview(right);
}

void TFormPreview::BuildList(int AGrid, QVBoxLayout *ALists) {
  static const char *const kNames[GridCount] = {"GridTmp", "GridGroup", "GridIndiv", "GridGroupPhoto",
                                                "GridIndivPhoto"};
  static const char *const kLabels[GridCount] = {"Templates", "Albums", "Individuals", "Group photos",
                                                 "Individual photos"};
  const int g = AGrid;
  QWidget *form = FLayoutForm;
  auto *row = new QHBoxLayout();
  auto *label = new QLabel(QLatin1String(kLabels[g]), form);
  row->addWidget(label, 1);
  // Only the two photo lists get the "..." menu with the external editor.
  if (g == GridGroupPhoto || g == GridIndivPhoto) {
    auto *more = new QToolButton(form);
    more->setText(QStringLiteral("..."));
    more->setObjectName(g == GridGroupPhoto ? QStringLiteral("ButtonGroupPhotoMenu")
                                            : QStringLiteral("ButtonIndivPhotoMenu"));
    more->setAccessibleName(QLatin1String(kLabels[g]) + QStringLiteral(" menu"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    const bool group = g == GridGroupPhoto;
    menu->addAction(QStringLiteral("Edit selected with external editor..."), form, [this, group] { EditPhoto(group); });
    more->setMenu(menu);
    row->addWidget(more);
  }
  ALists->addLayout(row);
  auto *view = new QListView(form);
  view->setObjectName(QLatin1String(kNames[g]));
  view->setAccessibleName(QLatin1String(kLabels[g]));
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  label->setBuddy(view);
  // The model reports 0 rows without a job and is parented to its view.
  auto *model = new TFilteredListModel([this, g] { return FMatJob ? ListOf(g).Count() : 0; },
                                       [this, g](int ARow) { return ValueOf(g, ARow); }, view);
  view->setModel(model);
  // Changes made by the user and by code both arrive here; GridSelected drops the ones made by
  // code through FSelecting.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, form,
                   [this, g](const QModelIndex &ACurrent) { GridSelected(g, ACurrent.row()); });
  FGrids[size_t(g)] = view;
  FModels[size_t(g)] = model;
  // The Individuals list gets three times the height of the others.
  ALists->addWidget(view, g == GridIndiv ? 3 : 1);
}

void TFormPreview::BuildButtons(QVBoxLayout *ARight) {
  QWidget *form = FLayoutForm;
  auto *buttons = new QHBoxLayout();
  ARight->addLayout(buttons);
  FButtonNext = TnWidgetKit::Button(form, "ButtonNext", QStringLiteral("Preview next"));
  // Holding the button, or the PageDown/PageUp key, steps through the images repeatedly.
  FButtonNext->setAutoRepeat(true);
  TnWidgetKit::ClickOnKey(FButtonNext, QKeySequence(Qt::Key_PageDown));
  FButtonPrevious = TnWidgetKit::Button(form, "ButtonPrevious", QStringLiteral("Preview previous"));
  FButtonPrevious->setAutoRepeat(true);
  TnWidgetKit::ClickOnKey(FButtonPrevious, QKeySequence(Qt::Key_PageUp));
  // Stays disabled until UpdateStatus finds a position above the first.
  FButtonPrevious->setEnabled(false);
  QPushButton *csv = TnWidgetKit::Button(form, "ButtonCsvEdit", QStringLiteral("Edit csv data..."));
  FButtonEdit = TnWidgetKit::Button(form, "ButtonEditTemplate", QStringLiteral("Enable editing"));
  FButtonEdit->setCheckable(true);
  FButtonEditOK = TnWidgetKit::Button(form, "ButtonEditOK", QStringLiteral("Save changes"));
  FButtonEditReset = TnWidgetKit::Button(form, "ButtonEditReset", QStringLiteral("Reset changes"));
  FButtonEditClearAll = TnWidgetKit::Button(form, "ButtonEditClearAll", QStringLiteral("Clear all changes..."));
  QPushButton *save = TnWidgetKit::Button(form, "ButtonSaveImage", QStringLiteral("Save Image"));
  for (QPushButton *b : {FButtonPrevious, FButtonNext, csv, FButtonEdit, FButtonEditOK, FButtonEditReset, save})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(FButtonEditClearAll);
  QObject::connect(FButtonNext, &QPushButton::clicked, form, [this] { PreviewNext(); });
  QObject::connect(FButtonPrevious, &QPushButton::clicked, form, [this] { PreviewPrevious(); });
  QObject::connect(csv, &QPushButton::clicked, form, [this] { EditCsv(); });
  QObject::connect(FButtonEdit, &QPushButton::toggled, form, [this](bool AOn) { SetEditing(AOn); });
  QObject::connect(FButtonEditOK, &QPushButton::clicked, form, [this] { SaveChanges(); });
  QObject::connect(FButtonEditReset, &QPushButton::clicked, form, [this] { ResetChanges(); });
  QObject::connect(FButtonEditClearAll, &QPushButton::clicked, form, [this] { ClearAllChanges(); });
  QObject::connect(save, &QPushButton::clicked, form, [this] { SaveImage(); });
  // The save, reset and clear buttons only appear while editing is on.
  for (QPushButton *b : {FButtonEditOK, FButtonEditReset, FButtonEditClearAll}) b->hide();
}

void TFormPreview::BuildStatus(QVBoxLayout *ARight) {
  QWidget *form = FLayoutForm;
  auto *status = new QHBoxLayout();
  ARight->addLayout(status);
  status->addWidget(new QLabel(QStringLiteral("Preview"), form));
  FLabelPosition = TnWidgetKit::StatusLine(form, "LabelPosition");
  FLabelPosition->setWordWrap(false);
  status->addWidget(FLabelPosition);
  FLabelMissing = TnWidgetKit::StatusLine(form, "LabelMissing");
  // Missing or unreadable photos and cut texts show in red.
  FLabelMissing->setStyleSheet(QStringLiteral("color: #CB525D"));
  status->addWidget(FLabelMissing, 1);
  FLabelMessage = TnWidgetKit::StatusLine(form, "LabelMessage");
  ARight->addWidget(FLabelMessage);
}

void TFormPreview::BuildPreview(QVBoxLayout *ARight) {
  FPreview = std::make_unique<TFormDocEdit>(FLayoutForm);
  FPreview->Init(FFormMain.Dlg(), true);
  FPreview->SetMode(TDocEditMode::PreviewWithZoom);
  // The editor shows FDoc itself, so whatever Refresh loads into FDoc appears in the preview.
  FPreview->SetDocTree(&FDoc);
  FPreview->Layout()->setAccessibleName(QStringLiteral("Preview"));
  ARight->addWidget(FPreview->Layout(), 1);
}

TFormPreview::~TFormPreview() {
  // Disconnects from the job's lists and cancels pending decodes before the members go.
  if (FMatJob) UnPrepare();
}

// ---------------------------------------------------------------- lists

TFilteredList &TFormPreview::ListOf(int AGrid) const {
  TFilteredLists &l = FMatJob->Lists;
  // The default branch serves GridIndivPhoto. Callers must make sure FMatJob is set.
  switch (AGrid) {
  case GridTmp: return l.TmpList;
  case GridGroup: return l.GroupList;
  case GridIndiv: return l.IndivList;
  case GridGroupPhoto: return l.GroupPhotoList;
  default: return l.IndivPhotoList;
  }
}

QString TFormPreview::ValueOf(int AGrid, int ARow) const {
  if (!FMatJob || ARow < 0 || ARow >= ListOf(AGrid).Count()) return {};
  const TnStringList &v = ListOf(AGrid)[ARow].NameValues;
  switch (AGrid) {
  // Example: a template file "x.v1.tpl" is listed as "x.v1".
  case GridTmp: return QFileInfo(v.GetValue(QStringLiteral("Filename"))).completeBaseName();
  case GridGroup: return v.GetValue(QStringLiteral("album"));
  case GridIndiv: {
    const QString name = TnStr::Concat(v.GetValue(QStringLiteral("Lastname")), v.GetValue(QStringLiteral("Firstname")),
                                       QStringLiteral(", "));
    // When the joined name comes out empty, the access code stands in.
    return name.isEmpty() ? v.GetValue(QStringLiteral("Access Code")) : name;
  }
  default: return v.GetValue(QStringLiteral("Photo"));
  }
}

void TFormPreview::Prepare(TMatJob &AMatJob) {
  FMatJob = &AMatJob;
  // Cleared so that Refresh loads the template and placeholders afresh for this job.
  FTemplateName.clear();
  FPlaceholders.clear();
  FLayers.clear();
  // Counted before Init, on lists of its own, so the walk does not move the screen's lists.
  CountCombinations();
  // Heard until UnPrepare or the screen goes, whichever comes first.
  FListening = std::make_unique<QObject>();
  QObject::connect(&AMatJob.Lists, &TFilteredLists::ItemIndexChanged, FListening.get(),
                   [this](TFilteredList &AList) { ListChanged(AList); });
  QObject::connect(&AMatJob.Lists, &TFilteredLists::ListFilled, FListening.get(), [this] { UpdateGUI(); });
  // Init may already emit signals, which reach the handlers connected above.
  AMatJob.Lists.Init();
  UpdateGUI();
  // Puts each grid's highlight on its list's current item; SelectGridRow keeps this from writing
  // back.
  for (int g = 0; g < GridCount; ++g) SelectGridRow(g, ListOf(g).ItemIndex());
  Refresh();
}

void TFormPreview::UnPrepare() {
  if (!FMatJob) return;
  FDecodeAhead->Cancel();
  FAheadLists.reset();
  // Dropping the receiver cuts both connections and any posted decode-ahead call.
  FListening.reset();
  // Reset so that Refresh can post the decode-ahead again after the next Prepare.
  FDecodeAheadDue = false;
  FMatJob->Lists.TmpList.SetItemIndex(-1);
  FMatJob = nullptr;
}

void TFormPreview::UpdateGUI() {
  if (FMatJob)
    for (TFilteredListModel *m : FModels) m->Sync();
  FFormMain.UpdateGUI(kCaption);
}

void TFormPreview::CountCombinations() {
  // A walk of its own, so the screen's lists stay where they are.
  FPositions.clear();
  FWalk.clear();
  FTotal = 0;
  FAheadLists.reset();
  TFilteredLists walk;
  walk.InitFor(*FMatJob);
  // A job with no combination leaves FTotal at 0, and the status shows "No images".
  if (!walk.First()) return;
  do {
    // Example: three combinations get positions 0, 1 and 2. FWalk holds the same arrays in the
    // same order, so FWalk[position] rebuilds the combination.
    FPositions.insert(CombinationKey(walk), FTotal++);
    FWalk.push_back(CombinationOf(walk));
  } while (walk.Next());
}

int TFormPreview::PositionIndex() const {
  if (!FMatJob) return -1;
  // Gives -1 when the rows picked by hand form a combination the walk never reaches.
  return FPositions.value(CombinationKey(FMatJob->Lists), -1);
}

QString TFormPreview::PositionText() const {
  if (!FMatJob || FTotal == 0) return QStringLiteral("No images");
  const int index = PositionIndex();
  // Example: position 4 of 12 shows "5 of 12"; a combination outside the walk shows "of 12".
  if (index < 0) return QStringLiteral("of %1").arg(FTotal);
  return QStringLiteral("%1 of %2").arg(index + 1).arg(FTotal);
}

QString TFormPreview::CsvPhotoName(const QString &APath) const {
  const TFilteredLists &l = FMatJob->Lists;
  // Searches both photo lists, row by row, for the item whose made file name is APath. Without a
  // match only the file name of APath is returned.
  for (const TFilteredList *list : {&l.GroupPhotoList, &l.IndivPhotoList})
    for (int i = 0; i < list->Count(); ++i)
      if (l.MakePhotoFilename((*list)[i]) == APath) return (*list)[i].NameValues.GetValue(QStringLiteral("photo"));
  return QFileInfo(APath).fileName();
}

QStringList TFormPreview::MissingPhotos() const {
  QStringList missing;
  if (!FMatJob) return missing;
  const TFilteredLists &l = FMatJob->Lists;
  auto check = [&](const TFilteredList &AList, bool ALoop) {
    // A photo list that the template does not loop is not checked.
    if (!ALoop) return;
    const TFilteredItem *item = AList.CurrentItem();
    if (!item) return;
    // Named as the table spells it: the file in the Import folder bears a suffix.
    if (!QFileInfo::exists(l.MakePhotoFilename(*item))) missing << item->NameValues.GetValue(QStringLiteral("photo"));
  };
  // If a loop flag throws, the names found before it are still returned.
  try {
    check(l.GroupPhotoList, l.LoopGroupPhoto());
    check(l.IndivPhotoList, l.LoopIndivPhoto());
  } catch (const std::exception &) {
    // A loop flag that is no boolean: the template screen shows it.
  }
  return missing;
}

void TFormPreview::UpdateStatus() {
  TnWidgetKit::SetStatus(FLabelPosition, PositionText());
  QStringList status;
  if (const QStringList missing = MissingPhotos(); !missing.isEmpty())
    status << QStringLiteral("Missing photo: ") + missing.join(u", ");
  // Photos that are there but are no pictures show as missing on the page.
  QStringList unreadable;
  // Paths from the viewer are turned back into the names the table uses, so the user can find
  // them.
  for (const QString &file : FPreview->DocViewer().UnreadableImages()) unreadable << CsvPhotoName(file);
  if (!unreadable.isEmpty()) status << QStringLiteral("Cannot read photo: ") + unreadable.join(u", ");
  if (const QStringList cut = FPreview->DocViewer().TextsCut(); !cut.isEmpty())
    status << QStringLiteral("Text does not fit: ") + cut.join(u", ");
  TnWidgetKit::SetStatus(FLabelMissing, status.join(QStringLiteral("; ")));
  // The accessible names copy the text, so screen readers announce the current status.
  FLabelPosition->setAccessibleName(FLabelPosition->text());
  FLabelMissing->setAccessibleName(FLabelMissing->text());
  // Previous needs a known position above 0, because it steps through FWalk.
  FButtonPrevious->setEnabled(PositionIndex() > 0);
  // A message lasts only while the combination it was shown for is on screen.
  if (!FLabelMessage->text().isEmpty() && FMessageKey != CombinationKey(FMatJob->Lists))
    TnWidgetKit::SetStatus(FLabelMessage, QString());
}

void TFormPreview::ShowMessage(const QString &AText) {
  FMessageKey = FMatJob ? CombinationKey(FMatJob->Lists) : QString();
  TnWidgetKit::SetStatus(FLabelMessage, AText);
}

void TFormPreview::ListChanged(TFilteredList &AList) {
  for (int g = 0; g < GridCount; ++g)
    if (&ListOf(g) == &AList) {
      const int index = AList.ItemIndex();
      QListView *view = FGrids[size_t(g)];
      // The grid moves only if the index differs and the model already has that row; the model may
      // still hold an old count.
      if (view->currentIndex().row() != index && index < FModels[size_t(g)]->rowCount()) SelectGridRow(g, index);
    }
  // During ShowCombination the per-list refreshes are skipped, and one Refresh runs at the end.
  if (!FJumping) Refresh();
}

void TFormPreview::ShowCombination(const std::array<int, 5> &APosition) {
  if (!FMatJob) return;
  {
    // The rollback clears FJumping even if a SetItemIndex throws.
    const QScopedValueRollback jumping(FJumping, true);
    for (int g = 0; g < GridCount; ++g) {
      TFilteredList &list = ListOf(g);
      // Each list is filled by the one before it, so they are set in order.
      if (APosition[size_t(g)] >= 0 && APosition[size_t(g)] < list.Count()) list.SetItemIndex(APosition[size_t(g)]);
    }
  }
  Refresh();
}

void TFormPreview::SelectGridRow(int AGrid, int ARow) {
  // Selection made here is not the user's: the grid must not write back.
  const QScopedValueRollback selecting(FSelecting, true);
  QListView *view = FGrids[size_t(AGrid)];
  if (ARow < 0)
    view->selectionModel()->clear();
  else
    view->selectionModel()->setCurrentIndex(view->model()->index(ARow, 0), QItemSelectionModel::ClearAndSelect);
}

void TFormPreview::GridSelected(int AGrid, int ARow) {
  // Without the FSelecting guard, a highlight set by code would call SetItemIndex, which fires
  // ListChanged and sets the highlight again.
  if (FSelecting || !FMatJob || ARow < 0) return;
  TFilteredList &list = ListOf(AGrid);
  if (list.ItemIndex() != ARow) list.SetItemIndex(ARow);
}

// ---------------------------------------------------------------- showing

void TFormPreview::Refresh() {
  if (!FMatJob) return;
  const TFilteredItem *tmp = FMatJob->Lists.TmpList.CurrentItem();
  // Without a template, an empty page is shown and the cached template state is dropped, so the
  // next template loads in full.
  if (!tmp) {
    FDoc.ClearWithNewPage();
    FTemplateName.clear();
    FPlaceholders.clear();
    FLayers.clear();
    UpdateStatus();
    return;
  }
  const QString tf = tmp->NameValues.GetValue(QStringLiteral("Filename"));
  // The file is loaded only when the template changes; stepping between images reuses the loaded
  // document.
  if (tf != FTemplateName) {
    try {
      FDoc.LoadFromFile(tf);
    } catch (const std::exception &e) {
      FDoc.ClearWithNewPage();
      // FTemplateName is still set after a failed load, so the error is not repeated at every
      // step.
      ShowError(QString::fromUtf8(e.what()));
    }
    FTemplateName = tf;
    FPlaceholders.clear();
    // FLayers keeps the template's layers as loaded, so that edits for one image can be undone
    // before showing the next.
    FLayers = FDoc.SaveDocItemsToCommaText();
    try {
      // Photo grids are enabled only when the template loops them. If the flag cannot be read,
      // both stay usable.
      FGrids[GridGroupPhoto]->setEnabled(FMatJob->Lists.LoopGroupPhoto());
      FGrids[GridIndivPhoto]->setEnabled(FMatJob->Lists.LoopIndivPhoto());
    } catch (const std::exception &) {
      FGrids[GridGroupPhoto]->setEnabled(true);
      FGrids[GridIndivPhoto]->setEnabled(true);
    }
  }
  // An image with saved edits for this template shows them; otherwise the template's own layers
  // are restored.
  if (FMatJob->IndexOfEditedDoc(tf) >= 0)
    FMatJob->LoadEditedDoc(FDoc, tf);
  else if (!FLayers.isEmpty())
    FDoc.UpdateDocItemsFromCommaText(FLayers);
  const QString placeholders = FMatJob->Lists.PlaceholderList.CommaText();
  // Placeholders are reapplied only when they changed, and then the page is fitted to the view
  // again.
  if (placeholders != FPlaceholders) {
    FPlaceholders = placeholders;
    FPreview->SetReplacePlaceHolders(true);
    FDoc.PlaceHolderList.Assign(FMatJob->Lists.PlaceholderList.Lines());
    FDoc.ClientsUpdateItems(nullptr);
    FPreview->BestFit();
  }
  FDoc.DeSelectAll(true);
  UpdateStatus();
  // After the view has painted: the posted call comes behind its update.
  if (FDecodeAheadOn && !FDecodeAheadDue && FListening) {
    // The flag stops several posted calls from piling up while the user steps quickly. The
    // receiver is FListening, so UnPrepare drops a pending call.
    FDecodeAheadDue = true;
    QTimer::singleShot(0, FListening.get(), [this] { ScheduleDecodeAhead(); });
  }
}

void TFormPreview::SetDecodeAhead(bool AOn) {
  FDecodeAheadOn = AOn;
  if (!AOn) FDecodeAhead->Cancel();
}

void TFormPreview::ScheduleDecodeAhead() {
  FDecodeAheadDue = false;
  const int index = PositionIndex();
  if (!FDecodeAheadOn || !FMatJob || index < 0) return;
  // The lists of their own are kept between calls, so the preview's lists never move.
  // CountCombinations and UnPrepare drop them.
  if (!FAheadLists) {
    FAheadLists = std::make_unique<TFilteredLists>();
    FAheadLists->InitFor(*FMatJob);
  }
  std::vector<TDocViewer::TPictureLoad> loads;
  // The next image first: it is the one most likely asked for.
  for (const int neighbour : {index + 1, index - 1}) {
    // Example: at position 0 only position 1 is considered; at the last position only the one
    // before it is.
    if (neighbour < 0 || neighbour >= int(FWalk.size())) continue;
    const std::array<int, 5> &at = FWalk[size_t(neighbour)];
    // Another template shows other items: only its own decode would tell.
    if (at[GridTmp] != FMatJob->Lists.TmpList.ItemIndex()) continue;
    TFilteredList *lists[GridCount] = {&FAheadLists->TmpList, &FAheadLists->GroupList, &FAheadLists->IndivList,
                                       &FAheadLists->GroupPhotoList, &FAheadLists->IndivPhotoList};
    // Set in list order, as in ShowCombination, because each list is filled by the one before it.
    for (int g = 0; g < GridCount; ++g)
      if (at[size_t(g)] >= 0 && at[size_t(g)] < lists[g]->Count()) lists[g]->SetItemIndex(at[size_t(g)]);
    // Gives the placeholder values of that neighbour, from which the viewer finds its picture
    // files.
    FAheadLists->FillPlaceholderList();
    for (TDocViewer::TPictureLoad &load : FPreview->DocViewer().PictureLoadsFor(FAheadLists->PlaceholderList))
      loads.push_back(std::move(load));
  }
  // Asked even with no loads, which can be while both neighbours use another template.
  FDecodeAhead->Request(loads);
}

void TFormPreview::PreviewNext() {
  // Unlike Previous, this step does not look itself up in FWalk, so it also works when
  // PositionIndex is -1.
  if (FMatJob) FMatJob->Lists.Next(); // at the last combination: nothing
}

void TFormPreview::PreviewPrevious() {
  const int index = PositionIndex();
  // Example: at position 3, FWalk[2] is shown. At position 0 or -1 nothing happens.
  if (index > 0) ShowCombination(FWalk[size_t(index - 1)]);
}

void TFormPreview::ShowError(const QString &AText) { FFormMain.Dlg().MsgOK(QStringLiteral("Error|") + AText).Show(); }

// ---------------------------------------------------------------- output

void TFormPreview::SaveImage() {
  if (!FMatJob) return;
  const TFilteredItem *tmp = FMatJob->Lists.TmpList.CurrentItem();
  if (!tmp) return;
  const QString tf = tmp->NameValues.GetValue(QStringLiteral("Filename"));
  // What is shown, edits included, painted by a renderer of its own.
  TDocRenderer renderer;
  // The renderer loads a copy of FDoc as text, so painting the export does not touch the document
  // on screen.
  renderer.Doc().LoadFromString(FDoc.SaveToString(tf, false, false), tf, false, false, true, false);
  // Without a current individual, the barcode passed is empty.
  const TFilteredItem *indiv = FMatJob->Lists.IndivList.CurrentItem();
  // The target name is made before saving, so both messages can name it.
  const QString target = FMatJob->MakeExportFilename(tf);
  bool made = false;
  try {
    made = FMatJob->SaveDocImage(
        renderer, tf, tmp->NameValues.GetValue(QStringLiteral("OutputImageType")),
        TnStr::StrToBoolDef(tmp->NameValues.GetValue(QStringLiteral("OutputIsComposite")), true),
        FFormMain.Opt().ExportJpgQuality(), indiv ? indiv->NameValues.GetValue(QStringLiteral("Barcode")) : QString(),
        true, false, nullptr);
  } catch (const std::exception &e) {
    ShowError(QStringLiteral("The image was not saved. ") + QString::fromUtf8(e.what()));
    return;
  }
  // A false result without an exception is also reported, and the preview does not step on.
  if (!made) {
    ShowError(QStringLiteral("The image was not saved: %1").arg(QDir::toNativeSeparators(target)));
    return;
  }
  FMatJob->Lists.Next();
  // After the step, so that the message stays with the image that follows.
  ShowMessage(QStringLiteral("Image saved: %1").arg(QDir::toNativeSeparators(target)));
}

// ---------------------------------------------------------------- editing

void TFormPreview::SetEditing(bool AOn) {
  // The button is disabled while the editor's mode changes, so clicks do not arrive halfway
  // through.
  FButtonEdit->setEnabled(false);
  FEditing = AOn;
  FButtonEdit->setText(AOn ? QStringLiteral("Disable editing") : QStringLiteral("Enable editing"));
  FButtonEdit->setAccessibleName(FButtonEdit->text());
  // Blocked because setChecked would emit toggled and call SetEditing again.
  if (FButtonEdit->isChecked() != AOn) {
    const QSignalBlocker block(FButtonEdit);
    FButtonEdit->setChecked(AOn);
  }
  // In the special "tarnwick" mode the full editor opens; otherwise the simple editor with
  // properties. Turning editing off returns to zoomable preview.
  FPreview->SetMode(AOn ? (FFormMain.IsTarnwick() ? TDocEditMode::Full : TDocEditMode::SimpleWithProperties)
                        : TDocEditMode::PreviewWithZoom);
  for (QPushButton *b : {FButtonEditOK, FButtonEditReset, FButtonEditClearAll}) b->setVisible(AOn);
  FDoc.DeSelectAll(true);
  FButtonEdit->setEnabled(true);
}

void TFormPreview::SaveChanges() {
  if (!FMatJob || !FMatJob->Lists.TmpList.CurrentItem()) return;
  // Stored against the template for the current image only; other images keep the template as
  // loaded.
  FMatJob->SaveEditedDoc(FDoc, FTemplateName);
  // FDoc goes back to the template's layers, and Refresh then reloads the saved edit for this
  // image.
  if (!FLayers.isEmpty()) FDoc.UpdateDocItemsFromCommaText(FLayers);
  Refresh();
  // Example: individual "Doe, Ann" with template "Class" gives "(Doe, Ann, Class)". Empty parts
  // are removed.
  QStringList image{ValueOf(GridIndiv, FMatJob->Lists.IndivList.ItemIndex()),
                    ValueOf(GridTmp, FMatJob->Lists.TmpList.ItemIndex())};
  image.removeAll(QString());
  ShowMessage(QStringLiteral("Change saved for this image only (%1); the other images keep the template as it is.")
                  .arg(image.join(QStringLiteral(", "))));
}

void TFormPreview::ResetChanges() {
  if (!FMatJob || !FMatJob->Lists.TmpList.CurrentItem()) return;
  // Only this image's edit for the current template goes; FDoc then shows the template's layers
  // again.
  FMatJob->RemoveEditedDoc(FTemplateName);
  if (!FLayers.isEmpty()) FDoc.UpdateDocItemsFromCommaText(FLayers);
  Refresh();
}

void TFormPreview::ClearAllChanges() {
  if (!FMatJob) return;
  if (!FFormMain.Dlg()
           .MsgNoYes(QStringLiteral("Confirmation|Do you really clear all changes made to all images in this job?"))
           .Show())
    return;
  // Removes the saved edits of every image in the job at once.
  FMatJob->Edits.Clear();
  if (!FLayers.isEmpty()) FDoc.UpdateDocItemsFromCommaText(FLayers);
  Refresh();
}

void TFormPreview::EditPhoto(bool AGroupPhoto) {
  if (!FMatJob) return;
  const TFilteredList &list = AGroupPhoto ? FMatJob->Lists.GroupPhotoList : FMatJob->Lists.IndivPhotoList;
  const TFilteredItem *item = list.CurrentItem();
  if (!item) return;
  const QString path = FMatJob->Lists.MakePhotoFilename(*item);
  // The photo opens in the editor set in the application settings. If ShellExec fails, the user is
  // told where to set it.
  if (!TnApi::ShellExec(FFormMain.Opt().PhotoEditor(), path, QLatin1String(kAutoBackup)))
    ShowError(QStringLiteral("Cannot open \"%1\" with the photo editor \"%2\". Choose the photo editor in the "
                             "application settings.")
                  .arg(QFileInfo(path).fileName(), FFormMain.Opt().PhotoEditor()));
}

void TFormPreview::EditCsv() {
  if (!FMatJob) return;
  // The editor works on a copy of the table, so Cancel leaves the job unchanged.
  TFormCsvEdit editor(FLayoutForm);
  editor.Init(FFormMain.Dlg());
  editor.SetMode(TCsvEditMode::NoFileMenu);
  TnStringList lines;
  FMatJob->CsvList.SaveToStringList(lines);
  editor.LoadCSVFromStringList(lines);
  // The row of the current individual is selected, so the user starts where the preview is.
  if (const TFilteredItem *indiv = FMatJob->Lists.IndivList.CurrentItem()) editor.SelectRow(indiv->CsvIndex);
  const std::unique_ptr<TnDlg> dlg = TnDlg::CreateDlg(FFormMain.Dlg());
  if (!dlg->Msg(QStringLiteral("Edit csv data|This feature is only for advanced users. Please be VERY careful on "
                               "changing csv data, false entries could result in an unusable job."))
           .ButtonOK(QStringLiteral("Save changes and close"), 180)
           .ButtonCancel(QStringLiteral("Discard changes and close"), 180)
           .Embed(editor.Layout(), 1, 1, 1, 1)
           .SizeToMainForm(100)
           .AllowResize()
           .EscapeAnswer([&editor] { return editor.AllowDiscard() ? TnModalResult::Cancel : TnModalResult::None; })
           .Show())
    return;
  TnStringList edited;
  editor.SaveCSVToStringList(edited);
  // The edited table is taken into memory even if writing the file fails.
  FMatJob->CsvList.LoadFromStringList(edited);
  try {
    FMatJob->SaveCsvFile();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  TMatJob &job = *FMatJob;
  // Prepare counts the combinations again, replaces FListening (dropping the old connections) and
  // fills the lists anew from the edited table.
  Prepare(job);
}
