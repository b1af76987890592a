/*
 * Produces a job's contact sheet as a PDF. Write gathers the entries, or takes them from the
 * caller, and hands them to TThumbPool. Worker threads in the pool decode each exported file, or
 * paint the template when there is none, and keep at most a fixed window ahead of the caller. Take
 * returns the small images strictly in entry order on the calling thread, and their problems are
 * merged into the entries. Only once every image is in does TSheetWriter write the title with the
 * problem count and lay out album-grouped cells. TSheetFile makes the PDF appear under its name
 * only after it is complete and synced.
 */
#include "Obj.ContactSheet.h"

#include "Obj.DocRenderer.h"
#include "Obj.MatJob.h"
#include "Obj.nControl.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <podofo/podofo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

// --- small images ---

namespace TnThumbnail {

// The header size is read before any pixels. An unreadable or empty size skips decoding, and the
// image stays null. For example, a 3000x2000 file in a 300x375 box fits to 300x200. A file already
// smaller than the box is read at its own size, since only width reductions set a scaled size.
QImage Decode(const QString &AFileName, QSize ABox, QString *AError) {
  QImageReader reader(AFileName);
  const QSize size = reader.size();
  QImage image;
  if (size.isValid() && !size.isEmpty()) {
    const QSize fit = size.scaled(ABox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // The JPEG reader then decodes at 1/2, 1/4 or 1/8 of the size and only
    // scales the rest of the way.
    if (fit.width() < size.width()) reader.setScaledSize(fit);
    image = reader.read();
  }
  // Some readers fail without an error text, so a generic reason is put in its place.
  if (image.isNull() && AError)
    *AError = reader.errorString().isEmpty() ? QStringLiteral("unknown image format") : reader.errorString();
  return image;
}

namespace {

// The template is loaded again only when it changes; otherwise it is reset. Either way, the edits
// of the previous combination on this renderer do not carry over.
void Prepare(TDocRenderer &ARenderer, const TCompositeRender &AInput) {
  if (ARenderer.TemplateFilename() != AInput.Template)
    ARenderer.LoadTemplate(AInput.Template);
  else
    ARenderer.ResetToTemplate();
  if (!AInput.EditText.isNull()) ARenderer.Doc().UpdateDocItemsFromCommaText(AInput.EditText);
}

} // namespace

// Returns the count from Repaint even when no image comes out. AImage is cleared first, so a
// missing or zero-sized page leaves it null.
int Render(TDocRenderer &ARenderer, const TCompositeRender &AInput, QSize ABox, QImage &AImage) {
  Prepare(ARenderer, AInput);
  const int missing = ARenderer.Repaint(AInput.Placeholders);
  AImage = QImage();
  const TnControl *page = ARenderer.Viewer().Page();
  if (!page || !(page->Width() > 0) || !(page->Height() > 0)) return missing;
  // For example, a 600x800 page in a 313x391 box gives 293x391, the smaller of the two ratios
  // (0.489) deciding.
  const QSize fit = QSizeF(page->Width(), page->Height()).scaled(QSizeF(ABox), Qt::KeepAspectRatio).toSize();
  if (fit.isEmpty()) return missing;
  AImage = QImage(fit, QImage::Format_RGB32);
  AImage.fill(Qt::white);
  QPainter p(&AImage);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  // The painter maps page units onto pixels, so the page paints in its own coordinates at the
  // small size.
  p.scale(fit.width() / double(page->Width()), fit.height() / double(page->Height()));
  const_cast<TnControl *>(page)->PaintTo(p, 1);
  return missing;
}

// Every image item loses its file and streams in the renderer's document, so the repaint decodes
// no photo. The next Prepare restores the template, because it reloads or resets it.
QStringList TextsCut(TDocRenderer &ARenderer, const TCompositeRender &AInput) {
  Prepare(ARenderer, AInput);
  for (PDocNode node = ARenderer.Doc().DITree().First(); node; node = node->Next()) {
    TDocItem &item = *node->Data();
    if (item.Kind != TDocItemKind::Image) continue;
    item.Filename.clear();
    item.ImageStream.clear();
    item.ImageStreamFilename.clear();
  }
  ARenderer.Repaint(AInput.Placeholders);
  return ARenderer.Viewer().TextsCut();
}

} // namespace TnThumbnail

namespace {

// What a worker made of one combination.
struct TThumb {
  QByteArray Jpeg; // empty: no image
  QSize Size;
  QStringList Problems; // found while making it
  // True when the image was painted from the template, not decoded from an export; the sheet then
  // notes it as not exported yet.
  bool Rendered = false;
};

// JPEG keeps no alpha, so transparency is flattened onto white first. Grayscale images stay
// grayscale, and everything else is converted to RGB32 before writing at quality 85.
QByteArray EncodeJpeg(const QImage &AImage) {
  QImage opaque = AImage;
  if (opaque.hasAlphaChannel()) {
    // A PNG export with transparency shows as it would on white paper.
    opaque = QImage(AImage.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, AImage);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(85);
  if (!writer.write(opaque.format() == QImage::Format_Grayscale8 ? opaque
                                                                 : opaque.convertToFormat(QImage::Format_RGB32)))
    throw EInOutError(QStringLiteral("Cannot encode a small image: %1").arg(writer.errorString()));
  return bytes;
}

// Makes the small images on worker threads, a bounded window ahead of the
// one that takes them in walk order.
class TThumbPool {
public:
  // The window is four entries per thread; with 4 threads, workers may start entries up to 16 past
  // the last one taken. The workers start here, after every other member has been constructed.
  TThumbPool(const std::vector<TComposite> &AEntries, QSize ABox, int AThreads, TnMessageSink &ASink)
      : FEntries(AEntries), FBox(ABox), FWindow(4 * AThreads), FSink(ASink) {
    for (int i = 0; i < AThreads; ++i) FWorkers.emplace_back([this] { Main(); });
  }
  // Workers that are waiting return at once. A worker in the middle of an entry finishes it,
  // stores it and then returns, and the destructor waits for all of them.
  ~TThumbPool() {
    {
      std::lock_guard lock(FMutex);
      FClosing = true;
    }
    FChanged.notify_all();
    for (std::thread &t : FWorkers) t.join();
  }
  TThumbPool(const TThumbPool &) = delete;
  TThumbPool &operator=(const TThumbPool &) = delete;

  // Indices must be taken in order 0, 1, 2 and so on: workers claim entries in that order, and
  // FTaken moves the window forward. The wait is cut into 50 ms slices so AIdle can run between
  // them without the lock. Messages the workers recorded are passed to FSink here, so the sink is
  // used only from the calling thread.
  TThumb Take(int AIndex, const std::function<void()> &AIdle) {
    std::unique_lock lock(FMutex);
    while (!FDone.count(AIndex)) {
      FChanged.wait_for(lock, std::chrono::milliseconds(50));
      if (AIdle && !FDone.count(AIndex)) {
        lock.unlock();
        AIdle();
        lock.lock();
      }
    }
    TThumb thumb = std::move(FDone[AIndex]);
    FDone.erase(AIndex);
    FTaken = AIndex + 1;
    for (const auto &m : FMessages) FSink.ShowMessage(m.Kind, m.Message);
    FMessages.clear();
    lock.unlock();
    // Wakes workers that were held back by the window.
    FChanged.notify_all();
    return thumb;
  }

private:
  // Made when a combination needs them; the text one never decodes a photo.
  struct TRenderers {
    std::unique_ptr<TDocRenderer> Paint;
    std::unique_ptr<TDocRenderer> Text;
  };

  // Each worker owns its sink and renderers, so no renderer is shared between threads. Indices are
  // claimed one at a time under the lock. Once they run out, the worker waits until the pool
  // closes.
  void Main() {
    TnRecordingMessageSink sink;
    TRenderers renderers;
    for (;;) {
      int index;
      {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FClosing || (FNext < int(FEntries.size()) && FNext < FTaken + FWindow); });
        if (FClosing) return;
        index = FNext++;
      }
      TThumb thumb = Make(FEntries[size_t(index)], renderers, sink);
      {
        std::lock_guard lock(FMutex);
        FDone.emplace(index, std::move(thumb));
        // The worker's messages are copied under the lock and its sink is cleared for the next
        // entry.
        FMessages.append(sink.Entries());
      }
      sink.Clear();
      FChanged.notify_all();
    }
  }

