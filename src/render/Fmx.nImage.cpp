// The image control: decoding at the needed scale, quarter turns, content
// cropping and the missing-picture placeholder.

#include "Fmx.nImage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

void EnsureAllocationLimit() {
  // Qt keeps the cap process-wide; it is raised once, before any reader runs.
  static std::once_flag once;
  std::call_once(once, [] {
    const int limitMB = int(TnCustomImage::kMaxDecodeBytes >> 20);
    if (QImageReader::allocationLimit() < limitMB) QImageReader::setAllocationLimit(limitMB);
  });
}

// The smallest factor reduced decoding goes down to.
constexpr double kMinDecodeFactor = 1.0 / 64;

// Decodes what AReader reads at AFactor of its full size; the one way every
// picture is decoded, so that a picture decoded ahead equals one decoded on
// demand pixel for pixel.
bool DecodeReader(QImageReader &AReader, double AFactor, QImage &AImage, QSize &AFull, double &AFactorUsed) {
  EnsureAllocationLimit();
  AReader.setAutoTransform(false);
  QSize full = AReader.size();
  double factor = 1;
  if (AFactor < 1 && full.isValid() && !full.isEmpty()) {
    factor = AFactor;
    AReader.setScaledSize(
        QSize(std::max(1, int(std::ceil(full.width() * factor))), std::max(1, int(std::ceil(full.height() * factor)))));
  }
  QImage image;
  if (!AReader.read(&image) || image.isNull()) return false;
  if (!full.isValid() || full.isEmpty() || factor == 1) full = image.size();
  // Opaque pictures stay 32-bit RGB; everything else is drawn premultiplied.
  const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (image.format() != format) image.convertTo(format);
  AImage = std::move(image);
  AFull = full;
  AFactorUsed = factor;
  return true;
}

// One picture decoded ahead.
struct TEntry {
  QString Key;
  QImage Image;
  QSize Full;
  double Factor = 1;
};

// The pictures decoded ahead of their showing (the preview's next image): a
// few, bounded in bytes, the oldest dropped first. A file is known by its
// path, size and time of change, so a photo edited meanwhile is read anew.
class TDecodedAhead {
public:
  static TDecodedAhead &Instance() {
    static TDecodedAhead cache;
    return cache;
  }
  static QString Key(const QString &AFileName, double AFactor) {
    const QFileInfo info(AFileName);
    if (!info.exists()) return {};
    return QStringLiteral("%1|%2|%3|%4")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(AFactor, 0, 'g', 17);
  }
  bool Find(const QString &AKey, QImage &AImage, QSize &AFull, double &AFactor) const {
    const std::lock_guard lock(FMutex);
    for (const TEntry &e : FEntries)
      if (e.Key == AKey) {
        AImage = e.Image;
        AFull = e.Full;
        AFactor = e.Factor;
        return true;
      }
    return false;
  }
  void Insert(TEntry AEntry) {
    const std::lock_guard lock(FMutex);
    std::erase_if(FEntries, [&](const TEntry &e) { return e.Key == AEntry.Key; });
    FEntries.push_back(std::move(AEntry));
    qint64 bytes = 0;
    for (const TEntry &e : FEntries) bytes += e.Image.sizeInBytes();
    while (FEntries.size() > 1 && (FEntries.size() > kMaxEntries || bytes > kMaxBytes)) {
      bytes -= FEntries.front().Image.sizeInBytes();
      FEntries.erase(FEntries.begin());
    }
  }

private:
  static constexpr size_t kMaxEntries = 8;
  static constexpr qint64 kMaxBytes = 256LL << 20;
  mutable std::mutex FMutex;
  std::vector<TEntry> FEntries;
};

} // namespace

TnCustomImage::TnCustomImage() = default;

// ---------------------------------------------------------------- the picture

void TnCustomImage::ClearBitmap() {
  FBitmap = QImage();
  FFullSize = QSize();
  FDecodeFactor = 1;
  FSourceFile.clear();
  FSourceBytes.clear();
}

