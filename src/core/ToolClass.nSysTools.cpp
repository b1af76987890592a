/*
 * Reads and writes length-prefixed blocks and zero-terminated texts on Qt devices, and compares
 * two streams or files byte by byte. Every block write goes through WriteStreamToStream, which
 * writes a 4-byte little-endian signed length and then copies the source in pieces through
 * CopyBytes. Every block read goes through ReadStreamFromStream, which reads that length back with
 * ReadLength. Short writes raise EInOutError through WriteAll, and sources that end early raise
 * EReadError. The three text readers share ReadBytesZeroTerminated and differ only in how they
 * decode.
 */
#include "ToolClass.nSysTools.h"

#include "Obj.nErrors.h"
#include "ToolClass.nCodePage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

namespace {

// Largest single read in CopyBytes, 1 MiB, so memory per piece stays bounded whatever length a
// block claims.
constexpr qint64 kCopyPiece = 1048576;

void WriteAll(QIODevice &ADst, const char *AData, qint64 ASize) {
  // A short write raises instead of returning a count, so no caller goes on after a partial block.
  if (ADst.write(AData, ASize) != ASize)
    throw EInOutError(QStringLiteral("Stream write error: %1").arg(ADst.errorString()));
}

qint32 ReadLength(QIODevice &AStream) {
  char buf[4];
  // An empty stream or one with fewer than four bytes left is an error, not a zero length.
  if (AStream.read(buf, 4) != 4) throw EReadError(QStringLiteral("Stream read error: block length missing"));
  // Signed: the bytes FF FF FF FF give -1, for which ReadStreamFromStream copies nothing and
  // returns -1.
  return qFromLittleEndian<qint32>(buf);
}

// Copies exactly ACount bytes in bounded pieces, so a length that claims more
// than the source holds fails at the end of the source, not at allocation.
void CopyBytes(QIODevice &ASrc, QIODevice &ADst, qint64 ACount) {
  QByteArray piece;
  while (ACount > 0) {
    // A piece may be shorter than asked, and the loop subtracts what arrived; 2,500,000 bytes from
    // a full source come as 1048576, 1048576 and 402848.
    piece = ASrc.read(qMin(ACount, kCopyPiece));
    // An empty read means the source ended or failed before ACount bytes arrived.
    if (piece.isEmpty()) throw EReadError(QStringLiteral("Stream read error: block ends early"));
    WriteAll(ADst, piece.constData(), piece.size());
    ACount -= piece.size();
  }
}

} // namespace

// Different sizes give false with AError 0 and no reading; otherwise both streams are rewound and
// read in equal blocks, and both are left at their end on success.
bool TnSysTools::StreamsAreIdentical(int &AError, QIODevice &AStream1, QIODevice &AStream2, int ABlockSize) {
  AError = 0;
  if (AStream1.size() != AStream2.size()) return false;
  // Zero or a negative block size falls back to 4096 bytes.
  const qint64 block = ABlockSize > 0 ? ABlockSize : 4096;
  if (!AStream1.seek(0) || !AStream2.seek(0)) {
    AError = 1;
    return false;
  }
  // Only the first stream's end is tested; the equal sizes keep the second in step.
  while (!AStream1.atEnd()) {
    const QByteArray a = AStream1.read(block);
    const QByteArray b = AStream2.read(block);
    // Without this check an empty read on both streams would compare equal and the loop would
    // never advance.
    if (a.isEmpty() && AStream1.size() > AStream1.pos()) {
      AError = 1;
      return false;
    }
    if (a != b) return false;
  }
  return true;
}

// Code 2 when either name is not a regular file, including a folder; code 3 when either cannot be
// opened; otherwise the codes of StreamsAreIdentical. Both files close when the function returns.
bool TnSysTools::FilesAreIdentical(int &AError, const QString &aFileName1, const QString &aFileName2, int ABlockSize) {
  AError = 0;
  if (!QFileInfo(aFileName1).isFile() || !QFileInfo(aFileName2).isFile()) {
    AError = 2;
    return false;
  }
  QFile f1(aFileName1), f2(aFileName2);
  if (!f1.open(QIODevice::ReadOnly) || !f2.open(QIODevice::ReadOnly)) {
    AError = 3;
    return false;
  }
  return StreamsAreIdentical(AError, f1, f2, ABlockSize);
}