  // An exported file is decoded. If that fails, or there is no export, the combination is painted
  // when render input exists. When the file decodes and render input exists, only the text is laid
  // out again to check for cut items. A failed decode stays listed as a problem even when painting
  // then succeeds. Without an export and without render input, the result has no image and no
  // problems.
  TThumb Make(const TComposite &AEntry, TRenderers &ARenderers, TnMessageSink &ASink) const {
    TThumb thumb;
    QImage image;
    QStringList cut;
    try {
      if (AEntry.State == TCompositeState::Exported) {
        QString error;
        image = TnThumbnail::Decode(AEntry.FileName, FBox, &error);
        if (image.isNull())
          thumb.Problems << TnCompositeList::FailedText(
              QStringLiteral("the exported image cannot be read (%1)").arg(error));
      }
      if (image.isNull() && AEntry.Render) {
        if (!ARenderers.Paint) ARenderers.Paint = std::make_unique<TDocRenderer>(&ASink);
        const int missing = TnThumbnail::Render(*ARenderers.Paint, *AEntry.Render, FBox, image);
        cut = ARenderers.Paint->Viewer().TextsCut();
        thumb.Rendered = true;
        // The substring matches both "Photo missing" and "Skipped: photo missing", so a photo
        // Describe already reported is not reported twice.
        const bool known = std::any_of(AEntry.Problems.begin(), AEntry.Problems.end(), [](const QString &AText) {
          return AText.contains(QLatin1String("hoto missing"));
        });
        // With an empty list the text is plain "Photo missing", since the painter gives only a
        // count.
        if (missing > 0 && !known) thumb.Problems << TnCompositeList::PhotoMissingText({});
      } else if (AEntry.State == TCompositeState::Exported && AEntry.Render) {
        // The file shows what the export painted: the text of the same
        // combination laid out again tells whether it was cut.
        if (!ARenderers.Text) ARenderers.Text = std::make_unique<TDocRenderer>(&ASink);
        cut = TnThumbnail::TextsCut(*ARenderers.Text, *AEntry.Render);
      }
      if (!cut.isEmpty()) thumb.Problems << TnCompositeList::TextCutText(cut);
      if (!image.isNull()) {
        thumb.Jpeg = EncodeJpeg(image);
        thumb.Size = image.size();
      }
    } catch (const EZelboError &e) {
      thumb.Problems << TnCompositeList::FailedText(e.Message());
    } catch (const std::exception &e) {
      thumb.Problems << TnCompositeList::FailedText(QString::fromLocal8Bit(e.what()));
    }
    return thumb;
  }

