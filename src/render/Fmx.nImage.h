#pragma once
// The image control: a frame with a fill and an outline that shows one
// picture placed by the rules of TnBmpFmx, turned by a quarter when the
// orientations of picture and frame differ, optionally cropped to its opaque
// content, or a red-cross placeholder with a label when there is none.
//
// Large photos are decoded at a reduced scale when the frame shows them
// smaller: a power of two at or above what the placement needs, so the
// visible result only differs by resampling. All placement arithmetic uses
// the picture's full pixel size, whatever size it was decoded at.

#include "Obj.nControl.h"
#include "ToolClass.nBmpFmx.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

enum class TImgCropMode { None, Image, Area };
enum class TImgAutoRotateMode { None, Left, Right };

class TnCustomImage : public TnControl {
public:
  TnCustomImage();

  TBmpPaintMode BmpPaintMode = TBmpPaintMode::Inside;
  TBmpAlignH BmpAlignH = TBmpAlignH::Center;
  TBmpAlignV BmpAlignV = TBmpAlignV::Center;
  float BmpScale = 1;
  float BmpDeltaX = 0;
  float BmpDeltaY = 0;
  // Area has no defined behaviour and paints like None.
  TImgCropMode ImgCropMode = TImgCropMode::None;
  TImgAutoRotateMode ImgAutoRotateMode = TImgAutoRotateMode::None;
  TDocBrush Fill{TDocBrushKind::Solid, 0xFFE0E0E0u};
  TDocStrokeBrush Stroke{TDocBrushKind::Solid, 0xFF000000u};
  bool HighSpeed = false;
  // Decode large pictures only as finely as the frame shows them.
  bool AllowReducedDecode = true;
  // Device pixels per local unit the first decode serves: 1 for output, the
  // zoom of a view that shows the picture smaller. Painting at a larger
  // scale decodes again.
  float DecodeScale = 1;
  // Shown by the missing-picture placeholder.
  QString LabelText;
  // How much of the control the page can show, in local units; empty: all.
  // Decoding more pixels than this shows is waste.
  QSizeF ShownSize;

  // --- the picture ---
  // Decode a picture from a file or from bytes (kept, shared, to decode
  // again at a larger scale later). False, with the picture emptied, when
  // it cannot be read or decoded.
  bool LoadFromFile(const QString &AFileName);
  bool LoadFromBytes(const QByteArray &ABytes);
  void ClearBitmap();
  bool HasBitmap() const { return !FBitmap.isNull(); }
  // The decoded pixels (possibly reduced) and the picture's full size.
  const QImage &Bitmap() const { return FBitmap; }
  QSize BitmapSize() const { return FFullSize; }
  // Decoded size ÷ full size: 1, 1/2, 1/4, ...
  double DecodeFactor() const { return FDecodeFactor; }

  // The decode factor LoadFromFile would choose for a picture of AFullSize
  // in this control as it is placed now.
  double LoadFactorFor(QSize AFullSize) const;
  // Decodes the file at AFactor as LoadFromFile would and keeps the result
  // among the few pictures decoded ahead, where the next LoadFromFile of that
  // file at that factor finds it. Thread-safe; false when it does not decode.
  static bool DecodeAhead(const QString &AFileName, double AFactor);
  // Whether a picture decoded ahead is waiting for that file at that factor.
  static bool DecodedAhead(const QString &AFileName, double AFactor);

  // The quarter turn painting applies: -90 (counter-clockwise), 90 or 0.
  int AutoRotateAngle() const;
  // The source rectangle in full-size picture pixels (after the turn) and
  // the destination in local coordinates that painting uses.
  bool CalcPlacement(TRectF &ASrc, TRectF &ADst) const;

  // Decoding pictures of this size or less never costs a reduced decode.
  static constexpr int kSmallPicturePixels = 1 << 20;
  // The most bytes one picture may decode to. Camera photos of 60 megapixels
  // and more need about 240 MB, above Qt's default cap; this still refuses
  // absurd sizes from a forged header.
  static constexpr qint64 kMaxDecodeBytes = 1LL << 30;
  // The most pixels worth decoding of a picture shown over AShown local
  // units at AScale device pixels per unit (0: no bound). Four times the
  // shown pixels leave the power-of-two decode steps their room.
  static qint64 DecodePixelBound(QSizeF AShown, double AScale);

  // The opaque content of a picture turned by AAngle (-90, 0, 90): the
  // rectangle found by sampling every fourth row and column for alpha
  // above 5, in the turned picture's pixels.
  static TRectF ContentRect(const QImage &AImage, int AAngle);

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  void PrepareForPaint(float AAbsoluteScale) override;
  QString PictureKey() const override;

private:
  // The decode factor that shows the picture at AScale device pixels per
  // local unit without enlarging the decoded pixels.
  double NeededFactor(double AScale) const { return NeededFactor(AScale, FFullSize); }
  double NeededFactor(double AScale, QSize AFull) const;
  double UnboundedFactor(double AScale, QSize AFull) const;
  int AutoRotateAngle(QSize AFull) const;
  static float WithHeadroom(float AScale);
  bool Decode(double AFactor);
  void DrawPicture(QPainter &APainter, float AOpacity);
  void DrawPlaceholder(QPainter &APainter);
  // The name in the frame: shrunk to its width down to a size that still
  // reads on the device, then elided; none in a frame too low for it.
  void DrawPlaceholderLabel(QPainter &APainter, const QRectF &ARect);

  QImage FBitmap;
  QSize FFullSize;
  double FDecodeFactor = 1;
  QString FSourceFile;     // decode source: a file ...
  QByteArray FSourceBytes; // ... or bytes
};
