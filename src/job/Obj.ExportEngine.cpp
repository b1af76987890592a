#include "Obj.ExportEngine.h"

#include "Obj.DocControls.h"
#include "Obj.DocRenderer.h"
#include "Obj.DocViewer.h"
#include "Obj.ExportPlan.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct TTask {
  int Index = 0;
  QString Template;
  QString EditText; // null: the template's own state
  TnStringList Placeholders;
  TOutputImage::TRequest Request;
  bool WantPdfPage = false;
  bool PageFromFile = false; // only the PDF page of the existing file
};

struct TResult {
  TOutputResult Kind = TOutputResult::Made;
  QStringList TextsCut; // layers whose text does not show whole
  TPdfPage Page;
  std::exception_ptr Error;
  QList<TnRecordingMessageSink::TEntry> Messages;
};

} // namespace

// A combination in walk order, waiting for its result.
struct TExportEngine::TPending {
  int Index = 0;
  bool HasImage = false;              // false: a group without individuals
  std::optional<TOutputResult> Known; // decided without rendering
  bool PageFromFile = false;          // Known: an existing file whose page the PDF takes
  QString FileName;
  QString PhotoType;
  QString GalleryName;
};

struct TExportEngine::TImpl {
  std::mutex Mutex;
  std::condition_variable TaskReady;
  std::condition_variable ResultReady;
  std::deque<TTask> Tasks;
  std::map<int, TResult> Results;
  bool Closing = false;
  std::vector<std::thread> Workers;

  // Whatever ends the run, no worker outlives the pool.
  ~TImpl() { Close(); }

  void Start(int ACount) {
    for (int i = 0; i < ACount; ++i) Workers.emplace_back([this] { WorkerMain(); });
  }

  // The workers finish the image in hand; tasks not yet begun are dropped.
  void Close() noexcept {
    {
      std::lock_guard lock(Mutex);
      Closing = true;
      Tasks.clear();
    }
    TaskReady.notify_all();
    for (std::thread &t : Workers)
      if (t.joinable()) t.join();
    Workers.clear();
  }

  void Post(TTask &&ATask) {
    {
      std::lock_guard lock(Mutex);
      Tasks.push_back(std::move(ATask));
    }
    TaskReady.notify_one();
  }

  // The result of AIndex once it is there; waits in short steps so the caller
  // can keep its own events going.
  std::optional<TResult> Take(int AIndex, bool AWait) {
    std::unique_lock lock(Mutex);
    if (AWait) ResultReady.wait_for(lock, std::chrono::milliseconds(50), [&] { return Results.count(AIndex) > 0; });
    auto it = Results.find(AIndex);
    if (it == Results.end()) return std::nullopt;
    TResult r = std::move(it->second);
    Results.erase(it);
    return r;
  }

  // An image kept from before goes into the PDF as its file is.
  void DeliverPageOfFile(int AIndex, const QString &AFilename) {
    TResult result;
    result.Kind = TOutputResult::Existed;
    try {
      if (std::optional<TPdfPage> page = TPdfPage::FromFile(AFilename)) result.Page = std::move(*page);
    } catch (...) {
      result.Error = std::current_exception();
    }
    {
      std::lock_guard lock(Mutex);
      Results.emplace(AIndex, std::move(result));
    }
    ResultReady.notify_all();
  }

  void WorkerMain() {
    TnRecordingMessageSink sink;
    TDocRenderer renderer(&sink);
    // Painted over for every image: only the encoded page goes on to the PDF.
    QImage bitmap;
    for (;;) {
      TTask task;
      {
        std::unique_lock lock(Mutex);
        TaskReady.wait(lock, [&] { return Closing || !Tasks.empty(); });
        if (Tasks.empty()) return;
        task = std::move(Tasks.front());
        Tasks.pop_front();
      }
      if (task.PageFromFile) {
        DeliverPageOfFile(task.Index, task.Request.FileName);
        continue;
      }
      TResult result;
      try {
        if (renderer.TemplateFilename() != task.Template)
          renderer.LoadTemplate(task.Template);
        else
          renderer.ResetToTemplate();
        // Always from the template's own state, so an image never depends on
        // which images this worker made before.
        if (!task.EditText.isNull()) renderer.Doc().UpdateDocItemsFromCommaText(task.EditText);
        result.Kind = TOutputImage::Render(renderer, task.Placeholders, task.Request, bitmap,
                                           task.WantPdfPage ? &result.Page : nullptr);
        if (result.Kind == TOutputResult::Made) result.TextsCut = renderer.Viewer().TextsCut();
      } catch (...) {
        result.Error = std::current_exception();
      }
      result.Messages = sink.Entries();
      sink.Clear();
      {
        std::lock_guard lock(Mutex);
        Results.emplace(task.Index, std::move(result));
      }
      ResultReady.notify_all();
    }
  }
};