  const std::vector<TComposite> &FEntries;
  const QSize FBox;
  const int FWindow;
  TnMessageSink &FSink;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<int, TThumb> FDone;
  QList<TnRecordingMessageSink::TEntry> FMessages;
  int FNext = 0;
  int FTaken = 0;
  bool FClosing = false;
  std::vector<std::thread> FWorkers;
};

// The sheet is written to a temporary file beside its final name, which it
// takes only once it is complete and on the disk (PoDoFo moves back in what
// it writes, so it gets a file of its own).
class TSheetFile {
public:
  // The temporary name is the final name plus a random suffix, in the same directory, so the later
  // rename stays on one file system. It is closed at once because PoDoFo opens the path itself.
  // Its permissions become owner read and write, and read for group and others.
  explicit TSheetFile(const QString &AFileName) : FFileName(AFileName), FTemp(AFileName + QStringLiteral(".XXXXXX")) {
    TnFile::ForceDirectoriesOfFile(AFileName);
    if (!FTemp.open())
      throw EInOutError(QStringLiteral("Cannot create \"%1\": %2").arg(AFileName, FTemp.errorString()));
    FTemp.close();
    FTemp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther);
  }
  QByteArray TempName() const { return QFile::encodeName(FTemp.fileName()); }
  // The data is synced through a read-only descriptor before the rename, so the final name never
  // points at unwritten data. Auto-removal is turned off only after a successful rename; on any
  // failure the temporary file is deleted with the object.
  void Commit() {
    const QByteArray temp = TempName();
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    const bool ok =
        fd >= 0 && ::fsync(fd) == 0 && ::rename(temp.constData(), QFile::encodeName(FFileName).constData()) == 0;
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    if (!ok) throw EInOutError(QStringLiteral("Cannot write the contact sheet \"%1\": %2").arg(FFileName, error));
    FTemp.setAutoRemove(false);
  }

private:
  QString FFileName;
  QTemporaryFile FTemp; // removed unless committed
};

