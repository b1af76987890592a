#pragma once
// PNG-encoded pictures as length-prefixed blocks of a byte stream.

#include <QIODevice>
#include <QImage>

class TnBitmapStream {
public:
  TnBitmapStream() = delete;

  // A block shorter than 13 bytes, or one that does not decode, gives a null image.
  static qint32 WriteBitmapToStream(QIODevice &AStream, const QImage &ABitmap);
  static qint32 ReadBitmapFromStream(QIODevice &AStream, QImage &ABitmap);
};