bool TnCustomImage::LoadFromFile(const QString &AFileName) {
  ClearBitmap();
  FSourceFile = AFileName;
  QImageReader reader(AFileName);
  FFullSize = reader.size();
  if (Decode(NeededFactor(WithHeadroom(DecodeScale > 0 ? DecodeScale : 1)))) return true;
  ClearBitmap();
  return false;
}

bool TnCustomImage::LoadFromBytes(const QByteArray &ABytes) {
  ClearBitmap();
  FSourceBytes = ABytes;
  QBuffer buffer(&FSourceBytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  FFullSize = reader.size();
  if (Decode(NeededFactor(WithHeadroom(DecodeScale > 0 ? DecodeScale : 1)))) return true;
  ClearBitmap();
  return false;
}

bool TnCustomImage::Decode(double AFactor) {
  QBuffer buffer;
  QImageReader reader;
  if (!FSourceBytes.isEmpty()) {
    buffer.setData(FSourceBytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  } else if (!FSourceFile.isEmpty()) {
    if (TDecodedAhead::Instance().Find(TDecodedAhead::Key(FSourceFile, AFactor), FBitmap, FFullSize, FDecodeFactor))
      return true;
    reader.setFileName(FSourceFile);
  } else {
    return false;
  }
  return DecodeReader(reader, AFactor, FBitmap, FFullSize, FDecodeFactor);
}

bool TnCustomImage::DecodeAhead(const QString &AFileName, double AFactor) {
  TEntry entry;
  entry.Key = TDecodedAhead::Key(AFileName, AFactor);
  if (entry.Key.isEmpty()) return false;
  QImageReader reader(AFileName);
  if (!DecodeReader(reader, AFactor, entry.Image, entry.Full, entry.Factor)) return false;
  TDecodedAhead::Instance().Insert(std::move(entry));
  return true;
}

bool TnCustomImage::DecodedAhead(const QString &AFileName, double AFactor) {
  QImage image;
  QSize full;
  double factor = 1;
  return TDecodedAhead::Instance().Find(TDecodedAhead::Key(AFileName, AFactor), image, full, factor);
}

double TnCustomImage::LoadFactorFor(QSize AFullSize) const {
  return NeededFactor(WithHeadroom(DecodeScale > 0 ? DecodeScale : 1), AFullSize);
}

int TnCustomImage::AutoRotateAngle() const { return AutoRotateAngle(FFullSize); }

int TnCustomImage::AutoRotateAngle(QSize AFull) const {
  if (AFull.isEmpty()) return 0;
  if (TnBmpFmx::IsLandscape(float(AFull.width()), float(AFull.height())) == TnBmpFmx::IsLandscape(Width(), Height()))
    return 0;
  switch (ImgAutoRotateMode) {
  case TImgAutoRotateMode::Left: return -90;
  case TImgAutoRotateMode::Right: return 90;
  default: return 0;
  }
}

bool TnCustomImage::CalcPlacement(TRectF &ASrc, TRectF &ADst) const {
  if (FFullSize.isEmpty()) return false;
  const int angle = AutoRotateAngle();
  const QSize turned = angle != 0 ? FFullSize.transposed() : FFullSize;
  TRectF crop;
  if (ImgCropMode == TImgCropMode::Image && !FBitmap.isNull()) {
    crop = ContentRect(FBitmap, angle);
    // Found in the decoded pixels, placed in the full picture's.
    if (FDecodeFactor != 1 && !crop.IsEmpty()) {
      const QSize decoded = angle != 0 ? FBitmap.size().transposed() : FBitmap.size();
      const float fx = float(turned.width()) / float(decoded.width());
      const float fy = float(turned.height()) / float(decoded.height());
      crop = TRectF{crop.Left * fx, crop.Top * fy, crop.Right * fx, crop.Bottom * fy};
    }
  }
  ASrc = TRectF{};
  ADst = TRectF{};
  TnBmpFmx::CalcPaintRects(turned, crop, TRectF{0, 0, Width(), Height()}, BmpPaintMode, BmpAlignH, BmpAlignV, BmpScale,
                           BmpDeltaX, BmpDeltaY, ASrc, ADst);
  return !ASrc.IsEmpty() && !ADst.IsEmpty();
}

qint64 TnCustomImage::DecodePixelBound(QSizeF AShown, double AScale) {
  if (!AShown.isValid() || AShown.isEmpty() || !(AScale > 0)) return 0;
  const double shown = AShown.width() * AScale * AShown.height() * AScale;
  if (!std::isfinite(shown) || shown > 1e15) return 0;
  return std::max<qint64>(kSmallPicturePixels, qint64(std::ceil(4 * shown)));
}

double TnCustomImage::NeededFactor(double AScale, QSize AFull) const {
  if (!AllowReducedDecode || AFull.isEmpty()) return 1;
  double factor = UnboundedFactor(AScale, AFull);
  const qint64 bound = DecodePixelBound(ShownSize, AScale);
  const double full = double(AFull.width()) * AFull.height();
  while (bound > 0 && full * factor * factor > double(bound) && factor / 2 >= kMinDecodeFactor) factor /= 2;
  return factor;
}

double TnCustomImage::UnboundedFactor(double AScale, QSize AFull) const {
  if (ImgCropMode == TImgCropMode::Image) return 1;
  if (qint64(AFull.width()) * AFull.height() <= kSmallPicturePixels) return 1;
  const int angle = AutoRotateAngle(AFull);
  const QSize turned = angle != 0 ? AFull.transposed() : AFull;
  TRectF src, dst;
  TnBmpFmx::CalcPaintRects(turned, TRectF{}, TRectF{0, 0, Width(), Height()}, BmpPaintMode, BmpAlignH, BmpAlignV,
                           BmpScale, BmpDeltaX, BmpDeltaY, src, dst);
  if (src.IsEmpty() || dst.IsEmpty()) return 1;
  const double need =
      std::max(std::fabs(dst.Width() * AScale / src.Width()), std::fabs(dst.Height() * AScale / src.Height()));
  if (!std::isfinite(need)) return 1;
  double factor = 1;
  while (factor / 2 >= need && factor / 2 >= kMinDecodeFactor) factor /= 2;
  return factor;
}

void TnCustomImage::PrepareForPaint(float AAbsoluteScale) {
  // Shown larger than the decoded pixels allow (zoomed in, frame enlarged,
  // cropping switched on): decode again from the kept source.
  if (FBitmap.isNull() || FDecodeFactor >= 1) return;
  const double need = NeededFactor(AAbsoluteScale);
  if (need > FDecodeFactor) Decode(NeededFactor(WithHeadroom(AAbsoluteScale)));
}

float TnCustomImage::WithHeadroom(float AScale) {
  // A view shown smaller than the page decodes for twice its zoom, so that
  // the next zoom steps paint without decoding again; output (scale 1 and
  // above) decodes for exactly what it shows.
  return AScale < 1 ? std::min(1.0f, 2 * AScale) : AScale;
}

TRectF TnCustomImage::ContentRect(const QImage &AImage, int AAngle) {
  const int w = AImage.width();
  const int h = AImage.height();
  const bool turned = AAngle == 90 || AAngle == -90;
  const int tw = turned ? h : w;
  const int th = turned ? w : h;
  const bool hasAlpha = AImage.hasAlphaChannel();
  const QImage img =
      hasAlpha && AImage.format() != QImage::Format_ARGB32_Premultiplied && AImage.format() != QImage::Format_ARGB32
          ? AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied)
          : AImage;
  // Alpha of pixel (x, y) of the turned picture.
  auto Alpha = [&](int x, int y) -> int {
    if (!hasAlpha) return 255;
    int sx = x, sy = y;
    if (AAngle == -90) {
      sx = w - 1 - y;
      sy = x;
    } else if (AAngle == 90) {
      sx = y;
      sy = h - 1 - x;
    }
    return qAlpha(reinterpret_cast<const QRgb *>(img.constScanLine(sy))[sx]);
  };
  constexpr int kThreshold = 5;
  constexpr int kStep = 4;
  auto RowHas = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
      if (Alpha(x, y) > kThreshold) return true;
    return false;
  };
  auto ColHas = [&](int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      if (Alpha(x, y) > kThreshold) return true;
    return false;
  };
  int left = 0, top = 0, right = tw, bottom = th;
  for (int y = top; y < bottom; y += kStep)
    if (RowHas(y, left, right - 1)) {
      top = y;
      break;
    }
  for (int y = bottom - 1; y >= top; y -= kStep)
    if (RowHas(y, left, right - 1)) {
      bottom = y;
      break;
    }
  for (int x = left; x < right; x += kStep)
    if (ColHas(x, top, bottom - 1)) {
      left = x;
      break;
    }
  for (int x = right - 1; x > left; x -= kStep)
    if (ColHas(x, top, bottom - 1)) {
      right = x;
      break;
    }
  return {float(left), float(top), float(right), float(bottom)};
}