PoDoFo::PdfString PdfText(const QString &AText) {
  const QByteArray utf8 = AText.toUtf8();
  return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8 *>(utf8.constData()));
}

// Pages, fonts and the place of the next cell, in PDF points from the
// bottom left.
class TSheetWriter {
public:
  // Sizes are in points, 72 per inch. On A4 (595.28 wide), CellW is (595.28 - 72 - 30) / 4 =
  // 123.32, ThumbH is 154.15, and CellH is 154.15 + 4 + 6 * 8.5 + 10 = 219.15.
  static constexpr double kMargin = 36;
  static constexpr double kGap = 10;
  static constexpr int kColumns = 4;
  static constexpr double kLine = 8.5;
  static constexpr int kTextLines = 6;
  static constexpr double kHeading = 20;

  TSheetWriter(PoDoFo::PdfStreamedDocument &ADoc, QSizeF APage) : FDoc(ADoc), FPage(APage) {
    FFont = SheetFont(false);
    FBold = SheetFont(true);
    if (!FFont || !FBold) throw EInOutError(QStringLiteral("Cannot find the fonts of the contact sheet"));
    CellW = (FPage.width() - 2 * kMargin - (kColumns - 1) * kGap) / kColumns;
    ThumbH = CellW * 1.25;
    CellH = ThumbH + 4 + kTextLines * kLine + kGap;
  }

  double CellW = 0, ThumbH = 0, CellH = 0;

  // The title always opens a new page, so it must be written before any Place.
  void Title(const QString &ATitle, const QString &ASubtitle) {
    NewPage();
    Text(FBold, 14, kMargin, FY - 14, ATitle, FPage.width() - 2 * kMargin, false);
    Text(FFont, 8, kMargin, FY - 26, ASubtitle, FPage.width() - 2 * kMargin, false);
    FY -= 36;
  }

  // A new album starts a new row. When the heading and one cell no longer fit, the album moves to
  // a new page. A row of an album that overflows the page goes onto a new page under a
  // "(continued)" heading. NextRow moves down only when a row is open, so the first row under a
  // heading or at a page top stays in place.
  void Place(const TComposite &AEntry, const TThumb &AThumb) {
    const bool newAlbum = !FHasAlbum || AEntry.Album != FAlbum;
    if (newAlbum || FColumn == kColumns) NextRow();
    if (newAlbum && FY - kHeading - CellH < kMargin) {
      NewPage();
      NextRow();
    }
    if (!newAlbum && FY - CellH < kMargin) {
      NewPage();
      NextRow();
      Heading(AEntry.Album + QStringLiteral(" (continued)"));
    }
    if (newAlbum) {
      FAlbum = AEntry.Album;
      FHasAlbum = true;
      Heading(QStringLiteral("Album: ") + (AEntry.Album.isEmpty() ? QStringLiteral("(none)") : AEntry.Album));
    }
    Cell(kMargin + FColumn * (CellW + kGap), FY, AEntry, AThumb);
    ++FColumn;
  }

