// Length-prefixed blocks, picture blocks and zero-terminated texts on real
// buffers and files.

#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nSysTools.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A QBuffer over its own QByteArray, opened for reading and writing, so tests can check Data after
// writes. Data is declared before Buf because Buf is built with its address.
struct TMemStream {
  QByteArray Data;
  QBuffer Buf{&Data};
  TMemStream() { Buf.open(QIODevice::ReadWrite); }
  explicit TMemStream(const QByteArray &ABytes) : Data(ABytes) { Buf.open(QIODevice::ReadWrite); }
};

} // namespace

// Comparison starts at each stream's beginning whatever the position. Different sizes give false.
// A block size of 0 or below still compares. err stays 0 for streams.
TEST(nSysTools, StreamsAreIdentical) {
  struct {
    QByteArray A, B;
    int BlockSize;
    bool Same;
  } cases[] = {
      {QByteArray(), QByteArray(), 0, true},
      {QByteArray(4096, 'x'), QByteArray(4097, 'x'), 0, false},
      {QByteArray(10000, 'x'), QByteArray(10000, 'x'), 0, true},
      {QByteArray(10000, 'x'), QByteArray(9999, 'x') + 'y', 0, false},
      {QByteArray(100, 'x'), QByteArray(100, 'x'), 7, true},
      {QByteArray("abc"), QByteArray("abd"), -5, false},
  };
  for (const auto &c : cases) {
    TMemStream a(c.A), b(c.B);
    a.Buf.seek(a.Data.size()); // comparison starts at the beginning whatever the position
    int err = -1;
    EXPECT_EQ(TnSysTools::StreamsAreIdentical(err, a.Buf, b.Buf, c.BlockSize), c.Same) << c.A.size() << " " << c.B.size();
    EXPECT_EQ(err, 0);
  }

  QTemporaryDir tmp;
  const QString f1 = tmp.filePath(QStringLiteral("1")), f2 = tmp.filePath(QStringLiteral("2"));
  testsupport::WriteFileBytes(f1, QByteArray(5000, 'q'));
  testsupport::WriteFileBytes(f2, QByteArray(5000, 'q'));
  int err = -1;
  EXPECT_TRUE(TnSysTools::FilesAreIdentical(err, f1, f2, 0));
  EXPECT_EQ(err, 0);
  // A missing file gives false and sets err to 2.
  EXPECT_FALSE(TnSysTools::FilesAreIdentical(err, f1, tmp.filePath(QStringLiteral("missing")), 0));
  EXPECT_EQ(err, 2);
}

// WriteStreamToStream writes a 4-byte little-endian length and then the whole source from its
// start, whatever its position. It returns 11 here, seen as the 0x0b prefix. WriteBlock uses the
// same form. A block over 3 MiB is copied in several pieces.
TEST(nSysTools, LengthPrefixedBlocks) {
  TMemStream src(QByteArray("hello world"));
  src.Buf.seek(5); // the whole source is written, from its start
  TMemStream out;
  EXPECT_EQ(TnSysTools::WriteStreamToStream(src.Buf, out.Buf), 11);
  TnSysTools::WriteBlock(out.Buf, QByteArray());
  TnSysTools::WriteBlock(out.Buf, QByteArray(3 * 1048576 + 5, 'z')); // several copy pieces
  EXPECT_EQ(out.Data.left(15), QByteArray("\x0b\x00\x00\x00hello world", 15));

  out.Buf.seek(0);
  // dst first holds longer content and is then cleared. After reading, it holds exactly the block
  // and is rewound to 0.
  TMemStream dst(QByteArray("old content that is longer"));
  dst.Data.clear();
  dst.Buf.seek(0);
  EXPECT_EQ(TnSysTools::ReadStreamFromStream(out.Buf, dst.Buf), 11);
  EXPECT_EQ(dst.Data, QByteArray("hello world"));
  EXPECT_EQ(dst.Buf.pos(), 0);
  EXPECT_EQ(TnSysTools::ReadBlock(out.Buf), QByteArray());
  EXPECT_EQ(TnSysTools::ReadBlock(out.Buf), QByteArray(3 * 1048576 + 5, 'z'));
  EXPECT_TRUE(out.Buf.atEnd());
}

