/*
 * Backs the review list with background work while keeping the rows, problems and image cache on
 * the GUI thread. A loader decodes thumbnails on one or two threads, newest request first, and
 * posts each result as a queued call to Loaded, which centres it in a fixed-size pixmap, caches it
 * and refreshes the row. A text scan on one low-priority thread lays out each render input and
 * posts any cut texts to AddProblem. Composites arrive as BeginComposites, any number of
 * AddComposites, then EndComposites. Every scan result carries the generation it started in, so
 * after BeginComposites bumps FGeneration, late results of the previous set are dropped.
 */
#include "Obj.ReviewModel.h"

#include "Obj.ContactSheet.h"
#include "Obj.DocRenderer.h"
#include "Obj.nErrors.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Decoded images kept for scrolling back, in KiB (about 1,000 images).
constexpr int kCacheKiB = 72 * 1024;
// Requests beyond these are the oldest and so the ones scrolled past.
constexpr size_t kMaxQueued = 256;

} // namespace

// Decodes on two threads; the newest request first, so what the user looks
// at now comes before what was scrolled past.
class TReviewModel::TLoader {
public:
  explicit TLoader(TReviewModel &AModel) : FModel(AModel) {
    // hardware_concurrency may report 0 when unknown; the clamp still starts one thread then, and
    // never more than two.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 2);
    for (int i = 0; i < threads; ++i) FThreads.emplace_back([this] { Main(); });
  }
  // FClosing is set under the lock before waking, so no worker misses it; workers return at their
  // next wait even with requests left, and a decode under way finishes before join returns.
  ~TLoader() {
    {
      std::lock_guard lock(FMutex);
      FClosing = true;
    }
    FWake.notify_all();
    for (std::thread &t : FThreads) t.join();
  }

  // FQueued turns a second request for an index that is waiting or being decoded into a no-op.
  // Past kMaxQueued the front, the oldest request, is dropped and its index freed, so it can be
  // asked for again when the user scrolls back.
  void Request(int AIndex, const QString &AFileName) {
    {
      std::lock_guard lock(FMutex);
      if (!FQueued.insert(AIndex).second) return;
      FQueue.push_back({AIndex, AFileName});
      if (FQueue.size() > kMaxQueued) {
        FQueued.erase(FQueue.front().first);
        FQueue.pop_front();
      }
    }
    FWake.notify_one();
  }

  // Only waiting requests go; decodes already taken by a thread carry on and still post their
  // results.
  void Forget() {
    std::lock_guard lock(FMutex);
    FQueue.clear();
    FQueued.clear();
  }

private:
  // Each thread takes the newest request from the back and decodes outside the lock, so Request
  // and the other thread are not held up. The index leaves FQueued only after its decode, so
  // requests for it during the decode are ignored.
  void Main() {
    for (;;) {
      std::pair<int, QString> job;
      {
        std::unique_lock lock(FMutex);
        // The predicate guards against spurious wakeups, and closing wins over remaining work.
        FWake.wait(lock, [&] { return FClosing || !FQueue.empty(); });
        if (FClosing) return;
        job = std::move(FQueue.back());
        FQueue.pop_back();
      }
      QString error;
      const QImage image = TnThumbnail::Decode(job.second, kIconSize, &error);
      {
        std::lock_guard lock(FMutex);
        FQueued.erase(job.first);
      }
      // Dropped with the model when it is gone before the event arrives.
      QMetaObject::invokeMethod(
          &FModel, [model = &FModel, index = job.first, image, error] { model->Loaded(index, image, error); },
          Qt::QueuedConnection);
    }
  }

  TReviewModel &FModel;
  std::mutex FMutex;
  std::condition_variable FWake;
  // Oldest at the front, newest at the back: Request appends, Main takes from the back, and the
  // size cap drops from the front.
  std::deque<std::pair<int, QString>> FQueue;
  // The indexes that are queued or being decoded.
  std::unordered_set<int> FQueued;
  bool FClosing = false;
  std::vector<std::thread> FThreads;
};

// Lays out the texts of every combination again, without its photos, on
// one thread that yields to the decoding of what the user looks at; the
// combinations come in parts as the walk of the job finds them.
class TReviewModel::TTextScan {
public:
  using TInputs = std::vector<std::pair<int, std::shared_ptr<const TCompositeRender>>>;