  // Closes the page being painted, if any; NewPage relies on this before attaching the painter to
  // the next page.
  void Finish() {
    if (FPainter.GetPage()) FPainter.FinishPage();
  }
  int Pages() const { return FPages; }

private:
  // Names come in any script: a TrueType font, embedded with only the
  // letters used and a map back to Unicode, so the sheet's text can be
  // searched and copied. Without the font, the built-in Helvetica (Latin-1).
  PoDoFo::PdfFont *SheetFont(bool ABold) {
    using namespace PoDoFo;
    // One identity encoding covering 0 to 0xFFFF serves every font made here.
    static const PdfIdentityEncoding identity(0, 0xFFFF, false);
    // The file where the font packages put it, else whatever fontconfig
    // finds under the name.
    const QString file = QStandardPaths::locate(
        QStandardPaths::FontsLocation,
        QLatin1String(ABold ? "truetype/dejavu/DejaVuSans-Bold.ttf" : "truetype/dejavu/DejaVuSans.ttf"));
    const QByteArray path = QFile::encodeName(file);
    // A failed or null subset falls back to Helvetica. If that also yields no font, the
    // constructor raises.
    try {
      if (PdfFont *font = FDoc.CreateFontSubset("DejaVu Sans", ABold, false, false, &identity,
                                                file.isEmpty() ? nullptr : path.constData()))
        return font;
    } catch (const PdfError &) {}
    return FDoc.CreateFont("Helvetica", ABold, false, false, PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                           PdfFontCache::eFontCreationFlags_AutoSelectBase14, false);
  }

  void NewPage() {
    Finish();
    FPainter.SetPage(FDoc.CreatePage(PoDoFo::PdfRect(0, 0, FPage.width(), FPage.height())));
    ++FPages;
    // Lines start again below the top margin, with no row open.
    FY = FPage.height() - kMargin;
    FColumn = 0;
    FRowOpen = false;
  }

  void NextRow() {
    if (FRowOpen) FY -= CellH;
    FRowOpen = true;
    FColumn = 0;
  }

  void Heading(const QString &AText) {
    Text(FBold, 11, kMargin, FY - 13, AText, FPage.width() - 2 * kMargin, false);
    FY -= kHeading;
  }

  // The small image is centred in a box of CellW by ThumbH. Problems give the frame a thick red
  // line; otherwise it is thin grey. Save and Restore keep these settings out of later drawing.
  // Text starts 4 points below the box: four fixed lines, then at most two wrapped problem lines,
  // which is the six kTextLines allow for.
  void Cell(double AX, double ATop, const TComposite &AEntry, const TThumb &AThumb) {
    using namespace PoDoFo;
    const double boxY = ATop - ThumbH;
    const bool problem = AEntry.HasProblem();
    if (!AThumb.Jpeg.isEmpty()) {
      PdfImage image(&FDoc);
      image.LoadFromJpegData(reinterpret_cast<const unsigned char *>(AThumb.Jpeg.constData()), AThumb.Jpeg.size());
      const QSizeF shown = QSizeF(AThumb.Size).scaled(QSizeF(CellW, ThumbH), Qt::KeepAspectRatio);
      FPainter.DrawXObject(AX + (CellW - shown.width()) / 2, boxY + (ThumbH - shown.height()) / 2, &image,
                           shown.width(), shown.height());
    }
    FPainter.Save();
    if (problem) {
      FPainter.SetStrokingColor(0.85, 0.1, 0.1);
      FPainter.SetStrokeWidth(2.5);
    } else {
      FPainter.SetStrokingColor(0.75, 0.75, 0.75);
      FPainter.SetStrokeWidth(0.5);
    }
    FPainter.Rectangle(AX, boxY, CellW, ThumbH);
    FPainter.Stroke();
    FPainter.Restore();
    double y = boxY - 4 - kLine + 2;
    const auto line = [&](PdfFont *AFont, const QString &AText, bool ARed) {
      Text(AFont, 7, AX, y, AText, CellW, ARed);
      y -= kLine;
    };
    line(FBold, AEntry.Name, false);
    line(FFont, QStringLiteral("Code: ") + AEntry.Code, false);
    line(FFont, QStringLiteral("Album: ") + AEntry.Album, false);
    line(FFont, QStringLiteral("Template: ") + AEntry.Template, false);
    if (problem)
      for (const QString &part : Wrap(FBold, 7, AEntry.Problems.join(QStringLiteral("; ")), CellW, 2))
        line(FBold, part, true);
    else if (AThumb.Rendered)
      line(FFont, QStringLiteral("Not exported yet"), false);
  }

