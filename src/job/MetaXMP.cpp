#include "MetaXMP.h"

#include "Obj.nErrors.h"
#include "ToolClass.nCodePage.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <exception>

namespace {

const QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

uint ByteAt(const QByteArray &ABytes, qsizetype AIndex) { return uchar(ABytes[AIndex]); }

uint Be16(const QByteArray &ABytes, qsizetype AIndex) {
  return ByteAt(ABytes, AIndex) << 8 | ByteAt(ABytes, AIndex + 1);
}

quint32 Be32(const QByteArray &ABytes, qsizetype AIndex) {
  return qFromBigEndian<quint32>(ABytes.constData() + AIndex);
}

void AppendBe16(QByteArray &ABytes, uint AValue) {
  ABytes.append(char(AValue >> 8 & 0xFF));
  ABytes.append(char(AValue & 0xFF));
}

void AppendBe32(QByteArray &ABytes, quint32 AValue) {
  AppendBe16(ABytes, AValue >> 16);
  AppendBe16(ABytes, AValue & 0xFFFF);
}

// Walks the marker segments from AFrom up to the start of scan and looks for
// the end-of-image marker behind it, so that a cut or garbled JPEG is refused
// before anything is inserted into it.
bool JpgIsComplete(const QByteArray &ABytes, qsizetype AFrom) {
  const qsizetype size = ABytes.size();
  qsizetype p = AFrom;
  for (;;) {
    if (size - p < 2 || ByteAt(ABytes, p) != 0xFF) return false;
    const uint marker = ByteAt(ABytes, p + 1);
    if (marker == 0xFF) { // fill byte
      ++p;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length field
      p += 2;
      continue;
    }
    if (marker == 0x00 || marker == 0xD8 || marker == 0xD9) return false;
    if (size - p < 4) return false;
    const qsizetype length = Be16(ABytes, p + 2);
    if (length < 2 || length > size - p - 2) return false;
    p += 2 + length;
    // Entropy-coded data stuff every FF byte, so FF D9 only ends the image.
    if (marker == 0xDA) return ABytes.indexOf(QByteArrayView("\xFF\xD9", 2), p) >= 0;
  }
}

} // namespace

void TMetaPic::Clear() {
  FSegments.clear();
  FIsJPG = false;
  FIsPNG = false;
  FiDatSegment = -1;
  FFileExt.clear();
}

bool TMetaPic::LoadFromStream(QIODevice &AStream) {
  if (!AStream.isReadable()) {
    Clear();
    throw EInOutError(QStringLiteral("Cannot read the image: the stream is not open for reading"));
  }
  if (!AStream.isSequential() && !AStream.seek(0)) {
    Clear();
    throw EInOutError(QStringLiteral("Cannot read the image: %1").arg(AStream.errorString()));
  }
  return LoadFromBytes(AStream.readAll());
}

bool TMetaPic::LoadFromBytes(const QByteArray &ABytes) {
  Clear();
  bool ok = true;
  if (ABytes.startsWith(kPngSignature))
    ok = CutPng(ABytes);
  else if (ABytes.size() >= 2 && ByteAt(ABytes, 0) == 0xFF && ByteAt(ABytes, 1) == 0xD8)
    ok = CutJpg(ABytes);
  // Anything else is not ours to change: nothing is kept and nothing written.
  if (!ok) Clear();
  return ok;
}

bool TMetaPic::LoadFromFile(const QString &AFilename) {
  QFile f(AFilename);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open image \"%1\": %2").arg(AFilename, f.errorString()));
  return LoadFromStream(f);
}

bool TMetaPic::CutJpg(const QByteArray &ABytes) {
  const qsizetype size = ABytes.size();
  // Header part: the start-of-image marker and, when present, the APP0
  // segment right behind it (20 bytes for the JFIF segment of the encoder).
  qsizetype header = 2;
  if (size >= 4 && ByteAt(ABytes, 2) == 0xFF && ByteAt(ABytes, 3) == 0xE0) {
    if (size < 6) return false;
    const qsizetype length = Be16(ABytes, 4);
    if (length < 2 || length > size - 4) return false;
    header = 4 + length;
  }
  // An EXIF segment right after the header is dropped: ours replaces it.
  qsizetype picture = header;
  if (size - header >= 4 && ByteAt(ABytes, header) == 0xFF && ByteAt(ABytes, header + 1) == 0xE1) {
    const qsizetype length = Be16(ABytes, header + 2);
    if (length < 2 || length > size - header - 2) return false;
    if (length >= 7 && QByteArrayView(ABytes).sliced(header + 4, 5) == QByteArrayView("Exif\0", 5))
      picture = header + 2 + length;
  }
  if (!JpgIsComplete(ABytes, picture)) return false;

  FSegments.push_back({ABytes.left(header), QStringLiteral("JPGHDR")});
  FSegments.push_back({ABytes.mid(picture), QStringLiteral("JPGPIC")});
  FIsJPG = true;
  FFileExt = QStringLiteral(".jpg");
  return true;
}

