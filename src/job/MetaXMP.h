#pragma once
// Puts the person's barcode as a user comment into an already encoded JPEG or
// PNG without re-encoding it: the image is cut into segments, a comment
// segment is inserted and the segments are written out again. A JPEG gets an
// EXIF APP1 segment with UserComment, a PNG an iTXt chunk with an XMP packet
// holding exif:UserComment. All other bytes stay as they were.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <vector>

// One piece of the image, exactly as it is written back (a PNG chunk with its
// length, type and CRC fields).
class TDataSegment {
public:
  QByteArray FDataStream;
  // "JPGHDR", "JPGPIC" or "EXIF" for JPEG pieces; the chunk type for PNG.
  QString FName;
};

class TMetaPic {
public:
  TMetaPic() = default;

  // Clears everything and cuts the image read from the stream's start. True
  // for a complete JPEG or PNG, and (with nothing kept) for data that is
  // neither; false for a damaged JPEG or PNG, which also keeps nothing.
  // Never raises for bad content.
  bool LoadFromStream(QIODevice &AStream);
  bool LoadFromBytes(const QByteArray &ABytes);
  // Raises EInOutError when the file cannot be opened.
  bool LoadFromFile(const QString &AFilename);

  // Writes nothing unless a JPEG or PNG is loaded; EInOutError on write failure.
  void SaveToStream(QIODevice &AStream) const;
  QByteArray SaveToBytes() const;
  // An extension shorter than 2 characters is replaced by FileExt(). Written
  // atomically. With no JPEG or PNG loaded it raises EArgumentError instead of
  // leaving an empty file; EInOutError when the file cannot be written.
  void SaveToFile(const QString &AFilename) const;

  // Nothing happens without a loaded image or with an empty comment. A JPEG
  // comment longer than an APP1 segment can hold raises EArgumentError.
  void AddUserComment(const QString &AUserComment);
  void AddJpgExifUserComment(const QString &AUserComment);

  // Load, add the comment, save; every error is swallowed. Always true.
  bool AddCommentAndSave(QIODevice &AStream, const QString &AFilename, const QString &AUserComment);
  // Saves to ANewFilename, or over AFilename when ANewFilename has fewer than
  // 2 characters.
  bool AddCommentAndSave(const QString &AFilename, const QString &AUserComment, const QString &ANewFilename);

  // The XMP packet text of the PNG comment in UTF-8; the comment inside is
  // XML-escaped.
  static QByteArray XmpPacket(const QString &AUserComment);
  // The whole APP1 segment of the JPEG comment, marker included.
  static QByteArray ExifSegment(const QString &AUserComment);
  // A complete PNG chunk: length, type, data and CRC-32 of type and data.
  static QByteArray PngChunk(const QByteArray &AType, const QByteArray &AData);

  const std::vector<TDataSegment> &Segments() const { return FSegments; }
  bool IsJPG() const { return FIsJPG; }
  bool IsPNG() const { return FIsPNG; }
  // Index of the first "IDAT" segment, -1 when there is none.
  int IDatSegment() const { return FiDatSegment; }
  // ".jpg" or ".png" after a successful load, else empty.
  const QString &FileExt() const { return FFileExt; }

  // The longest comment (in bytes) that fits an APP1 segment: its 16-bit
  // length holds 172 bytes besides the comment, padded to even length.
  static constexpr int MaxExifCommentBytes = 65362;

private:
  void Clear();
  bool CutJpg(const QByteArray &ABytes);
  bool CutPng(const QByteArray &ABytes);
  void AddPngXmp(const QString &AUserComment);

  std::vector<TDataSegment> FSegments;
  bool FIsJPG = false;
  bool FIsPNG = false;
  int FiDatSegment = -1;
  QString FFileExt;
};