  // AText in at most ALines lines of AWidth, broken between words; the last
  // line takes the rest (and is shortened when drawn).
  QStringList Wrap(PoDoFo::PdfFont *AFont, float ASize, const QString &AText, double AWidth, int ALines) {
    // Lines are broken only while fewer than ALines - 1 exist and the rest is still too wide. A
    // single word wider than AWidth still takes a line of its own, because head starts with the
    // first word.
    AFont->SetFontSize(ASize);
    const PoDoFo::PdfFontMetrics *metrics = AFont->GetFontMetrics();
    QStringList lines;
    QString rest = AText;
    while (lines.size() < ALines - 1 && metrics->StringWidth(PdfText(rest)) > AWidth) {
      const QStringList words = rest.split(u' ');
      QString head = words.first();
      int used = 1;
      while (used < words.size() && metrics->StringWidth(PdfText(head + u' ' + words[used])) <= AWidth)
        head += u' ' + words[used++];
      lines << head;
      rest = words.mid(used).join(u' ');
    }
    if (!rest.isEmpty()) lines << rest;
    return lines;
  }

  // One line, shortened with "..." to AWidth.
  void Text(PoDoFo::PdfFont *AFont, float ASize, double AX, double AY, QString AText, double AWidth, bool ARed) {
    AFont->SetFontSize(ASize);
    const PoDoFo::PdfFontMetrics *metrics = AFont->GetFontMetrics();
    // Characters are chopped until the text plus "..." fits; if even "..." is too wide, only "..."
    // is drawn.
    if (metrics->StringWidth(PdfText(AText)) > AWidth) {
      while (!AText.isEmpty() && metrics->StringWidth(PdfText(AText + QStringLiteral("..."))) > AWidth) AText.chop(1);
      AText += QStringLiteral("...");
    }
    FPainter.Save();
    // SetColor sets the fill colour, which is what the glyphs use.
    if (ARed) FPainter.SetColor(0.85, 0.1, 0.1);
    FPainter.SetFont(AFont);
    FPainter.DrawText(AX, AY, PdfText(AText));
    FPainter.Restore();
  }

  PoDoFo::PdfStreamedDocument &FDoc;
  const QSizeF FPage;
  PoDoFo::PdfFont *FFont = nullptr;
  PoDoFo::PdfFont *FBold = nullptr;
  PoDoFo::PdfPainter FPainter;
  double FY = 0;
  int FColumn = 0;
  bool FRowOpen = false;
  QString FAlbum;
  bool FHasAlbum = false;
  int FPages = 0;
};

QString PdfErrorText(const PoDoFo::PdfError &AError) {
  const char *name = PoDoFo::PdfError::ErrorName(AError.GetError());
  return QString::fromUtf8(name ? name : "PDF error");
}

} // namespace

// --- the sheet ---

TContactSheet::TContactSheet(TMatJob &AJob) : FJob(AJob) { Options.Paper = LocalePaper(); }

// Empty when the job has no folder. The name part is the folder's last path part, taken after its
// trailing delimiter is removed.
QString TContactSheet::DefaultFilename(const TMatJob &AJob) {
  const QString folder = AJob.FolderJob();
  if (folder.isEmpty()) return QString();
  return TnPath::Combine(folder, QStringLiteral("Contact sheet") +
                                     TnPath::ExtractFileName(TnPath::ExcludeTrailingPathDelimiter(folder)) +
                                     QStringLiteral(".pdf"));
}