// ---------------------------------------------------------------- painting

QString TnCustomImage::PictureKey() const {
  // The decoded pixels count by their identity: a new decode is a new key.
  return QStringList{QString::number(FBitmap.cacheKey()),
                     QString::number(FFullSize.width()),
                     QString::number(FFullSize.height()),
                     QString::number(FDecodeFactor, 'g', 9),
                     QString::number(int(BmpPaintMode)),
                     QString::number(int(BmpAlignH)),
                     QString::number(int(BmpAlignV)),
                     QString::number(BmpScale, 'g', 9),
                     QString::number(BmpDeltaX, 'g', 9),
                     QString::number(BmpDeltaY, 'g', 9),
                     QString::number(int(ImgCropMode)),
                     QString::number(int(ImgAutoRotateMode)),
                     Fill.AsStr(),
                     Stroke.AsStr(),
                     QString::number(int(HighSpeed)),
                     LabelText}
      .join(QChar(0x1F));
}

void TnCustomImage::Paint(QPainter &APainter, float AOpacity) {
  const QRectF r = LocalRect();
  APainter.save();
  if (TnBrushTools::Paints(Fill)) {
    APainter.setOpacity(1);
    APainter.fillRect(r, TnBrushTools::MakeBrush(Fill));
  }
  if (HasBitmap())
    DrawPicture(APainter, AOpacity);
  else
    DrawPlaceholder(APainter);
  const QPen pen = TnBrushTools::MakePen(Stroke);
  if (pen.style() != Qt::NoPen) {
    APainter.setOpacity(1);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(r);
  }
  APainter.restore();
}

