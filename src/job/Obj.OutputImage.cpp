#include "Obj.OutputImage.h"

#include "MetaXMP.h"
#include "Obj.DocRenderer.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <podofo/podofo.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// --- PDF ---

namespace {

// Rows of ABytesPerPixel-byte pixels, each after the PNG "Up" filter byte
// (the difference to the row above), deflated. Photos and flat areas both
// shrink far better than unfiltered rows.
class TRowDeflater {
public:
  TRowDeflater(int AWidth, int ABytesPerPixel)
      : FRowSize(size_t(AWidth) * size_t(ABytesPerPixel)), FRow(FRowSize + 1), FPrev(FRowSize, 0) {
    FStream.zalloc = Z_NULL;
    FStream.zfree = Z_NULL;
    FStream.opaque = Z_NULL;
    // Level 3: nearly the size of the default level in a third of the time.
    if (deflateInit(&FStream, 3) != Z_OK) throw EInOutError(QStringLiteral("Cannot start the PDF page compression"));
    FRow[0] = 2;
  }
  ~TRowDeflater() { deflateEnd(&FStream); }
  TRowDeflater(const TRowDeflater &) = delete;
  TRowDeflater &operator=(const TRowDeflater &) = delete;

  // The row's bytes, filled by the caller.
  uchar *Row() { return FRow.data() + 1; }

  void Push() {
    uchar *row = Row();
    for (size_t i = 0; i < FRowSize; ++i) {
      const uchar v = row[i];
      row[i] = uchar(v - FPrev[i]);
      FPrev[i] = v;
    }
    Feed(Z_NO_FLUSH);
  }

  QByteArray Finish() {
    Feed(Z_FINISH);
    FOut.resize(qsizetype(FStream.total_out));
    return std::move(FOut);
  }

private:
  void Feed(int AFlush) {
    FStream.next_in = AFlush == Z_FINISH ? nullptr : FRow.data();
    FStream.avail_in = AFlush == Z_FINISH ? 0 : uInt(FRow.size());
    for (;;) {
      if (FOut.size() - qsizetype(FStream.total_out) < 65536)
        FOut.resize(std::max<qsizetype>(FOut.size() * 2, 1 << 20));
      FStream.next_out = reinterpret_cast<Bytef *>(FOut.data()) + FStream.total_out;
      FStream.avail_out = uInt(FOut.size() - qsizetype(FStream.total_out));
      const int rc = deflate(&FStream, AFlush);
      if (rc == Z_STREAM_END) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw EInOutError(QStringLiteral("Cannot compress a PDF page"));
      if (AFlush != Z_FINISH && FStream.avail_in == 0) return;
    }
  }

  size_t FRowSize;
  std::vector<uchar> FRow;
  std::vector<uchar> FPrev;
  z_stream FStream{};
  QByteArray FOut;
};

// One TurboJPEG compressor, output buffer and colour planes per thread, kept
// for the next image: fresh buffers of page size cost page faults on every
// image.
class TJpegEncoder {
public:
  TJpegEncoder() : FHandle(tjInitCompress()) {}
  ~TJpegEncoder() {
    if (FBuffer) tjFree(FBuffer);
    if (FHandle) tjDestroy(FHandle);
  }
  TJpegEncoder(const TJpegEncoder &) = delete;
  TJpegEncoder &operator=(const TJpegEncoder &) = delete;

  static TJpegEncoder &ForThisThread() {
    thread_local TJpegEncoder encoder;
    return encoder;
  }

  QByteArray Encode(const QImage &AImage, int AQuality) {
    const int format = PixelFormat(AImage);
    // Pages never come in other formats; Qt's writer knows how it reads them.
    if (format < 0) return QtEncode(AImage, AQuality);
    const int sampling = format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    return Compress(AImage, AQuality, sampling, [&](unsigned char **AOut, unsigned long *ASize, int AQ) {
      return tjCompress2(FHandle, AImage.constBits(), AImage.width(), int(AImage.bytesPerLine()), AImage.height(),
                         format, AOut, ASize, sampling, AQ, kFlags);
    });
  }

