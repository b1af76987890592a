#pragma once
// The contact sheet of a job: every combination as a small image with the
// person, access code, album and template, grouped by album, on printable
// pages; combinations with a problem framed and explained in red. Images
// come from the export's own files (decoded at reduced scale) and are
// painted at their small size where there is none.

#include "Obj.CompositeList.h"
#include "ToolObj.nMessageSink.h"

#include <QImage>
#include <QPageSize>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class TDocRenderer;
class TMatJob;

namespace TnThumbnail {

// The image file decoded to fit ABox keeping its proportions, by the
// decoder's own reduced scale where it has one (JPEG); null when it cannot
// be read, with the reason in AError.
QImage Decode(const QString &AFileName, QSize ABox, QString *AError = nullptr);
// The combination painted straight at the size that fits ABox, over white.
// Returns the pictures missing. Raises what loading the template raises.
int Render(TDocRenderer &ARenderer, const TCompositeRender &AInput, QSize ABox, QImage &AImage);
// The captions of the combination's text items that do not show whole. Its
// pictures are left out, so no photo is decoded: ARenderer should serve this
// alone. Raises what loading the template raises.
QStringList TextsCut(TDocRenderer &ARenderer, const TCompositeRender &AInput);

} // namespace TnThumbnail

struct TContactSheetOptions {
  QPageSize::PageSizeId Paper = QPageSize::A4;
  int Dpi = 150;   // of the small images
  int Threads = 0; // 0: one per core
};

class TContactSheet {
public:
  explicit TContactSheet(TMatJob &AJob);

  TContactSheetOptions Options;
  // On the calling thread after each combination placed.
  std::function<void(int ADone, int ATotal)> OnProgress;
  // On the calling thread while it waits for the workers.
  std::function<void()> OnIdle;
  // Messages of the templates; standard error when none.
  TnMessageSink *MessageSink = nullptr;

  // "Contact sheet" + the job folder's name + ".pdf" in the job folder.
  static QString DefaultFilename(const TMatJob &AJob);
  // Letter where the locale's paper is letter (LC_PAPER), A4 elsewhere.
  static QPageSize::PageSizeId LocalePaper();

  // Walks the job and writes the sheet atomically. False when stopped
  // (nothing written). Raises EInOutError when it cannot be written.
  bool Write(const QString &AFileName);
  // The sheet of AEntries (in walk order, each with its render input);
  // problems found while making the images are added to them.
  bool Write(std::vector<TComposite> &AEntries, const QString &AFileName);
  void Stop() noexcept { FStop.store(true); }

  const std::vector<TComposite> &Entries() const { return FEntries; }
  int PageCount() const { return FPages; }

private:
  TMatJob &FJob;
  std::vector<TComposite> FEntries;
  std::atomic<bool> FStop{false};
  int FPages = 0;
};