bool TMetaPic::CutPng(const QByteArray &ABytes) {
  const qsizetype size = ABytes.size();
  qsizetype p = kPngSignature.size();
  for (;;) {
    // Length, type and CRC must be there, and the data must fit in what is
    // left: the length field is never trusted beyond the bytes we hold.
    if (size - p < 12) return false;
    const quint32 length = Be32(ABytes, p);
    if (length > 0x7FFFFFFFu || qsizetype(length) > size - p - 12) return false;
    const QByteArray type = ABytes.mid(p + 4, 4);
    if (FSegments.empty() && type != "IHDR") return false;
    FSegments.push_back({ABytes.mid(p, qsizetype(length) + 12), QString::fromLatin1(type)});
    if (type == "IDAT" && FiDatSegment < 0) FiDatSegment = int(FSegments.size()) - 1;
    p += qsizetype(length) + 12;
    if (type == "IEND") {
      FIsPNG = true;
      FFileExt = QStringLiteral(".png");
      return true;
    }
  }
}

void TMetaPic::SaveToStream(QIODevice &AStream) const {
  if (FSegments.empty() || !(FIsJPG || FIsPNG)) return;
  auto write = [&AStream](QByteArrayView ABytes) {
    if (AStream.write(ABytes.data(), ABytes.size()) != ABytes.size())
      throw EInOutError(QStringLiteral("Cannot write the image: %1").arg(AStream.errorString()));
  };
  if (FIsPNG) write(kPngSignature);
  for (const TDataSegment &s : FSegments) write(s.FDataStream);
}

QByteArray TMetaPic::SaveToBytes() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  SaveToStream(buffer);
  return bytes;
}

void TMetaPic::SaveToFile(const QString &AFilename) const {
  if (FSegments.empty() || !(FIsJPG || FIsPNG))
    throw EArgumentError(QStringLiteral("Cannot save \"%1\": no JPEG or PNG image is loaded").arg(AFilename));
  QString name = AFilename;
  const qsizetype folderEnd = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  const qsizetype dot = name.lastIndexOf(u'.');
  const bool hasExt = dot > folderEnd;
  if (!hasExt || name.mid(dot).trimmed().size() < 2) name = (hasExt ? name.left(dot) : name) + FFileExt;

  QSaveFile f(name);
  if (!TnFile::OpenSaveFile(f))
    throw EInOutError(QStringLiteral("Cannot create image \"%1\": %2").arg(name, f.errorString()));
  SaveToStream(f);
  if (!f.commit()) throw EInOutError(QStringLiteral("Cannot save image \"%1\": %2").arg(name, f.errorString()));
}

void TMetaPic::AddUserComment(const QString &AUserComment) {
  if (FSegments.empty() || AUserComment.isEmpty()) return;
  if (FIsJPG)
    AddJpgExifUserComment(AUserComment);
  else if (FIsPNG)
    AddPngXmp(AUserComment);
}

void TMetaPic::AddJpgExifUserComment(const QString &AUserComment) {
  if (!FIsJPG || FSegments.empty() || AUserComment.isEmpty()) return;
  TDataSegment exif{ExifSegment(AUserComment), QStringLiteral("EXIF")};
  // A second comment replaces the first instead of stacking EXIF segments.
  if (FSegments.size() > 1 && FSegments[1].FName == QLatin1String("EXIF"))
    FSegments[1] = std::move(exif);
  else
    FSegments.insert(FSegments.begin() + 1, std::move(exif));
}

void TMetaPic::AddPngXmp(const QString &AUserComment) {
  QByteArray data("XML:com.adobe.xmp");
  data.append(5, '\0'); // keyword end, uncompressed, no language, no translated keyword
  data += XmpPacket(AUserComment);
  TDataSegment chunk{PngChunk("iTXt", data), QStringLiteral("iTXt")};

  for (auto it = FSegments.rbegin(); it != FSegments.rend(); ++it)
    if (it->FName == QLatin1String("iTXt")) {
      *it = std::move(chunk);
      return;
    }
  if (FiDatSegment < 0) {
    FSegments.push_back(std::move(chunk));
    return;
  }
  FSegments.insert(FSegments.begin() + FiDatSegment, std::move(chunk));
  ++FiDatSegment;
}