  // The same pixels at two qualities (the export file and its PDF page). The
  // colours are turned into YCbCr planes once where that gives the bytes two
  // separate encodes give.
  std::pair<QByteArray, QByteArray> EncodeTwice(const QImage &AImage, int AQualityA, int AQualityB) {
    const int format = PixelFormat(AImage);
    const int w = AImage.width(), h = AImage.height();
    // A width that is not whole blocks of chroma is padded differently from
    // planes than from pixels, so the bytes would change: encoded twice.
    if (format < 0 || format == TJPF_GRAY || w % 16 != 0) return {Encode(AImage, AQualityA), Encode(AImage, AQualityB)};
    unsigned char *planes[3];
    int strides[3];
    for (int i = 0; i < 3; ++i) {
      strides[i] = tjPlaneWidth(i, w, TJSAMP_420);
      const int rows = tjPlaneHeight(i, h, TJSAMP_420);
      if (strides[i] <= 0 || rows <= 0) throw EInOutError(QStringLiteral("Cannot encode an image this large as JPEG"));
      FPlanes[i].resize(size_t(strides[i]) * size_t(rows));
      planes[i] = FPlanes[i].data();
    }
    if (tjEncodeYUVPlanes(FHandle, AImage.constBits(), w, int(AImage.bytesPerLine()), h, format, planes, strides,
                          TJSAMP_420, kFlags) != 0)
      throw EInOutError(QString::fromLocal8Bit(tjGetErrorStr2(FHandle)));
    const unsigned char *source[3] = {planes[0], planes[1], planes[2]};
    auto fromPlanes = [&](unsigned char **AOut, unsigned long *ASize, int AQ) {
      return tjCompressFromYUVPlanes(FHandle, source, w, strides, h, TJSAMP_420, AOut, ASize, AQ, kFlags);
    };
    QByteArray a = Compress(AImage, AQualityA, TJSAMP_420, fromPlanes);
    return {std::move(a), Compress(AImage, AQualityB, TJSAMP_420, fromPlanes)};
  }

private:
  // Baseline with the accurate DCT, as libjpeg's defaults give it.
  static constexpr int kFlags = TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT;

  // TurboJPEG's name for the pixels as they lie in memory (alpha is not
  // read); -1 for formats pages never come in.
  static int PixelFormat(const QImage &AImage) {
    if (AImage.isNull()) throw EInOutError(QStringLiteral("Cannot encode an empty image"));
    switch (AImage.format()) {
    case QImage::Format_Grayscale8: return TJPF_GRAY;
    case QImage::Format_RGB888: return TJPF_RGB;
    case QImage::Format_BGR888: return TJPF_BGR;
    case QImage::Format_RGBX8888: return TJPF_RGBX;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    default: return -1;
    }
  }

  // Runs one compression into the kept buffer and returns its bytes with the
  // image's resolution.
  template <typename TRun>
  QByteArray Compress(const QImage &AImage, int AQuality, int ASampling, TRun &&ARun) {
    if (!FHandle) throw EInOutError(QStringLiteral("Cannot start the JPEG encoder"));
    const unsigned long needed = tjBufSize(AImage.width(), AImage.height(), ASampling);
    if (needed == static_cast<unsigned long>(-1) || needed > static_cast<unsigned long>(INT_MAX))
      throw EInOutError(QStringLiteral("Cannot encode an image this large as JPEG"));
    if (needed > FCapacity) {
      if (FBuffer) tjFree(FBuffer);
      FCapacity = 0;
      FBuffer = tjAlloc(int(needed));
      if (!FBuffer) throw EInOutError(QStringLiteral("Out of memory for a JPEG"));
      FCapacity = needed;
    }
    unsigned char *out = FBuffer;
    unsigned long size = FCapacity;
    if (ARun(&out, &size, qBound(0, AQuality, 100)) != 0)
      throw EInOutError(QString::fromLocal8Bit(tjGetErrorStr2(FHandle)));
    QByteArray encoded(reinterpret_cast<const char *>(out), qsizetype(size));
    SetDensity(encoded, AImage);
    return encoded;
  }