void TnCustomImage::DrawPicture(QPainter &APainter, float AOpacity) {
  // A frame without area shows nothing, though fitting into it leaves the
  // picture at its own size.
  if (!(Width() > 0) || !(Height() > 0)) return;
  TRectF src, dst;
  if (!CalcPlacement(src, dst)) return;
  // The picture is turned by the painter instead of in memory: the source
  // rectangle is in the turned picture's full-size pixels, mapped back onto
  // the stored (possibly reduced) pixels.
  const int angle = AutoRotateAngle();
  const qreal fw = FFullSize.width();
  const qreal fh = FFullSize.height();
  QTransform toTurned; // stored orientation -> turned picture
  if (angle == -90)
    toTurned = QTransform(0, -1, 1, 0, 0, fw);
  else if (angle == 90)
    toTurned = QTransform(0, 1, -1, 0, fh, 0);
  QTransform toFrame; // turned picture -> local coordinates
  toFrame.translate(dst.Left, dst.Top);
  toFrame.scale(qreal(dst.Width()) / src.Width(), qreal(dst.Height()) / src.Height());
  toFrame.translate(-src.Left, -src.Top);
  const QRectF stored = toTurned.inverted().mapRect(src.ToQRectF());
  const qreal sx = FBitmap.width() / fw;
  const qreal sy = FBitmap.height() / fh;
  const QRectF pixels(stored.x() * sx, stored.y() * sy, stored.width() * sx, stored.height() * sy);

  APainter.save();
  APainter.setOpacity(AOpacity);
  APainter.setRenderHint(QPainter::SmoothPixmapTransform, !HighSpeed);
  APainter.setTransform(toFrame, true);
  APainter.setTransform(toTurned, true);
  APainter.drawImage(stored, FBitmap, pixels);
  APainter.restore();
}