// A length larger than the bytes left, a length field shorter than 4 bytes, or a cut payload each
// raise EReadError. A negative length returns -1 and writes nothing.
TEST(nSysTools, BadBlocksFailWithoutHugeAllocation) {
  // A block that claims 2 GB in a few bytes is an error of the stream.
  TMemStream claims(QByteArray("\xff\xff\xff\x7f" "abc", 7));
  EXPECT_THROW(TnSysTools::ReadBlock(claims.Buf), EReadError);
  TMemStream shortLen(QByteArray("\x05\x00", 2));
  EXPECT_THROW(TnSysTools::ReadBlock(shortLen.Buf), EReadError);
  TMemStream truncated(QByteArray("\x05\x00\x00\x00" "ab", 6));
  EXPECT_THROW(TnSysTools::ReadBlock(truncated.Buf), EReadError);
  // A negative length carries no bytes.
  TMemStream negative(QByteArray("\xff\xff\xff\xff" "x", 5));
  TMemStream dst;
  EXPECT_EQ(TnSysTools::ReadStreamFromStream(negative.Buf, dst.Buf), -1);
  EXPECT_TRUE(dst.Data.isEmpty());
}

// The UTF-8 writer and the 8-bit writer each end with one zero byte, and an empty string writes
// the zero alone, 21 bytes in all. Reading in the same order returns each text and ends at the end
// of the stream.
TEST(nSysTools, ZeroTerminatedTexts) {
  TMemStream s;
  TnSysTools::WriteUTF8StringToStreamZeroTerminated(s.Buf, QStringLiteral("Grüße €"));
  TnSysTools::WriteStringToStreamZeroTerminated(s.Buf, QStringLiteral("Grüße €"));
  TnSysTools::WriteUTF8StringToStreamZeroTerminated(s.Buf, QString());
  EXPECT_EQ(s.Data, QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\0Gr\xfc\xdf" "e \x80\0\0", 21));
  s.Buf.seek(0);
  EXPECT_EQ(TnSysTools::ReadUTF8StringFromStreamZeroTerminated(s.Buf), QStringLiteral("Grüße €"));
  EXPECT_EQ(TnSysTools::ReadStringFromStreamZeroTerminated(s.Buf), QStringLiteral("Grüße €"));
  EXPECT_EQ(TnSysTools::ReadUTF8StringFromStreamZeroTerminated(s.Buf), QString());
  EXPECT_TRUE(s.Buf.atEnd());

  // At the very end of the stream, with and without the zero byte; longer
  // than one look-ahead piece.
  const QByteArray longText(70000, 'L');
  // A read stops at the first zero or at the end of the stream, so a missing final terminator is
  // accepted. The 70000-byte text spans more than one look-ahead piece.
  for (const QByteArray &tail : {QByteArray("\0", 1), QByteArray()}) {
    TMemStream t(QByteArray("head\0", 5) + longText + tail);
    EXPECT_EQ(TnSysTools::ReadBytesZeroTerminated(t.Buf), QByteArray("head"));
    EXPECT_EQ(TnSysTools::ReadUTF8StringFromStreamZeroTerminated(t.Buf), QString::fromLatin1(longText));
    EXPECT_TRUE(t.Buf.atEnd());
  }

  QTemporaryDir tmp;
  const QString f = tmp.filePath(QStringLiteral("z.bin"));
  // Reading from a file returns the text before the first zero byte. A missing file raises
  // EInOutError.
  testsupport::WriteFileBytes(f, QByteArray("ZLayout_v1\0rest", 15));
  EXPECT_EQ(TnSysTools::ReadStringFromFileZeroTerminated(f), QStringLiteral("ZLayout_v1"));
  EXPECT_THROW(TnSysTools::ReadStringFromFileZeroTerminated(tmp.filePath(QStringLiteral("none"))), EInOutError);
}