  // The generation is captured before the thread starts. FThread is declared last, so the mutex,
  // queue and flags exist by the time Main runs.
  explicit TTextScan(TReviewModel &AModel) : FModel(AModel), FGeneration(AModel.FGeneration) {
    FThread = std::thread([this] { Main(); });
  }
  // FStop makes Main return at its next wait even with inputs left, and then it posts no
  // completion. Join waits for any check under way.
  ~TTextScan() {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }

  // Inputs are checked in arrival order, oldest first, unlike the loader.
  void Add(TInputs AInputs) {
    {
      std::lock_guard lock(FMutex);
      for (auto &input : AInputs) FQueue.push_back(std::move(input));
    }
    FWake.notify_all();
  }
  // No more come: the scan tells the model when it has done the rest.
  void End() {
    {
      std::lock_guard lock(FMutex);
      FEnded = true;
    }
    FWake.notify_all();
  }

private:
  // setpriority on the thread id sets nice 19 for this thread only, so decoding gets the CPU
  // first. Once ended with the queue drained, the loop exits and posts one call that marks the
  // texts checked, unless a newer set has begun.
  void Main() {
    // Linux gives each thread its own nice value.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    TnRecordingMessageSink quiet; // a template that cannot be read is named by the export and the sheet
    // One renderer serves every input of the scan; its messages go to the quiet sink, not to
    // dialogs.
    TDocRenderer renderer(&quiet);
    for (;;) {
      std::pair<int, std::shared_ptr<const TCompositeRender>> input;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FEnded || !FQueue.empty(); });
        if (FStop) return;
        // FEnded alone does not stop the loop: while inputs remain, the queue is not empty and
        // they are checked first.
        if (FQueue.empty()) break; // ended and done
        input = std::move(FQueue.front());
        FQueue.pop_front();
      }
      Check(renderer, input.first, *input.second);
    }
    QMetaObject::invokeMethod(
        &FModel,
        [model = &FModel, generation = FGeneration] {
          if (model->FGeneration == generation) model->FTextsChecked = true;
        },
        Qt::QueuedConnection);
  }

  // Errors from the layout leave cut empty, so an input that cannot be laid out adds no problem. A
  // nonempty list becomes a single problem line, posted to the model's thread.
  void Check(TDocRenderer &ARenderer, int AIndex, const TCompositeRender &AInput) {
    QStringList cut;
    try {
      cut = TnThumbnail::TextsCut(ARenderer, AInput);
    } catch (const EZelboError &) {
    } catch (const std::exception &) {}
    if (cut.isEmpty()) return;
    QMetaObject::invokeMethod(
        &FModel,
        [model = &FModel, generation = FGeneration, index = AIndex, text = TnCompositeList::TextCutText(cut)] {
          if (model->FGeneration == generation) model->AddProblem(index, text);
        },
        Qt::QueuedConnection);
  }

  TReviewModel &FModel;
  const int FGeneration;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::pair<int, std::shared_ptr<const TCompositeRender>>> FQueue;
  bool FEnded = false;
  bool FStop = false;
  std::thread FThread;
};

// FCache's capacity is kCacheKiB, and Loaded charges each pixmap its size in KiB, so least
// recently used images go once that total is passed.
TReviewModel::TReviewModel(QObject *AParent) : QAbstractListModel(AParent), FCache(kCacheKiB) {
  FLoader = std::make_unique<TLoader>(*this);
}

// The workers end before the model's members go.
TReviewModel::~TReviewModel() {
  // Each reset joins its worker threads, the scan's first.
  FTextScan.reset();
  FLoader.reset();
}

// With no render inputs no scan starts, and TextsChecked is true at once.
void TReviewModel::SetComposites(std::vector<TComposite> AComposites) {
  BeginComposites();
  AddComposites(std::move(AComposites));
  EndComposites();
}

// Destroying the old scan joins its thread, and bumping FGeneration makes its already queued
// results drop. The clearing happens inside the reset so views never see stale rows. AllIn and
// TextsChecked stay false until EndComposites.
void TReviewModel::BeginComposites() {
  FTextScan.reset();
  ++FGeneration;
  beginResetModel();
  FLoader->Forget();
  FCache.clear();
  FComposites.clear();
  FRows.clear();
  FProblemCount = 0;
  endResetModel();
  FAllIn = false;
  FTextsChecked = false;
}

