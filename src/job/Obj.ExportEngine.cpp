#include "Obj.ExportEngine.h"

#include "Obj.DocRenderer.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "ToolClass.nFile.h"

#include <QSet>

#include <chrono>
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
};

struct TResult {
  TOutputResult Kind = TOutputResult::Made;
  TPdfPage Page;
  std::exception_ptr Error;
  QList<TnRecordingMessageSink::TEntry> Messages;
};

// A combination in walk order, waiting for its result.
struct TPending {
  int Index = 0;
  bool HasImage = false;              // false: a group without individuals
  std::optional<TOutputResult> Known; // decided without rendering
  QString FileName;
  QString PhotoType;
  QString GalleryName;
};

} // namespace

struct TExportEngine::TImpl {
  std::mutex Mutex;
  std::condition_variable TaskReady;
  std::condition_variable ResultReady;
  std::deque<TTask> Tasks;
  std::map<int, TResult> Results;
  bool Closing = false;
  std::vector<std::thread> Workers;

  void Start(int ACount) {
    for (int i = 0; i < ACount; ++i) Workers.emplace_back([this] { WorkerMain(); });
  }

  void Close() {
    {
      std::lock_guard lock(Mutex);
      Closing = true;
    }
    TaskReady.notify_all();
    for (std::thread &t : Workers) t.join();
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

bool TExportEngine::Run() {
  FStop.store(false);
  FStopped = false;
  FProgress = TExportProgress();
  FUploadList.clear();
  FPdfWritten.clear();
  TnMessageSink &sink = MessageSinkOrStdErr(MessageSink);

  TFilteredLists &lists = FJob.Lists;
  FProgress.Total = lists.Count();
  lists.FillGroupList();

  std::unique_ptr<TPdfOutput> pdf;
  if (!Options.PlatformMode && Options.MakePdf) pdf = std::make_unique<TPdfOutput>(FJob.PdfFilename());
  const std::optional<TOutputAlbumType> grouping = FJob.GetOutputAlbumType();

  TImpl impl;
  const int threads = ThreadCount();
  impl.Start(threads);
  // Enough work queued to keep every worker busy, few finished pages held.
  const int maxInFlight = 2 * threads;

  std::deque<TPending> pending;
  QSet<QString> dispatched;
  std::exception_ptr error;
  int inFlight = 0;

  auto finish = [&](TPending &APending, TOutputResult AKind) {
    switch (AKind) {
    case TOutputResult::Made: ++FProgress.Made; break;
    case TOutputResult::Existed: ++FProgress.Existing; break;
    case TOutputResult::MissingPhotos: ++FProgress.MissingPhotos; break;
    }
    // Every non-empty export file of a combination goes to the upload, also
    // one that existed before.
    if (TnFile::FileSize(APending.FileName) > 0 && !APending.GalleryName.isEmpty())
      FUploadList.push_back({APending.FileName, APending.PhotoType, APending.GalleryName});
  };

  // Takes the finished combinations at the head of the walk order.
  auto collect = [&](bool AWait) {
    while (!pending.empty()) {
      TPending &head = pending.front();
      if (head.HasImage && !head.Known) {
        std::optional<TResult> result = impl.Take(head.Index, AWait);
        if (!result) return;
        --inFlight;
        for (const auto &m : result->Messages) sink.ShowMessage(m.Kind, m.Message);
        if (result->Error) {
          if (!error) error = result->Error;
          Stop();
        } else if (!error) {
          try {
            if (pdf && result->Kind == TOutputResult::Made) pdf->AddPage(result->Page);
            finish(head, result->Kind);
          } catch (...) {
            error = std::current_exception();
            Stop();
          }
        }
      } else if (head.HasImage && !error) {
        finish(head, *head.Known);
      }
      pending.pop_front();
      if (!error) {
        ++FProgress.Done;
        if (OnProgress) OnProgress(FProgress);
      }
      AWait = false;
    }
  };

  bool walkComplete = false;
  int index = 0;
  try {
    if (lists.First()) {
      lists.First();
      for (;;) {
        TPending entry;
        entry.Index = index++;
        const TFilteredItem *tmp = lists.TmpList.CurrentItem();
        if (tmp && lists.IndivList.Count() > 0) {
          entry.HasImage = true;
          const QString templateFile = tmp->NameValues.GetValue(QStringLiteral("Filename"));
          const QString imageType = tmp->NameValues.GetValue(QStringLiteral("OutputImageType"));
          const TFilteredItem *group = lists.GroupList.CurrentItem();
          const TFilteredItem *indiv = lists.IndivList.CurrentItem();
          entry.FileName = FJob.MakeExportFilename(templateFile);
          entry.PhotoType = imageType;
          if (grouping) {
            switch (*grouping) {
            case TOutputAlbumType::Flat: entry.GalleryName = QStringLiteral("Zelbo"); break;
            case TOutputAlbumType::Template:
              entry.GalleryName = tmp->NameValues.GetValue(QStringLiteral("OutputAlbumName"));
              break;
            case TOutputAlbumType::Team:
              if (group) entry.GalleryName = group->NameValues.GetValue(QStringLiteral("album"));
              break;
            case TOutputAlbumType::Code:
              if (indiv) entry.GalleryName = indiv->NameValues.GetValue(QStringLiteral("Access Code"));
              break;
            }
          }
          // A name met before in this run counts as existing, as it would
          // when the images were made one after the other.
          if (!Options.Overwrite && (dispatched.contains(entry.FileName) || TnFile::FileExists(entry.FileName))) {
            entry.Known = TOutputResult::Existed;
          } else {
            TTask task;
            task.Index = entry.Index;
            task.Template = templateFile;
            task.EditText = FJob.EditedDocText(templateFile);
            task.Placeholders = lists.PlaceholderList;
            task.Request.FileName = entry.FileName;
            task.Request.Comment =
                TOutputImage::CommentFor(imageType, indiv ? indiv->NameValues.GetValue(QStringLiteral("Barcode")) : QString());
            task.Request.Quality = Options.Quality;
            task.Request.SkipImagesWithMissingPhotos = Options.SkipImagesWithMissingPhotos;
            task.WantPdfPage = pdf != nullptr;
            dispatched.insert(entry.FileName);
            impl.Post(std::move(task));
            ++inFlight;
          }
        }
        pending.push_back(std::move(entry));
        collect(false);
        while (inFlight >= maxInFlight) {
          collect(true);
          if (OnIdle) OnIdle();
        }
        if (StopRequested()) break;
        if (!lists.Next()) {
          walkComplete = true;
          break;
        }
      }
    } else {
      walkComplete = true;
    }
  } catch (...) {
    if (!error) error = std::current_exception();
    Stop();
  }

  while (!pending.empty()) {
    collect(true);
    if (OnIdle) OnIdle();
  }
  impl.Close();

  if (error) {
    if (pdf) pdf->Cancel();
    std::rethrow_exception(error);
  }
  FStopped = !walkComplete;
  if (pdf && pdf->Finish()) FPdfWritten = pdf->Filename();
  return !FStopped;
}
