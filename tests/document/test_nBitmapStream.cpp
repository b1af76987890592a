/*
 * Checks that a picture written to a stream reads back with the same size and pixels, with its PNG
 * data starting after four leading bytes. It also checks that a null picture writes a block that
 * reads back as 0 and a null image, and that a block too short or not decodable is still consumed
 * whole while the target image becomes null.
 */
#include "ToolClass.nBitmapStream.h"
#include "ToolClass.nSysTools.h"

#include <QBuffer>
#include <QColor>

#include <gtest/gtest.h>

namespace {

// Data is declared before Buf so that Buf's pointer to it is valid when Buf is built. The buffer
// is opened for reading and writing so a test can inspect the written bytes and then seek back to
// read them.
struct TMemStream {
  QByteArray Data;
  QBuffer Buf{&Data};
  TMemStream() { Buf.open(QIODevice::ReadWrite); }
};

} // namespace

TEST(nBitmapStream, BitmapBlocks) {
  QImage img(7, 5, QImage::Format_ARGB32);
  img.fill(QColor(10, 200, 30, 128));
  img.setPixel(3, 2, qRgba(255, 0, 0, 255));
  TMemStream s;
  const qint32 len = TnBitmapStream::WriteBitmapToStream(s.Buf, img);
  EXPECT_GT(len, 13);
  EXPECT_TRUE(s.Data.mid(4, 4) == QByteArray("\x89PNG", 4));
  TnBitmapStream::WriteBitmapToStream(s.Buf, QImage());
  s.Buf.seek(0);
  QImage back;
  // Reading reports the same count that writing returned for this block.
  EXPECT_EQ(TnBitmapStream::ReadBitmapFromStream(s.Buf, back), len);
  EXPECT_EQ(back.size(), img.size());
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), img);
  EXPECT_EQ(TnBitmapStream::ReadBitmapFromStream(s.Buf, back), 0);
  EXPECT_TRUE(back.isNull());

  // 12 bytes are too few for a picture; 20 bytes of junk do not decode.
  for (int n : {12, 20}) {
    TMemStream junk;
    TnSysTools::WriteBlock(junk.Buf, QByteArray(n, 'j'));
    junk.Buf.seek(0);
    // The target starts as a real image, so the check below shows that a failed read clears it.
    QImage out(3, 3, QImage::Format_ARGB32);
    EXPECT_EQ(TnBitmapStream::ReadBitmapFromStream(junk.Buf, out), n);
    EXPECT_TRUE(out.isNull());
  }
}

