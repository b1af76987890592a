#pragma once
// Makes every output image of a job: walks all combinations of the job's
// filtered lists on the calling thread and renders them on worker threads,
// each with its own document and viewer. Results are taken in walk order, so
// files, names, comments, the PDF's pages and the upload list are the same
// whatever the number of workers.

#include "Obj.OutputImage.h"
#include "ToolObj.nMessageSink.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class TDocTree;
class TMatJob;

struct TExportOptions {
  // Platform mode collects the images for the upload and writes no PDF.
  bool PlatformMode = false;
  bool Overwrite = false;
  bool SkipImagesWithMissingPhotos = true;
  // Local mode only.
  bool MakePdf = true;
  int Quality = 80;
  // 0: one per core.
  int Threads = 0;
  // Bytes the images of a run may hold at once (pages, their pictures and
  // their encoding): large pages get fewer workers, and a page that one
  // worker cannot make within it ends the run.
  qint64 MemoryBudget = kDefaultMemoryBudget;
  // With the program's own memory, about 2 GiB.
  static constexpr qint64 kDefaultMemoryBudget = 1792LL << 20;
  // The combinations (by walk index) this run makes; every one when unset.
  std::optional<std::vector<bool>> Selection;
  // The PDF written instead of the job's own (a part of the job).
  QString PdfFilename;
};

// A made image in which text does not show whole: the layers by caption.
struct TTextCut {
  QString FileName;
  QStringList Layers;
};

// A made image for the upload, in walk order.
struct TExportedImage {
  QString FileName;
  QString PhotoType;   // the template's "OutputImageType"
  QString GalleryName; // by the job's album grouping
};

struct TExportProgress {
  int Done = 0;  // combinations taken so far
  int Total = 0; // all combinations
  int Made = 0;
  int Existing = 0;
  int MissingPhotos = 0;
  int PdfPages = 0;
  // The file of the image made last, empty before the first.
  QString LastMade;
};

// Listeners connect to the signals with a context object of their own (the
// screen's widget, a scope of the command line), so nothing is reset by hand
// when a run or a screen ends.
class TExportEngine : public QObject {
  Q_OBJECT

public:
  explicit TExportEngine(TMatJob &AJob);
  ~TExportEngine();
  TExportEngine(const TExportEngine &) = delete;
  TExportEngine &operator=(const TExportEngine &) = delete;

  TExportOptions Options;
  // Messages of the documents (template load problems); standard error when none.
  TnMessageSink *MessageSink = nullptr;

  // Ends the run after the images being made; from any thread or a signal handler.
  void Stop() noexcept { FStop.store(true, std::memory_order_relaxed); }
  bool StopRequested() const noexcept { return FStop.load(std::memory_order_relaxed); }

  // The prepare loop (a stop asked for before it starts is forgotten). True
  // when it was not stopped. Errors of naming,
  // rendering or saving end the run after the images being made and raise;
  // the PDF is then not written.
  bool Run();

  const TExportProgress &Progress() const { return FProgress; }
  const std::vector<TExportedImage> &UploadList() const { return FUploadList; }
  // The images of the last run whose text does not show whole, in walk
  // order; a run that made any ends with one warning listing them.
  const std::vector<TTextCut> &TextsCut() const { return FTextsCut; }
  // Local mode: the PDF written, empty when none was (no image made).
  const QString &PdfWritten() const { return FPdfWritten; }
  // "Preparing of %d images finished." or "Preparing incomplete, stopped at
  // image %d.", with "%d existing images skipped" appended when any were.
  QString ResultText() const;
  int ThreadCount() const;
  // The workers of the last run: ThreadCount, or fewer for large pages.
  int WorkerCount() const { return FWorkers; }
  // The most bytes one worker holds for pages of ADoc: the page, the copy
  // its encoding makes, its pictures decoded within their bound and, with
  // APdfPages, the finished pages waiting for the PDF.
  static qint64 WorkerBytes(const TDocTree &ADoc, bool APdfPages);

Q_SIGNALS:
  // On the calling thread after each combination taken.
  void ProgressChanged(const TExportProgress &AProgress);
  // On the calling thread while it waits for the workers (the desktop program
  // processes its events here).
  void Waiting();

private:
  struct TImpl;
  struct TRun;
  struct TPending;

  void BeginRun();
  // Raises the error of the first template that cannot be read, or that
  // one worker cannot make within the memory budget; returns the most bytes
  // a worker needs for any of them.
  qint64 CheckTemplates();
  bool Selected(int AIndex) const;
  // Walks the combinations, handing each to the workers; true when the walk
  // reached its end.
  bool Walk(TRun &ARun);
  // The combination the lists stand on: its name and album, and whether it
  // must be made.
  TPending Prepare(TRun &ARun, int AIndex);
  void Dispatch(TRun &ARun, const TPending &AEntry);
  // Takes the finished combinations at the head of the walk order; with
  // AWait, waits a little for the first.
  void Collect(TRun &ARun, bool AWait);
  void Count(const TPending &AEntry, TOutputResult AKind);
  // Waits for everything handed out.
  void Drain(TRun &ARun);
  // In a handler: the first error ends the run.
  void NoteError(TRun &ARun);
  // Writes the PDF, or raises the run's error.
  bool Finish(TRun &ARun, bool AWalkComplete);
  QString TextsCutText() const;

  TMatJob &FJob;
  std::atomic<bool> FStop{false};
  bool FStopped = false;
  TExportProgress FProgress;
  std::vector<TExportedImage> FUploadList;
  std::vector<TTextCut> FTextsCut;
  QString FPdfWritten;
  int FWorkers = 0;
};
