#pragma once
// Byte-stream tools shared by the template file and the undo store:
// length-prefixed blocks (4-byte little-endian signed length, then the bytes)
// and zero-terminated texts. Picture blocks are in ToolClass.nBitmapStream.h.

#include <QByteArray>
#include <QIODevice>
#include <QString>

class TnSysTools {
public:
  TnSysTools() = delete;

  // AError: 0 fine, 1 read error; for files also 2 missing file, 3 cannot open.
  static bool StreamsAreIdentical(int &AError, QIODevice &AStream1, QIODevice &AStream2, int ABlockSize = 0);
  static bool FilesAreIdentical(int &AError, const QString &aFileName1, const QString &aFileName2, int ABlockSize = 0);

  // Writes the whole source (from its start) as one block; returns its length.
  // Raises EInOutError for a source of 2 GiB or more, which a block cannot hold.
  static qint32 WriteStreamToStream(QIODevice &AStreamSrc, QIODevice &AStreamDst);
  // Copies one block into ADst and rewinds ADst; returns the stored length.
  // Raises EReadError when the source ends before the block does.
  static qint32 ReadStreamFromStream(QIODevice &AStreamSrc, QIODevice &AStreamDst);
  // The same for a block held in memory; never allocates more than is there.
  static void WriteBlock(QIODevice &AStream, const QByteArray &ABytes);
  static QByteArray ReadBlock(QIODevice &AStream);

  // Text bytes followed by one zero byte; the readers stop at the zero (which
  // they consume) or at the end of the stream.
  static void WriteStringToStreamZeroTerminated(QIODevice &AStream, const QString &AString);
  static QString ReadStringFromStreamZeroTerminated(QIODevice &AStream);
  static QString ReadStringFromFileZeroTerminated(const QString &AFileName);
  static void WriteUTF8StringToStreamZeroTerminated(QIODevice &AStream, const QString &AString);
  static QString ReadUTF8StringFromStreamZeroTerminated(QIODevice &AStream);
  // The raw bytes before the zero, for callers that decode themselves.
  static QByteArray ReadBytesZeroTerminated(QIODevice &AStream);
};
