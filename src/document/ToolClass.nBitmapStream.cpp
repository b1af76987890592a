/*
 * Writes pictures as PNG blocks and reads them back, returning the block's byte count.
 */
#include "ToolClass.nBitmapStream.h"

#include "ToolClass.nSysTools.h"

#include <QBuffer>

qint32 TnBitmapStream::WriteBitmapToStream(QIODevice &AStream, const QImage &ABitmap) {
  QByteArray png;
  if (!ABitmap.isNull()) {
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ABitmap.save(&buf, "PNG");
  }
  // A null image writes an empty block and returns 0.
  TnSysTools::WriteBlock(AStream, png);
  return qint32(png.size());
}

qint32 TnBitmapStream::ReadBitmapFromStream(QIODevice &AStream, QImage &ABitmap) {
  const QByteArray data = TnSysTools::ReadBlock(AStream);
  ABitmap = QImage();
  // Blocks under 13 bytes are never decoded, and a failed decode is reset to null.
  if (data.size() >= 13 && !ABitmap.loadFromData(data)) ABitmap = QImage();
  return qint32(data.size());
}