void TnCustomImage::DrawPlaceholder(QPainter &APainter) {
  const QRectF r = LocalRect();
  APainter.setOpacity(1);
  QPen red(QColor::fromRgba(0xFFFF0000u), 8, Qt::SolidLine, Qt::RoundCap);
  APainter.setPen(red);
  APainter.drawLine(r.topLeft(), r.bottomRight());
  APainter.drawLine(r.topRight(), r.bottomLeft());
  red.setWidthF(16);
  APainter.setPen(red);
  APainter.drawLine(r.topLeft(), r.topRight());
  APainter.drawLine(r.topRight(), r.bottomRight());
  APainter.drawLine(r.bottomRight(), r.bottomLeft());
  APainter.drawLine(r.bottomLeft(), r.topLeft());

  DrawPlaceholderLabel(APainter, r);
}

void TnCustomImage::DrawPlaceholderLabel(QPainter &APainter, const QRectF &ARect) {
  if (LabelText.isEmpty() || ARect.isEmpty()) return;
  // Laid out at a reference size and scaled: the label's size in the frame
  // may be far below one local unit when the view is zoomed in.
  constexpr double kReference = 100;
  constexpr double kLargest = 222;         // local pixels
  constexpr double kSmallestOnScreen = 12; // device pixels: smaller does not read
  // The outline: 3 local pixels, thinner on letters too small to carry it.
  constexpr double kOutline = 3;
  constexpr double kOutlineFullFrom = 40; // local letter size
  QFont font;
  font.setBold(true);
  font.setPixelSize(int(kReference));
  const QFontMetricsF metrics(font);
  const QTransform device = APainter.combinedTransform();
  const double deviceScale = std::sqrt(std::abs(device.determinant()));
  if (!(deviceScale > 0)) return;
  const double smallest = kSmallestOnScreen / deviceScale / kReference;
  double k = std::min(kLargest / kReference, ARect.height() / metrics.height());
  // Too low a frame for readable letters: the cross alone says it.
  if (k < smallest) return;
  const double fullWidth = metrics.horizontalAdvance(LabelText);
  if (fullWidth * k > ARect.width()) k = std::max(smallest, ARect.width() / fullWidth);
  // A long name keeps its start and its end (the file's name), the middle elided.
  const QString text = metrics.elidedText(LabelText, Qt::ElideMiddle, ARect.width() / k);
  if (text.isEmpty() || text == QStringLiteral("\u2026")) return;
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF b = path.boundingRect();
  QTransform place;
  place.translate(ARect.center().x(), ARect.center().y());
  place.scale(k, k);
  place.translate(-b.center().x(), -b.center().y());
  path = place.map(path);
  APainter.save();
  APainter.setOpacity(0.9);
  APainter.fillPath(path, QColor::fromRgba(0xFFD3D3D3u));
  const double outline = kOutline * std::min(1.0, k * kReference / kOutlineFullFrom);
  APainter.strokePath(path, QPen(QBrush(QColor::fromRgba(0xFF000000u)), outline, Qt::SolidLine, Qt::RoundCap));
  APainter.restore();
}