// Indexes continue from FComposites.size(): after 10 composites, a part of 3 gets 10, 11 and 12.
// Shown rows are appended at the end, so FRows stays ascending, which RowOf needs. Failed
// composites and those without a render are not scanned. The scan thread starts only with the
// first part that has inputs.
void TReviewModel::AddComposites(std::vector<TComposite> AMore) {
  if (AMore.empty()) return;
  TTextScan::TInputs inputs;
  std::vector<int> rows;
  for (TComposite &c : AMore) {
    // Indexes name places in FComposites.
    c.Index = int(FComposites.size());
    if (c.HasProblem()) ++FProblemCount;
    if (c.Render && c.State != TCompositeState::Failed) inputs.emplace_back(c.Index, c.Render);
    if (Shown(c)) rows.push_back(c.Index);
    FComposites.push_back(std::move(c));
  }
  if (!rows.empty()) {
    const int first = int(FRows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    FRows.insert(FRows.end(), rows.begin(), rows.end());
    endInsertRows();
  }
  if (inputs.empty()) return;
  if (!FTextScan) FTextScan = std::make_unique<TTextScan>(*this);
  FTextScan->Add(std::move(inputs));
}

// Without a scan nothing is pending, so the texts count as checked now; otherwise the scan sets
// the flag after draining.
void TReviewModel::EndComposites() {
  FAllIn = true;
  if (FTextScan)
    FTextScan->End();
  else
    FTextsChecked = true;
}

// A full reset rather than row edits: Rebuild walks the composites in index order, so FRows comes
// out ascending.
void TReviewModel::SetOnlyProblems(bool AOn) {
  if (AOn == FOnlyProblems) return;
  beginResetModel();
  FOnlyProblems = AOn;
  Rebuild();
  endResetModel();
}

void TReviewModel::Rebuild() {
  FRows.clear();
  for (const TComposite &c : FComposites)
    if (Shown(c)) FRows.push_back(c.Index);
}

const TComposite *TReviewModel::CompositeAt(int ARow) const {
  if (ARow < 0 || ARow >= int(FRows.size())) return nullptr;
  return &FComposites[size_t(FRows[size_t(ARow)])];
}

// A binary search over the ascending FRows. With FRows {2, 5, 9}, index 5 gives row 1; index 6
// finds 9, which differs, so the result is -1.
int TReviewModel::RowOf(int AIndex) const {
  const auto it = std::lower_bound(FRows.begin(), FRows.end(), AIndex);
  return it != FRows.end() && *it == AIndex ? int(it - FRows.begin()) : -1;
}

int TReviewModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FRows.size()); }