QByteArray TMetaPic::ExifSegment(const QString &AUserComment) {
  QByteArray text = TnCodePage::Encode(AUserComment);
  // The count covers the bytes actually written, so that it never points
  // past the segment (a character outside the code page becomes one "?").
  const uint count = uint(text.size()) + 8;
  if (text.size() % 2) text.append('\0');
  if (text.size() > MaxExifCommentBytes)
    throw EArgumentError(QStringLiteral("The comment \"%1...\" of %2 bytes is too long for an EXIF segment "
                                        "(at most %3 bytes)")
                             .arg(AUserComment.left(20))
                             .arg(text.size())
                             .arg(MaxExifCommentBytes));

  QByteArray s;
  s.reserve(174 + text.size());
  s.append("\xFF\xE1", 2);
  AppendBe16(s, 172 + uint(text.size()));
  s.append("Exif\0\0", 6);
  // TIFF header, big-endian; offsets below count from its first byte.
  s.append("MM\x00\x2A\x00\x00\x00\x08", 8);
  // IFD0
  s.append("\x00\x05", 2);
  s.append("\x01\x1A\x00\x05\x00\x00\x00\x01\x00\x00\x00\x4A", 12); // XResolution
  s.append("\x01\x1B\x00\x05\x00\x00\x00\x01\x00\x00\x00\x52", 12); // YResolution
  s.append("\x01\x28\x00\x03\x00\x00\x00\x01\x00\x02\x00\x00", 12); // ResolutionUnit: inch
  s.append("\x02\x13\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00", 12); // YCbCrPositioning: centred
  s.append("\x87\x69\x00\x04\x00\x00\x00\x01\x00\x00\x00\x5A", 12); // Exif IFD pointer
  s.append("\x00\x00\x00\x00", 4);
  s.append("\x00\x00\x00\x00\x00\x00\x00\x01", 8); // XResolution 0/1
  s.append("\x00\x00\x00\x00\x00\x00\x00\x01", 8); // YResolution 0/1
  // Exif IFD
  s.append("\x00\x05", 2);
  s.append("\x90\x00\x00\x07\x00\x00\x00\x04"
           "0232",
           12);                                                     // ExifVersion
  s.append("\x91\x01\x00\x07\x00\x00\x00\x04\x01\x02\x03\x00", 12); // ComponentsConfiguration
  s.append("\x92\x86\x00\x07\x00\x00", 6);                          // UserComment
  AppendBe16(s, count);
  s.append("\x00\x00\x00\x9C", 4);
  s.append("\xA0\x00\x00\x07\x00\x00\x00\x04"
           "0100",
           12);                                                     // FlashpixVersion
  s.append("\xA0\x01\x00\x03\x00\x00\x00\x01\xFF\xFF\x00\x00", 12); // ColorSpace: uncalibrated
  s.append("\x00\x00\x00\x00", 4);
  s.append("ASCII\0\0\0", 8);
  s += text;
  return s;
}

namespace {

// Without the characters XML 1.0 does not allow at all (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired
// surrogates): one of them makes the whole packet unreadable.
QString XmlText(const QString &AText) {
  QString r;
  r.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    const char16_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
      r += c;
      r += AText[++i];
      continue;
    }
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    r += c;
  }
  return r;
}

} // namespace

QByteArray TMetaPic::XmpPacket(const QString &AUserComment) {
  QByteArray p;
  p += "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
  p += "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Tolvex XMP 1.15'>\n";
  p += "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
  p += "\n";
  p += " <rdf:Description rdf:about=''\n";
  p += "  xmlns:exif='http://ns.adobe.com/exif/1.0/'>\n";
  p += "  <exif:UserComment>\n";
  p += "   <rdf:Alt>\n";
  p += "    <rdf:li xml:lang='x-default'>";
  // UTF-8: the packet declares it with its byte-order mark, and an iTXt
  // chunk holds nothing else; 8-bit text would make both unreadable.
  p += XmlText(AUserComment).toHtmlEscaped().toUtf8();
  p += "</rdf:li>\n";
  p += "   </rdf:Alt>\n";
  p += "  </exif:UserComment>\n";
  p += " </rdf:Description>\n";
  p += "</rdf:RDF>\n";
  p += "</x:xmpmeta>\n";
  p += "<?xpacket end='r'?>";
  return p;
}

QByteArray TMetaPic::PngChunk(const QByteArray &AType, const QByteArray &AData) {
  QByteArray chunk;
  chunk.reserve(AData.size() + 12);
  AppendBe32(chunk, quint32(AData.size()));
  chunk += AType;
  chunk += AData;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(chunk.size() - 4));
  AppendBe32(chunk, quint32(crc));
  return chunk;
}

bool TMetaPic::AddCommentAndSave(QIODevice &AStream, const QString &AFilename, const QString &AUserComment) {
  try {
    LoadFromStream(AStream);
    AddUserComment(AUserComment);
    SaveToFile(AFilename);
  } catch (const std::exception &) {
    // The caller only wants the comment when it can be had.
  }
  return true;
}

bool TMetaPic::AddCommentAndSave(const QString &AFilename, const QString &AUserComment, const QString &ANewFilename) {
  try {
    LoadFromFile(AFilename);
    AddUserComment(AUserComment);
    SaveToFile(ANewFilename.size() < 2 ? AFilename : ANewFilename);
  } catch (const std::exception &) {
    // The caller only wants the comment when it can be had.
  }
  return true;
}