TExportEngine::TExportEngine(TMatJob &AJob) : FJob(AJob) {}

TExportEngine::~TExportEngine() = default;

int TExportEngine::ThreadCount() const {
  if (Options.Threads > 0) return Options.Threads;
  return std::max(1, int(std::thread::hardware_concurrency()));
}

QString TExportEngine::ResultText() const {
  QString text = FStopped ? QStringLiteral("Preparing incomplete, stopped at image %1.").arg(FProgress.Done)
                          : QStringLiteral("Preparing of %1 images finished.").arg(FProgress.Done);
  if (FProgress.Existing > 0) text += QStringLiteral("%1 existing images skipped").arg(FProgress.Existing);
  return text;
}

// What one run keeps between its steps.
struct TExportEngine::TRun {
  explicit TRun(TnMessageSink &ASink) : Sink(ASink) {}
  TnMessageSink &Sink;
  std::unique_ptr<TPdfOutput> Pdf;
  std::optional<TOutputAlbumType> Grouping;
  TImpl Pool;
  // Enough work queued to keep every worker busy, few finished pages held.
  int MaxInFlight = 2;
  int InFlight = 0;
  std::deque<TPending> Pending;
  QSet<QString> Dispatched;
  // Names being made now, with how many times.
  QHash<QString, int> NamesInFlight;
  std::exception_ptr Error;
};

void TExportEngine::BeginRun() {
  FStop.store(false);
  FStopped = false;
  FProgress = TExportProgress();
  FUploadList.clear();
  FTextsCut.clear();
  FPdfWritten.clear();
  FProgress.Total = Options.Selection ? int(std::count(Options.Selection->begin(), Options.Selection->end(), true))
                                      : FJob.Lists.Count();
  FJob.Lists.FillGroupList();
}

bool TExportEngine::Run() {
  BeginRun();
  TRun run(MessageSinkOrStdErr(MessageSink));
  if (!Options.PlatformMode && Options.MakePdf)
    run.Pdf = std::make_unique<TPdfOutput>(Options.PdfFilename.isEmpty() ? FJob.PdfFilename() : Options.PdfFilename);
  run.Grouping = FJob.GetOutputAlbumType();
  // Every template is read before any image is made, so a damaged one ends
  // the run before it has made blank images (or handed them to the upload).
  const qint64 workerBytes = CheckTemplates();
  int threads = ThreadCount();
  if (workerBytes > 0) threads = int(std::clamp<qint64>(Options.MemoryBudget / workerBytes, 1, threads));
  FWorkers = threads;
  run.MaxInFlight = 2 * threads;

  bool walkComplete = false;
  try {
    run.Pool.Start(threads);
    walkComplete = Walk(run);
  } catch (...) {
    NoteError(run);
  }
  Drain(run);
  run.Pool.Close();
  return Finish(run, walkComplete);
}

qint64 TExportEngine::CheckTemplates() {
  TnRecordingMessageSink quiet;
  TDocRenderer probe(&quiet);
  QSet<QString> seen;
  qint64 most = 0;
  const bool pdfPages = !Options.PlatformMode && Options.MakePdf;
  const TFilteredList &templates = FJob.Lists.TmpList;
  for (int i = 0; i < templates.Count(); ++i) {
    const QString file = templates[i].NameValues.GetValue(QStringLiteral("Filename"));
    if (seen.contains(file)) continue;
    seen.insert(file);
    probe.LoadTemplate(file);
    const qint64 bytes = WorkerBytes(probe.Doc(), pdfPages);
    if (bytes > Options.MemoryBudget) {
      const PDocNode page = probe.Doc().Page();
      throw EInOutError(QStringLiteral("Cannot export the template \"%1\": an image of its page (%2 × %3 pixels) with "
                                       "its pictures needs about %4 MB, more than the export's memory budget of %5 MB.")
                            .arg(file)
                            .arg(page ? double(page->Data()->SizeX) : 0.0, 0, 'f', 0)
                            .arg(page ? double(page->Data()->SizeY) : 0.0, 0, 'f', 0)
                            .arg(bytes >> 20)
                            .arg(Options.MemoryBudget >> 20));
    }
    most = std::max(most, bytes);
  }
  return most;
}