Qt::ItemFlags TReviewModel::flags(const QModelIndex &AIndex) const {
  return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// Only valid top-level indexes get data. On a cache miss, an exported composite queues a decode
// and shows a blank placeholder; Loaded then signals the row and the view asks again. Other states
// get a labelled placeholder and never request.
QVariant TReviewModel::data(const QModelIndex &AIndex, int ARole) const {
  const TComposite *c = AIndex.isValid() && !AIndex.parent().isValid() ? CompositeAt(AIndex.row()) : nullptr;
  if (!c) return {};
  switch (ARole) {
  case Qt::DisplayRole: return c->Name;
  case Qt::AccessibleTextRole:
    return c->HasProblem() ? c->Name + QStringLiteral(": ") + c->Problems.join(QStringLiteral("; ")) : c->Name;
  case Qt::ToolTipRole: {
    QString tip = QStringLiteral("%1\nCode: %2\nAlbum: %3\nTemplate: %4").arg(c->Name, c->Code, c->Album, c->Template);
    for (const QString &p : c->Problems) tip += u'\n' + p;
    return tip;
  }
  case Qt::ForegroundRole:
    if (c->HasProblem()) return QColor(0xCB, 0x52, 0x5D);
    return {};
  case Qt::DecorationRole: {
    if (const QPixmap *p = FCache.object(c->Index)) return *p;
    switch (c->State) {
    case TCompositeState::Exported: Request(c->Index); return Placeholder(QString());
    case TCompositeState::Skipped: return Placeholder(QStringLiteral("Skipped"));
    case TCompositeState::NotExported: return Placeholder(QStringLiteral("Not exported"));
    case TCompositeState::Failed: return Placeholder(QStringLiteral("Failed"));
    }
    return {};
  }
  case ProblemRole: return c->HasProblem();
  case IndexRole: return c->Index;
  case ThumbnailLoadedRole: return FCache.contains(c->Index);
  default: return {};
  }
}

void TReviewModel::Request(int AIndex) const {
  const TComposite &c = FComposites[size_t(AIndex)];
  // A file that could not be read is not tried again.
  if (c.State == TCompositeState::Exported) FLoader->Request(AIndex, c.FileName);
}

// Runs on the model's thread through the queued call. A null image marks the composite Failed and
// adds its problem once; a second failure for the same index finds the state already changed and
// is ignored. A 120×80 image is drawn at (0, 35) in the 120×150 box.
void TReviewModel::Loaded(int AIndex, const QImage &AImage, const QString &AError) {
  if (AIndex < 0 || AIndex >= int(FComposites.size())) return;
  TComposite &c = FComposites[size_t(AIndex)];
  if (AImage.isNull()) {
    if (c.State != TCompositeState::Exported) return;
    c.State = TCompositeState::Failed;
    AddProblem(AIndex,
               TnCompositeList::FailedText(QStringLiteral("the exported image cannot be read (%1)").arg(AError)));
    return;
  }
  // Every picture in a box of the same size: the view sizes its cells by
  // the first picture, and a landscape one would clip the portraits.
  auto *pixmap = new QPixmap(kIconSize);
  pixmap->fill(Qt::transparent);
  QPainter(pixmap).drawImage(
      QPoint((kIconSize.width() - AImage.width()) / 2, (kIconSize.height() - AImage.height()) / 2), AImage);
  // Each pixmap costs 120·150·4/1024 = 70 KiB in integer division, so kCacheKiB (73,728) holds
  // about 1,053 of them. max keeps the cost at least 1.
  FCache.insert(AIndex, pixmap, std::max(1, kIconSize.width() * kIconSize.height() * 4 / 1024));
  // A filtered-out composite has no row to refresh.
  const int row = RowOf(AIndex);
  if (row >= 0) Q_EMIT dataChanged(index(row), index(row));
}

// FProblemCount counts composites with at least one problem, so it rises only on the first. With
// the filter on, a hidden composite now qualifies and goes in at its sorted place: FRows {2, 9}
// and index 5 give row 1 and {2, 5, 9}. Otherwise a shown row is only refreshed.
void TReviewModel::AddProblem(int AIndex, const QString &AProblem) {
  if (AIndex < 0 || AIndex >= int(FComposites.size())) return;
  TComposite &c = FComposites[size_t(AIndex)];
  const bool wasShown = RowOf(AIndex) >= 0;
  if (!c.HasProblem()) ++FProblemCount;
  c.Problems << AProblem;
  if (FOnlyProblems && !wasShown) {
    const int row = int(std::lower_bound(FRows.begin(), FRows.end(), AIndex) - FRows.begin());
    beginInsertRows(QModelIndex(), row, row);
    FRows.insert(FRows.begin() + row, AIndex);
    endInsertRows();
    return;
  }
  const int row = RowOf(AIndex);
  if (row >= 0) Q_EMIT dataChanged(index(row), index(row));
}

// Each label is painted once and then served from FPlaceholders; the empty text gives the plain
// grey tile shown while an image loads.
QPixmap TReviewModel::Placeholder(const QString &AText) const {
  auto it = FPlaceholders.constFind(AText);
  if (it != FPlaceholders.cend()) return *it;
  QPixmap pixmap(kIconSize);
  pixmap.fill(QColor(0x3A, 0x3A, 0x3A));
  if (!AText.isEmpty()) {
    QPainter p(&pixmap);
    p.setPen(QColor(0xDD, 0xDD, 0xDD));
    p.drawText(pixmap.rect(), Qt::AlignCenter | Qt::TextWordWrap, AText);
  }
  return *FPlaceholders.insert(AText, pixmap);
}