  static QByteArray QtEncode(const QImage &AImage, int AQuality) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qBound(0, AQuality, 100));
    if (!writer.write(AImage)) throw EInOutError(writer.errorString());
    return encoded;
  }

  // The resolution in the JFIF header, in dots per inch, when the image has one.
  static void SetDensity(QByteArray &AJpeg, const QImage &AImage) {
    if (AImage.dotsPerMeterX() <= 0 && AImage.dotsPerMeterY() <= 0) return;
    // SOI, then APP0 "JFIF\0": version (2 bytes), unit, X and Y density (big endian).
    if (AJpeg.size() < 20 || uchar(AJpeg[2]) != 0xFF || uchar(AJpeg[3]) != 0xE0 ||
        std::memcmp(AJpeg.constData() + 6, "JFIF", 5) != 0)
      throw EInOutError(QStringLiteral("The JPEG encoder wrote no JFIF header"));
    const auto put16 = [&](int AOffset, int AValue) {
      const quint16 v = quint16(qBound(0, AValue, 65535));
      AJpeg[AOffset] = char(v >> 8);
      AJpeg[AOffset + 1] = char(v & 0xFF);
    };
    AJpeg[13] = 1;
    put16(14, qRound(AImage.dotsPerMeterX() * 0.0254));
    put16(16, qRound(AImage.dotsPerMeterY() * 0.0254));
  }

  tjhandle FHandle = nullptr;
  unsigned char *FBuffer = nullptr;
  unsigned long FCapacity = 0;
  std::vector<unsigned char> FPlanes[3];
};

QByteArray EncodeJpeg(const QImage &AImage, int AQuality) {
  return TJpegEncoder::ForThisThread().Encode(AImage, AQuality);
}

std::pair<QByteArray, QByteArray> EncodeJpegTwice(const QImage &AImage, int AQualityA, int AQualityB) {
  return TJpegEncoder::ForThisThread().EncodeTwice(AImage, AQualityA, AQualityB);
}

// The channels of the JPEG's frame; -1 when no frame header is found.
int JpegComponents(const QByteArray &AJpeg) {
  const auto byte = [&](qsizetype AAt) { return AAt < AJpeg.size() ? int(uchar(AJpeg[AAt])) : -1; };
  for (qsizetype at = 2; byte(at) == 0xFF && byte(at + 3) >= 0;) {
    const int marker = byte(at + 1);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return byte(at + 9);
    at += 2 + (byte(at + 2) << 8 | byte(at + 3));
  }
  return -1;
}

bool JpegIsGray(const QByteArray &AJpeg) { return JpegComponents(AJpeg) == 1; }

QString PdfErrorText(const PoDoFo::PdfError &AError) {
  const char *name = PoDoFo::PdfError::ErrorName(AError.GetError());
  return QString::fromUtf8(name ? name : "PDF error");
}

} // namespace

TPdfPage TPdfPage::Encode(const QImage &ABitmap, bool AJpeg) {
  TPdfPage page;
  page.Width = ABitmap.width();
  page.Height = ABitmap.height();
  if (ABitmap.isNull()) throw EInOutError(QStringLiteral("Cannot add an empty image to the PDF"));
  const QImage opaque = TOutputImage::OpaqueView(ABitmap);
  if (AJpeg && !opaque.hasAlphaChannel()) {
    page.Jpeg = true;
    page.Colour = EncodeJpeg(opaque, kJpegQuality);
    page.Gray = JpegIsGray(page.Colour);
    return page;
  }
  const bool alpha = opaque.hasAlphaChannel();
  // Straight (not premultiplied) colours: the soft mask is applied on top.
  const QImage source =
      alpha ? opaque.convertToFormat(QImage::Format_ARGB32)
            : (opaque.format() == QImage::Format_RGB32 ? opaque : opaque.convertToFormat(QImage::Format_RGB32));
  TRowDeflater colour(page.Width, 3);
  std::optional<TRowDeflater> mask;
  if (alpha) mask.emplace(page.Width, 1);
  for (int y = 0; y < page.Height; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
    uchar *c = colour.Row();
    for (int x = 0; x < page.Width; ++x) {
      c[3 * x] = uchar(qRed(line[x]));
      c[3 * x + 1] = uchar(qGreen(line[x]));
      c[3 * x + 2] = uchar(qBlue(line[x]));
    }
    colour.Push();
    if (mask) {
      uchar *a = mask->Row();
      for (int x = 0; x < page.Width; ++x) a[x] = uchar(qAlpha(line[x]));
      mask->Push();
    }
  }
  page.Colour = colour.Finish();
  if (mask) page.Alpha = mask->Finish();
  return page;
}