qint64 TExportEngine::WorkerBytes(const TDocTree &ADoc, bool APdfPages) {
  const PDocNode pageNode = ADoc.Page();
  if (!pageNode) return 0;
  const TDocItem *page = pageNode->Data();
  // The bitmap is the page's size, made smaller as the viewer makes it.
  double w = std::max(0.0, double(page->SizeX)), h = std::max(0.0, double(page->SizeY));
  if (!std::isfinite(w) || !std::isfinite(h)) return 0;
  if (w > TDocViewer::kMaxBitmapSize || h > TDocViewer::kMaxBitmapSize) {
    const double f = TDocViewer::kMaxBitmapSize / std::max(w, h);
    w *= f;
    h *= f;
  }
  const double pagePixels = std::round(w) * std::round(h);
  // The bitmap, the 32-bit copy and the file bytes its encoding makes.
  double bytes = pagePixels * (4 + 4 + 1);
  // Encoded pages waiting for the PDF, two per worker (photos at quality 95
  // and deflated pages stay well within two bytes a pixel), and the YCbCr
  // planes both JPEGs of a page are made from.
  if (APdfPages) bytes += 2 * pagePixels * 2 + pagePixels * 1.5;
  for (auto *node = ADoc.DITree().First(); node; node = node->Next()) {
    const TDocItem &item = *node->Data();
    if (item.Kind != TDocItemKind::Image) continue;
    const qint64 bound = TnCustomImage::DecodePixelBound(TDocImage::ShownOnPage(item, page), 1);
    // A picture without a bound decodes up to the reader's own limit.
    bytes += bound > 0 ? 4.0 * double(bound) : double(TnCustomImage::kMaxDecodeBytes);
  }
  return qint64(std::min(bytes, 1e18));
}

bool TExportEngine::Selected(int AIndex) const {
  return !Options.Selection || (AIndex < int(Options.Selection->size()) && (*Options.Selection)[size_t(AIndex)]);
}

bool TExportEngine::Walk(TRun &ARun) {
  TFilteredLists &lists = FJob.Lists;
  if (!lists.First()) return true;
  lists.First();
  for (int index = 0;; ++index) {
    if (!Selected(index)) {
      if (!lists.Next()) return true;
      continue;
    }
    TPending entry = Prepare(ARun, index);
    if (entry.HasImage && (!entry.Known || entry.PageFromFile)) Dispatch(ARun, entry);
    ARun.Pending.push_back(std::move(entry));
    Collect(ARun, false);
    while (ARun.InFlight >= ARun.MaxInFlight) {
      Collect(ARun, true);
      Q_EMIT Waiting();
    }
    if (StopRequested()) return false;
    if (!lists.Next()) return true;
  }
}

TExportEngine::TPending TExportEngine::Prepare(TRun &ARun, int AIndex) {
  TFilteredLists &lists = FJob.Lists;
  TPending entry;
  entry.Index = AIndex;
  const TFilteredItem *tmp = lists.TmpList.CurrentItem();
  if (!tmp || lists.IndivList.Count() == 0) return entry;
  entry.HasImage = true;
  entry.FileName = FJob.MakeExportFilename(tmp->NameValues.GetValue(QStringLiteral("Filename")));
  entry.PhotoType = tmp->NameValues.GetValue(QStringLiteral("OutputImageType"));
  entry.GalleryName = TExportPlan::GalleryName(lists, ARun.Grouping);
  // A name met before in this run counts as existing, as it would when the
  // images were made one after the other.
  if (!Options.Overwrite && (ARun.Dispatched.contains(entry.FileName) || TnFile::FileExists(entry.FileName))) {
    entry.Known = TOutputResult::Existed;
    // The PDF holds every image of the job, also those made before.
    entry.PageFromFile = ARun.Pdf && !ARun.Dispatched.contains(entry.FileName);
  }
  return entry;
}

void TExportEngine::Dispatch(TRun &ARun, const TPending &AEntry) {
  TFilteredLists &lists = FJob.Lists;
  const TFilteredItem *tmp = lists.TmpList.CurrentItem();
  const TFilteredItem *indiv = lists.IndivList.CurrentItem();
  const QString templateFile = tmp->NameValues.GetValue(QStringLiteral("Filename"));
  TTask task;
  task.Index = AEntry.Index;
  task.Template = templateFile;
  task.EditText = FJob.EditedDocText(templateFile);
  task.Placeholders = lists.PlaceholderList;
  task.Request.FileName = AEntry.FileName;
  task.Request.Comment = TOutputImage::CommentFor(
      AEntry.PhotoType, indiv ? indiv->NameValues.GetValue(QStringLiteral("Barcode")) : QString());
  task.Request.Quality = Options.Quality;
  task.Request.SkipImagesWithMissingPhotos = Options.SkipImagesWithMissingPhotos;
  task.WantPdfPage = ARun.Pdf != nullptr;
  task.PageFromFile = AEntry.PageFromFile;
  // Two combinations of one name (overwriting): the later in walk order
  // must write last, as it would one after the other.
  while (ARun.NamesInFlight.contains(AEntry.FileName)) {
    Collect(ARun, true);
    Q_EMIT Waiting();
  }
  ++ARun.NamesInFlight[AEntry.FileName];
  ARun.Dispatched.insert(AEntry.FileName);
  ARun.Pool.Post(std::move(task));
  ++ARun.InFlight;
}