// The length is written before the source is rewound, so the whole source goes out whatever its
// current position.
qint32 TnSysTools::WriteStreamToStream(QIODevice &AStreamSrc, QIODevice &AStreamDst) {
  const qint64 size = AStreamSrc.size();
  // 2147483647 bytes is the largest length the signed 4-byte field holds.
  if (size > std::numeric_limits<qint32>::max())
    throw EInOutError(QStringLiteral("Stream of %1 bytes is too large for a block").arg(size));
  char len[4];
  qToLittleEndian<qint32>(qint32(size), len);
  WriteAll(AStreamDst, len, 4);
  if (!AStreamSrc.seek(0)) throw EReadError(QStringLiteral("Stream read error: cannot rewind the source"));
  CopyBytes(AStreamSrc, AStreamDst, size);
  return qint32(size);
}

qint32 TnSysTools::ReadStreamFromStream(QIODevice &AStreamSrc, QIODevice &AStreamDst) {
  const qint32 length = ReadLength(AStreamSrc);
  if (length > 0) CopyBytes(AStreamSrc, AStreamDst, length);
  // The destination is rewound so the caller can read the copied block from its start.
  AStreamDst.seek(0);
  return length;
}

// The bytes are wrapped in a read-only buffer so they get the same framing as any stream.
void TnSysTools::WriteBlock(QIODevice &AStream, const QByteArray &ABytes) {
  QBuffer src;
  src.setData(ABytes);
  src.open(QIODevice::ReadOnly);
  WriteStreamToStream(src, AStream);
}

// The buffer appends into data as pieces arrive, so a false length cannot force one large
// allocation.
QByteArray TnSysTools::ReadBlock(QIODevice &AStream) {
  QByteArray data;
  QBuffer dst(&data);
  dst.open(QIODevice::WriteOnly);
  ReadStreamFromStream(AStream, dst);
  return data;
}

// peek does not consume, and skip then consumes exactly up to and including the zero; for "ab\0cd"
// the result is "ab" and the stream stands at "c".
QByteArray TnSysTools::ReadBytesZeroTerminated(QIODevice &AStream) {
  QByteArray result;
  // Look ahead in pieces so long texts are not read one byte per call.
  for (;;) {
    const QByteArray piece = AStream.peek(65536);
    // A stream ending without a zero returns everything read so far.
    if (piece.isEmpty()) break;
    const qsizetype zero = piece.indexOf('\0');
    if (zero >= 0) {
      result += piece.left(zero);
      AStream.skip(zero + 1);
      break;
    }
    result += piece;
    AStream.skip(piece.size());
  }
  return result;
}

// A zero inside the encoded text would end the text early for the readers.
void TnSysTools::WriteStringToStreamZeroTerminated(QIODevice &AStream, const QString &AString) {
  QByteArray bytes = TnCodePage::Encode(AString);
  bytes.append('\0');
  WriteAll(AStream, bytes.constData(), bytes.size());
}

QString TnSysTools::ReadStringFromStreamZeroTerminated(QIODevice &AStream) {
  return TnCodePage::Decode(ReadBytesZeroTerminated(AStream));
}

// Only the first text of the file is read.
QString TnSysTools::ReadStringFromFileZeroTerminated(const QString &AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open '%1': %2").arg(AFileName, f.errorString()));
  return ReadStringFromStreamZeroTerminated(f);
}

void TnSysTools::WriteUTF8StringToStreamZeroTerminated(QIODevice &AStream, const QString &AString) {
  QByteArray bytes = AString.toUtf8();
  bytes.append('\0');
  WriteAll(AStream, bytes.constData(), bytes.size());
}

QString TnSysTools::ReadUTF8StringFromStreamZeroTerminated(QIODevice &AStream) {
  return TnCodePage::DecodeUtf8(ReadBytesZeroTerminated(AStream));
}