TPdfPage TPdfPage::FromJpeg(const QImage &ABitmap, const QByteArray &AJpegBytes) {
  TPdfPage page;
  page.Width = ABitmap.width();
  page.Height = ABitmap.height();
  page.Jpeg = true;
  page.Colour = AJpegBytes;
  page.Gray = JpegIsGray(AJpegBytes);
  return page;
}

std::optional<TPdfPage> TPdfPage::FromFile(const QString &AFilename) {
  QFile file(AFilename);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // PDF readers take JPEGs of grey or RGB pixels; CMYK and others are decoded.
  const int components = bytes.startsWith("\xFF\xD8") ? JpegComponents(bytes) : -1;
  if (size.isValid() && !size.isEmpty() && (components == 1 || components == 3)) {
    TPdfPage page;
    page.Width = size.width();
    page.Height = size.height();
    page.Jpeg = true;
    page.Gray = components == 1;
    page.Colour = std::move(bytes);
    return page;
  }
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return Encode(image, false);
}

// The document is written to a temporary file beside its final name, which
// it takes only once it is complete.
struct TPdfOutput::TDoc {
  explicit TDoc(const QString &AFilename) : File(AFilename + QStringLiteral(".XXXXXX")) {}
  ~TDoc() {
    if (SyncFd >= 0) ::close(SyncFd);
  }
  // Starts writing the pages out while the export goes on, so the flush
  // before the rename waits only for the last of them.
  void StartWriteBack() const {
    if (SyncFd >= 0) ::sync_file_range(SyncFd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  QTemporaryFile File;
  std::unique_ptr<PoDoFo::PdfOutputDevice> Device;
  std::unique_ptr<PoDoFo::PdfStreamedDocument> Document;
  int SyncFd = -1;
};

TPdfOutput::TPdfOutput(const QString &AFilename) : FFilename(AFilename) {}

TPdfOutput::~TPdfOutput() { Cancel(); }

void TPdfOutput::AddPage(const TPdfPage &APage) {
  using namespace PoDoFo;
  if (APage.IsEmpty() || APage.Width <= 0 || APage.Height <= 0)
    throw EInOutError(QStringLiteral("Cannot add an empty image to the PDF \"%1\"").arg(FFilename));
  try {
    if (!FDoc) {
      TnFile::ForceDirectoriesOfFile(FFilename);
      auto doc = std::make_unique<TDoc>(FFilename);
      if (!doc->File.open())
        throw EInOutError(QStringLiteral("Cannot create \"%1\": %2").arg(FFilename, doc->File.errorString()));
      doc->File.close();
      // As a file written directly would be, not private to its owner.
      doc->File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
      doc->Device = std::make_unique<PdfOutputDevice>(QFile::encodeName(doc->File.fileName()).constData());
      doc->SyncFd = ::open(QFile::encodeName(doc->File.fileName()).constData(), O_RDONLY | O_CLOEXEC);
      doc->Document = std::make_unique<PdfStreamedDocument>(doc->Device.get(), ePdfVersion_1_4);
      doc->Document->GetInfo()->SetCreator(PdfString("Zelbo"));
      FDoc = std::move(doc);
    }
    PdfStreamedDocument &document = *FDoc->Document;
    // A raw stream's filter and the image's keys must be set before its data:
    // the streamed document writes an object's dictionary as its data begins.
    auto flateKeys = [&](PdfImage &AImage, int AColours) {
      PdfDictionary &dict = AImage.GetObject()->GetDictionary();
      dict.AddKey(PdfName::KeyFilter, PdfName("FlateDecode"));
      PdfDictionary parms;
      parms.AddKey(PdfName("Predictor"), PdfVariant(pdf_int64(15)));
      parms.AddKey(PdfName("Colors"), PdfVariant(pdf_int64(AColours)));
      parms.AddKey(PdfName("BitsPerComponent"), PdfVariant(pdf_int64(8)));
      parms.AddKey(PdfName("Columns"), PdfVariant(pdf_int64(APage.Width)));
      dict.AddKey(PdfName("DecodeParms"), parms);
    };
    // The encoded bytes go in as they are.
    auto writeData = [&](PdfImage &AImage, const QByteArray &ABytes) {
      PdfDictionary &dict = AImage.GetObject()->GetDictionary();
      dict.AddKey(PdfName("Width"), PdfVariant(pdf_int64(APage.Width)));
      dict.AddKey(PdfName("Height"), PdfVariant(pdf_int64(APage.Height)));
      dict.AddKey(PdfName("BitsPerComponent"), PdfVariant(pdf_int64(8)));
      PdfStream *stream = AImage.GetObject()->GetStream();
      stream->BeginAppend(TVecFilters(), true, false);
      stream->Append(ABytes.constData(), size_t(ABytes.size()));
      stream->EndAppend();
    };
    std::optional<PdfImage> mask;
    if (!APage.Alpha.isEmpty()) {
      mask.emplace(&document);
      mask->SetImageColorSpace(ePdfColorSpace_DeviceGray);
      flateKeys(*mask, 1);
      writeData(*mask, APage.Alpha);
    }
    PdfImage image(&document);
    // A grey JPEG's one channel read as RGB would be no picture at all.
    image.SetImageColorSpace(APage.Jpeg && APage.Gray ? ePdfColorSpace_DeviceGray : ePdfColorSpace_DeviceRGB);
    if (APage.Jpeg)
      image.GetObject()->GetDictionary().AddKey(PdfName::KeyFilter, PdfName("DCTDecode"));
    else
      flateKeys(image, 3);
    if (mask) image.SetImageSoftmask(&*mask);
    writeData(image, APage.Colour);

    // One pixel per PDF unit.
    PdfPage *page = document.CreatePage(PdfRect(0, 0, APage.Width, APage.Height));
    PdfPainter painter;
    painter.SetPage(page);
    painter.DrawXObject(0, 0, &image, APage.Width, APage.Height);
    painter.FinishPage();
    FDoc->StartWriteBack();
  } catch (const PdfError &e) {
    throw EInOutError(QStringLiteral("Cannot write the PDF \"%1\": %2").arg(FFilename, PdfErrorText(e)));
  }
  ++FPageCount;
}

bool TPdfOutput::Finish() {
  if (FPageCount == 0) {
    Cancel();
    return false;
  }
  QString error;
  try {
    FDoc->Document->Close();
    FDoc->Document.reset();
    // Closes the file.
    FDoc->Device.reset();
  } catch (const PoDoFo::PdfError &e) {
    error = PdfErrorText(e);
  }
  if (error.isEmpty()) {
    const QByteArray temp = QFile::encodeName(FDoc->File.fileName());
    // On the disk before it takes the name, so a crash leaves the old file or the new one.
    const int fd = ::open(temp.constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0 || ::rename(temp.constData(), QFile::encodeName(FFilename).constData()) != 0)
      error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
  }
  if (!error.isEmpty()) {
    Cancel();
    throw EInOutError(QStringLiteral("Cannot write the PDF \"%1\": %2").arg(FFilename, error));
  }
  // Renamed: nothing left to remove.
  FDoc->File.setAutoRemove(false);
  FDoc.reset();
  FPageCount = 0;
  return true;
}

void TPdfOutput::Cancel() {
  // The temporary file goes with it; an unfinished document writes nothing more.
  FDoc.reset();
  FPageCount = 0;
}

// --- images ---

namespace TOutputImage {

void SaveBitmapWithMetaData(const QString &AFilename, const QImage &ABitmap, int AQuality, const QString &ABarCode,
                            TPdfPage *APdfPage) {
  TnFile::ForceDirectoriesOfFile(AFilename);
  const QString ext = TnPath::ExtractFileExt(AFilename).toLower();
  QByteArray encoded;
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
    // JPEG has no alpha: the encoder gets RGB32, without a copy when the page is opaque.
    QImage image = OpaqueView(ABitmap);
    const bool opaque = !image.hasAlphaChannel();
    if (!opaque) image = image.convertToFormat(QImage::Format_RGB32);
    // An opaque page for the PDF is the same pixels at print quality: a file
    // good enough for print serves as it is, otherwise both come from one
    // colour conversion. A page with transparency goes to the PDF lossless.
    const bool pageFromFile = APdfPage && opaque && AQuality >= TPdfPage::kJpegQuality;
    const bool pageWithFile = APdfPage && opaque && !pageFromFile;
    QByteArray pageBytes;
    try {
      if (pageWithFile)
        std::tie(encoded, pageBytes) = EncodeJpegTwice(image, AQuality, TPdfPage::kJpegQuality);
      else
        encoded = EncodeJpeg(image, AQuality);
    } catch (const EInOutError &e) {
      throw EInOutError(QStringLiteral("Cannot encode \"%1\": %2").arg(AFilename, e.Message()));
    }
    if (pageFromFile)
      *APdfPage = TPdfPage::FromJpeg(ABitmap, encoded);
    else if (pageWithFile)
      *APdfPage = TPdfPage::FromJpeg(ABitmap, pageBytes);
    else if (APdfPage)
      *APdfPage = TPdfPage::Encode(ABitmap, true);
  } else if (ext == QLatin1String(".png")) {
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(ABitmap))
      throw EInOutError(QStringLiteral("Cannot encode \"%1\": %2").arg(AFilename, writer.errorString()));
    if (APdfPage) *APdfPage = TPdfPage::Encode(ABitmap, false);
  } else {
    throw EArgumentError(QStringLiteral("Cannot write \"%1\": the output format must be .jpg or .png").arg(AFilename));
  }
  TMetaPic meta;
  if (!meta.LoadFromBytes(encoded) || !(meta.IsJPG() || meta.IsPNG()))
    throw EInOutError(QStringLiteral("Cannot encode \"%1\"").arg(AFilename));
  meta.AddUserComment(ABarCode);
  meta.SaveToFile(AFilename);
}

QString CommentFor(const QString &AOutputImageType, const QString &ABarCode) {
  return AOutputImageType == QLatin1String("group") ? QString() : ABarCode;
}

QImage OpaqueView(const QImage &AImage) {
  if (AImage.format() != QImage::Format_ARGB32_Premultiplied && AImage.format() != QImage::Format_ARGB32) return AImage;
  // Runs over every pixel of every page: the bounds stay out of the loop.
  const int w = AImage.width(), h = AImage.height();
  for (int y = 0; y < h; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(AImage.constScanLine(y));
    QRgb all = 0xFF000000u;
    for (int x = 0; x < w; ++x) all &= line[x];
    if (qAlpha(all) != 255) return AImage;
  }
  QImage view(AImage.constBits(), AImage.width(), AImage.height(), AImage.bytesPerLine(), QImage::Format_RGB32);
  view.setDotsPerMeterX(AImage.dotsPerMeterX());
  view.setDotsPerMeterY(AImage.dotsPerMeterY());
  return view;
}

TOutputResult Render(TDocRenderer &ARenderer, const TnStringList &APlaceholders, const TRequest &ARequest,
                     QImage &ABitmap, TPdfPage *APdfPage) {
  TnFile::ForceDirectoriesOfFile(ARequest.FileName);
  const int missing = ARenderer.Repaint(APlaceholders);
  if (ARequest.SkipImagesWithMissingPhotos && missing > 0) {
    // A good image made before stays: a photo that cannot be read today
    // must not wipe it out.
    if (TnFile::FileSize(ARequest.FileName) <= 0 || !QImageReader(ARequest.FileName).canRead())
      TnFile::CreateEmptyFile(ARequest.FileName, true);
    return TOutputResult::MissingPhotos;
  }
  ARenderer.Snapshot(ABitmap);
  SaveBitmapWithMetaData(ARequest.FileName, ABitmap, ARequest.Quality, ARequest.Comment, APdfPage);
  return TOutputResult::Made;
}

} // namespace TOutputImage