void TExportEngine::Count(const TPending &AEntry, TOutputResult AKind) {
  switch (AKind) {
  case TOutputResult::Made:
    ++FProgress.Made;
    FProgress.LastMade = AEntry.FileName;
    break;
  case TOutputResult::Existed: ++FProgress.Existing; break;
  case TOutputResult::MissingPhotos: ++FProgress.MissingPhotos; break;
  }
  // Every non-empty export file of a combination goes to the upload, also
  // one that existed before.
  if (TnFile::FileSize(AEntry.FileName) > 0 && !AEntry.GalleryName.isEmpty())
    FUploadList.push_back({AEntry.FileName, AEntry.PhotoType, AEntry.GalleryName});
}

void TExportEngine::Collect(TRun &ARun, bool AWait) {
  while (!ARun.Pending.empty()) {
    TPending &head = ARun.Pending.front();
    if (head.HasImage && (!head.Known || head.PageFromFile)) {
      std::optional<TResult> result = ARun.Pool.Take(head.Index, AWait);
      if (!result) return;
      --ARun.InFlight;
      if (--ARun.NamesInFlight[head.FileName] <= 0) ARun.NamesInFlight.remove(head.FileName);
      for (const auto &m : result->Messages) ARun.Sink.ShowMessage(m.Kind, m.Message);
      if (result->Error) {
        if (!ARun.Error) ARun.Error = result->Error;
        Stop();
      } else if (!ARun.Error) {
        try {
          if (ARun.Pdf && (result->Kind == TOutputResult::Made || head.PageFromFile) && !result->Page.IsEmpty()) {
            ARun.Pdf->AddPage(result->Page);
            ++FProgress.PdfPages;
          }
          Count(head, result->Kind);
          if (!result->TextsCut.isEmpty()) FTextsCut.push_back({head.FileName, result->TextsCut});
        } catch (...) {
          NoteError(ARun);
        }
      }
    } else if (head.HasImage && !ARun.Error) {
      Count(head, *head.Known);
    }
    ARun.Pending.pop_front();
    if (!ARun.Error) {
      ++FProgress.Done;
      Q_EMIT ProgressChanged(FProgress);
    }
    AWait = false;
  }
}

void TExportEngine::Drain(TRun &ARun) {
  while (!ARun.Pending.empty()) {
    try {
      Collect(ARun, true);
      Q_EMIT Waiting();
    } catch (...) {
      NoteError(ARun);
      // Nothing more is handed out; what the workers hold still comes in.
    }
  }
}

void TExportEngine::NoteError(TRun &ARun) {
  if (!ARun.Error) ARun.Error = std::current_exception();
  Stop();
}

bool TExportEngine::Finish(TRun &ARun, bool AWalkComplete) {
  if (ARun.Error) {
    if (ARun.Pdf) ARun.Pdf->Cancel();
    std::rethrow_exception(ARun.Error);
  }
  FStopped = !AWalkComplete;
  if (ARun.Pdf && ARun.Pdf->Finish()) FPdfWritten = ARun.Pdf->Filename();
  if (!FTextsCut.empty()) ARun.Sink.ShowMessage(TMsgKind::Warning, TextsCutText());
  return !FStopped;
}

QString TExportEngine::TextsCutText() const {
  // One line per image, so a long run still gives a message one can read.
  constexpr size_t kMaxLines = 40;
  QString text = QStringLiteral("Text does not fit and is cut off in %1 images:").arg(FTextsCut.size());
  for (size_t i = 0; i < std::min(FTextsCut.size(), kMaxLines); ++i)
    text +=
        QStringLiteral("\n%1: %2").arg(QFileInfo(FTextsCut[i].FileName).fileName(), FTextsCut[i].Layers.join(u", "));
  if (FTextsCut.size() > kMaxLines) text += QStringLiteral("\nand %1 more.").arg(FTextsCut.size() - kMaxLines);
  return text;
}