QPageSize::PageSizeId TContactSheet::LocalePaper() {
#ifdef _NL_PAPER_WIDTH
  // glibc gives the paper of LC_PAPER in millimetres: 216 wide is letter.
  const auto width = reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH));
  if (width == 216) return QPageSize::Letter;
#endif
  return QPageSize::A4;
}

// The gathered entries are kept, with the problems the images add, for Entries().
bool TContactSheet::Write(const QString &AFileName) {
  FEntries = TnCompositeList::Collect(FJob, true);
  return Write(FEntries, AFileName);
}

bool TContactSheet::Write(std::vector<TComposite> &AEntries, const QString &AFileName) {
  // Reset so that a Stop from an earlier run does not end this one.
  FStop.store(false);
  FPages = 0;
  const QSizeF page = QPageSize(Options.Paper).size(QPageSize::Point);
  TSheetFile file(AFileName);
  try {
    PoDoFo::PdfOutputDevice device(file.TempName().constData());
    PoDoFo::PdfStreamedDocument doc(&device, PoDoFo::ePdfVersion_1_4);
    doc.GetInfo()->SetCreator(PoDoFo::PdfString("Zelbo"));
    TSheetWriter writer(doc, page);
    // Pixel sizes follow from points: on A4 at 150 dpi, 123.32 / 72 * 150 rounds to 257, and
    // 154.15 / 72 * 150 rounds to 321.
    const QSize box(int(std::lround(writer.CellW / 72 * Options.Dpi)),
                    int(std::lround(writer.ThumbH / 72 * Options.Dpi)));
    // hardware_concurrency may report 0; at least one thread is always used.
    const int threads = Options.Threads > 0 ? Options.Threads : std::max(1, int(std::thread::hardware_concurrency()));
    // Every small image first (they are compressed, a few KiB each): the
    // title on the first page counts the problems they turn up.
    std::vector<TThumb> thumbs;
    thumbs.reserve(AEntries.size());
    {
      // The pool lives only for this block, so every worker is joined before layout starts or
      // before a stopped run returns.
      TThumbPool pool(AEntries, box, threads, MessageSinkOrStdErr(MessageSink));
      for (size_t i = 0; i < AEntries.size(); ++i) {
        if (FStop.load()) break;
        thumbs.push_back(pool.Take(int(i), OnIdle));
        AEntries[i].Problems << thumbs.back().Problems;
        if (OnProgress) OnProgress(int(i) + 1, int(AEntries.size()));
      }
    }
    // A stopped run returns without Commit, so the temporary file is deleted and nothing appears
    // under AFileName.
    if (FStop.load()) return false;
    const auto problems =
        std::count_if(AEntries.begin(), AEntries.end(), [](const TComposite &c) { return c.HasProblem(); });
    const QString job = TnPath::ExtractFileName(TnPath::ExcludeTrailingPathDelimiter(FJob.FolderJob()));
    writer.Title(QStringLiteral("Contact sheet: ") + job,
                 QStringLiteral("%1 images, %2 with problems, made %3")
                     .arg(AEntries.size())
                     .arg(problems)
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    for (size_t i = 0; i < AEntries.size(); ++i) {
      writer.Place(AEntries[i], thumbs[i]);
      // Each JPEG is freed once placed, so the small images do not all stay in memory during
      // layout.
      thumbs[i] = TThumb(); // written out
    }
    writer.Finish();
    FPages = writer.Pages();
    doc.Close();
  } catch (const PoDoFo::PdfError &e) {
    // Only PDF errors are turned into EInOutError here; the writer's own EInOutError passes
    // through unchanged.
    throw EInOutError(QStringLiteral("Cannot write the contact sheet \"%1\": %2").arg(AFileName, PdfErrorText(e)));
  }
  // Outside the try, so a failed sync or rename raises its own error text.
  file.Commit();
  return true;
}
