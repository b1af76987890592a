#include "Obj.OutputImage.h"

#include "MetaXMP.h"
#include "Obj.DocRenderer.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

// --- PDF ---

TPdfOutput::TPdfOutput(const QString &AFilename) : FFilename(AFilename) {}

TPdfOutput::~TPdfOutput() { Cancel(); }

void TPdfOutput::AddPage(const QImage &ABitmap) {
  const QPageSize size(QSizeF(ABitmap.width(), ABitmap.height()), QPageSize::Point, QString(),
                       QPageSize::ExactMatch);
  if (!FWriter) {
    TnFile::ForceDirectoriesOfFile(FFilename);
    FFile = std::make_unique<QSaveFile>(FFilename);
    if (!TnFile::OpenSaveFile(*FFile))
      throw EInOutError(QStringLiteral("Cannot create \"%1\": %2").arg(FFilename, FFile->errorString()));
    FWriter = std::make_unique<QPdfWriter>(FFile.get());
    FWriter->setCreator(QStringLiteral("Zelbo"));
    // One pixel per PDF unit.
    FWriter->setResolution(72);
    FWriter->setPageMargins(QMarginsF(0, 0, 0, 0));
    FWriter->setPageSize(size);
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(FWriter.get()))
      throw EInOutError(QStringLiteral("Cannot write the PDF \"%1\"").arg(FFilename));
  } else {
    FWriter->setPageSize(size);
    if (!FWriter->newPage()) throw EInOutError(QStringLiteral("Cannot add a page to the PDF \"%1\"").arg(FFilename));
  }
  // An opaque page goes in without an alpha mask to look for.
  FPainter->drawImage(QPointF(0, 0), TOutputImage::OpaqueView(ABitmap));
  ++FPageCount;
}

bool TPdfOutput::Finish() {
  if (FPageCount == 0) {
    Cancel();
    return false;
  }
  FPainter->end();
  FPainter.reset();
  FWriter.reset();
  const bool ok = FFile->commit();
  const QString error = FFile->errorString();
  FFile.reset();
  FPageCount = 0;
  if (!ok) throw EInOutError(QStringLiteral("Cannot write the PDF \"%1\": %2").arg(FFilename, error));
  return true;
}

void TPdfOutput::Cancel() {
  if (FPainter && FPainter->isActive()) FPainter->end();
  FPainter.reset();
  FWriter.reset();
  if (FFile) FFile->cancelWriting();
  FFile.reset();
  FPageCount = 0;
}

// --- images ---

namespace TOutputImage {

void SaveBitmapWithMetaData(const QString &AFilename, const QImage &ABitmap, int AQuality, const QString &ABarCode) {
  TnFile::ForceDirectoriesOfFile(AFilename);
  const QString ext = TnPath::ExtractFileExt(AFilename).toLower();
  QByteArray format;
  QImage image = ABitmap;
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
    format = "jpeg";
    // JPEG has no alpha: the encoder gets RGB32, without a copy when the page is opaque.
    image = OpaqueView(ABitmap);
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
  } else if (ext == QLatin1String(".png")) {
    format = "png";
  } else {
    throw EArgumentError(QStringLiteral("Cannot write \"%1\": the output format must be .jpg or .png").arg(AFilename));
  }
  QByteArray encoded;
  {
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg") writer.setQuality(qBound(0, AQuality, 100));
    if (!writer.write(image))
      throw EInOutError(QStringLiteral("Cannot encode \"%1\": %2").arg(AFilename, writer.errorString()));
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
  if (AImage.format() != QImage::Format_ARGB32_Premultiplied && AImage.format() != QImage::Format_ARGB32)
    return AImage;
  for (int y = 0; y < AImage.height(); ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(AImage.constScanLine(y));
    for (int x = 0; x < AImage.width(); ++x)
      if (qAlpha(line[x]) != 255) return AImage;
  }
  return QImage(AImage.constBits(), AImage.width(), AImage.height(), AImage.bytesPerLine(), QImage::Format_RGB32);
}

TOutputResult Render(TDocRenderer &ARenderer, const TnStringList &APlaceholders, const TRequest &ARequest,
                     QImage &ABitmap) {
  TnFile::ForceDirectoriesOfFile(ARequest.FileName);
  const int missing = ARenderer.Repaint(APlaceholders);
  if (ARequest.SkipImagesWithMissingPhotos && missing > 0) {
    TnFile::CreateEmptyFile(ARequest.FileName, true);
    return TOutputResult::MissingPhotos;
  }
  ARenderer.Snapshot(ABitmap);
  SaveBitmapWithMetaData(ARequest.FileName, ABitmap, ARequest.Quality, ARequest.Comment);
  return TOutputResult::Made;
}

} // namespace TOutputImage
