// The barcode comment of output images: the comment must be found by an
// independent reader (exiftool), and every byte of the image that is not the
// inserted segment must stay as the encoder wrote it.

#include "MetaXMP.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

QString S(const char *AText) { return QString::fromUtf8(AText); }

// A byte literal that may hold NUL bytes.
template <size_t N> QByteArray B(const char (&AText)[N]) { return QByteArray(AText, N - 1); }

QImage TestPicture(bool AAlpha) {
  // A transparent fill with alpha, or white without it, under a half-transparent ellipse and a
  // solid rectangle, so the encoded image has both varied pixels and, for PNG, real alpha.
  QImage img(64, 48, AAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  img.fill(AAlpha ? QColor(0, 0, 0, 0) : QColor(Qt::white));
  QPainter p(&img);
  p.setBrush(QColor(200, 40, 90, 180));
  p.drawEllipse(8, 4, 40, 36);
  p.fillRect(30, 20, 30, 20, QColor(20, 120, 220));
  return img;
}

QByteArray Encode(const char *AFormat, bool AAlpha = false) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, AFormat);
  // Quality is set only for JPEG, since the PNG writer is left at its defaults.
  if (qstrcmp(AFormat, "jpg") == 0) w.setQuality(80);
  EXPECT_TRUE(w.write(TestPicture(AAlpha))) << w.errorString().toStdString();
  return bytes;
}

// A PNG chunk built here, independently of the class under test.
QByteArray Chunk(const QByteArray &AType, const QByteArray &AData) {
  QByteArray c(4, '\0');
  // A PNG chunk starts with its data length as a big-endian 32-bit value; the type and data
  // follow, then the CRC.
  qToBigEndian<quint32>(quint32(AData.size()), c.data());
  c += AType + AData;
  // The CRC skips the first four bytes because PNG computes it over the type and the data only,
  // not over the length field.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(c.constData() + 4), uInt(c.size() - 4));
  QByteArray tail(4, '\0');
  qToBigEndian<quint32>(quint32(crc), tail.data());
  return c + tail;
}

// Offset of the first chunk of type AType in a PNG, -1 when there is none.
qsizetype ChunkOffset(const QByteArray &APng, const char *AType) {
  // The scan starts at 8 to skip the PNG signature.
  qsizetype p = 8;
  while (p + 8 <= APng.size()) {
    if (APng.mid(p + 4, 4) == AType) return p;
    // Each step skips the length, type and CRC fields (12 bytes) plus the data length read from
    // the chunk's first four bytes.
    p += qFromBigEndian<quint32>(APng.constData() + p) + 12;
  }
  return -1;
}

// Runs exiftool on AFile and returns its JSON record (with -j).
QJsonObject ExifTool(const QStringList &AArgs, const QString &AFile) {
  QProcess p;
  p.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-j")} + AArgs + QStringList{AFile});
  // exiftool has to be found on the PATH; without it every check that reads a comment back fails.
  EXPECT_TRUE(p.waitForStarted()) << "exiftool is missing (package libimage-exiftool-perl)";
  EXPECT_TRUE(p.waitForFinished(60000)) << "exiftool did not finish";
  const QByteArray out = p.readAllStandardOutput();
  const QJsonDocument doc = QJsonDocument::fromJson(out);
  EXPECT_TRUE(doc.isArray()) << out.toStdString() << p.readAllStandardError().toStdString();
  // Only one file is passed, so the JSON array holds a single record.
  return doc.array().at(0).toObject();
}

// exiftool prints number-like values as JSON numbers.
QString Text(const QJsonValue &AValue) {
  // With 'g' and 17 digits a comment such as "4711034", which exiftool returns as the number
  // 4711034, comes back as exactly "4711034".
  return AValue.isDouble() ? QString::number(AValue.toDouble(), 'g', 17) : AValue.toString();
}

// The comment bytes are in the 8-bit code page, which exiftool is told.
QString JpegComment(const QString &AFile) {
  // The code page named here has to match the one the class writes the comment in, or non-ASCII
  // characters such as those in kNonAscii would not read back.
  return Text(ExifTool({QStringLiteral("-charset"), QStringLiteral("exif=cp1252"), QStringLiteral("-UserComment")},
                       AFile)
                  .value(QStringLiteral("UserComment")));
}

QString PngComment(const QString &AFile) {
  return Text(ExifTool({QStringLiteral("-XMP-exif:UserComment")}, AFile).value(QStringLiteral("UserComment")));
}

struct TMetaPicTest : ::testing::Test {
  QTemporaryDir Dir;
  // Files live in the fixture's temporary folder, which QTemporaryDir removes when the test ends.
  QString Path(const char *AName) const { return Dir.filePath(S(AName)); }

  // Writes ABytes to a file, adds the comment in place and returns the result.
  QByteArray Commented(const char *AName, const QByteArray &ABytes, const QString &AComment) {
    WriteFileBytes(Path(AName), ABytes);
    TMetaPic pic;
    EXPECT_TRUE(pic.LoadFromFile(Path(AName)));
    pic.AddUserComment(AComment);
    // Saved under the same path, so the file is rewritten in place.
    pic.SaveToFile(Path(AName));
    return ReadFileBytes(Path(AName));
  }
};

// The second comment mixes tags, an ampersand, both quote kinds and an already escaped entity, to
// prove that the text comes back exactly as given.
const char *const kComments[] = {"4711034", "AC-17 <b>Tom & \"Jerry\"</b> 'x' &amp;"};
const char *const kNonAscii = "Zoë Müller-Øster";

} // namespace

TEST_F(TMetaPicTest, JpegExifSegmentIsLaidOutByteForByte) {
  // Five characters: padded to six bytes, length 172 + 6, count 5 + 8.
  const QByteArray expected = QByteArray::fromHex(
      "FFE1 00B2 457869660000"
      "4D4D002A00000008 0005"
      "011A0005000000010000004A"
      "011B00050000000100000052"
      "012800030000000100020000"
      "021300030000000100010000"
      "87690004000000010000005A"
      "00000000 0000000000000001 0000000000000001"
      "0005"
      "900000070000000430323332"
      "910100070000000401020300"
      "92860007 0000000D 0000009C"
      "A00000070000000430313030"
      "A001000300000001FFFF0000"
      "00000000"
      "4153434949000000"
      "4142434445 00"); // fromHex skips the spaces
  // The table is checked for its size first, so that a typo in the hex shows up here rather than
  // as a puzzling mismatch in the output.
  ASSERT_EQ(expected.size(), 180);

  const QByteArray jpg = Encode("jpg");
  // The encoder's APP0 segment follows the start marker; the tests treat the first 20 bytes as
  // these two and expect the new segment right after them.
  ASSERT_EQ(jpg.mid(2, 2), B("\xFF\xE0"));
  const QByteArray out = Commented("a.jpg", jpg, S("ABCDE"));
  EXPECT_EQ(out.mid(20, expected.size()).toHex(' '), expected.toHex(' '));
  // Header part, the new segment, the picture part: nothing else changes.
  EXPECT_EQ(out, jpg.left(20) + expected + jpg.mid(20));
  EXPECT_EQ(JpegComment(Path("a.jpg")), S("ABCDE"));

  // An even length gets no padding; the count follows the characters.
  const QByteArray even = TMetaPic::ExifSegment(S("ABCD"));
  // The total is the two marker bytes plus the segment length field, which counts itself and the
  // data.
  EXPECT_EQ(even.size(), 178);
  EXPECT_EQ(even.mid(2, 2), QByteArray::fromHex("00B0"));
  EXPECT_EQ(even.mid(132, 2), QByteArray::fromHex("000C"));
  EXPECT_EQ(even.right(4), QByteArray("ABCD"));
}

TEST_F(TMetaPicTest, JpegCommentIsReadBackAndOtherBytesStay) {
  const QByteArray jpg = Encode("jpg");
  for (const char *c : {kComments[0], kComments[1], kNonAscii}) {
    const QString comment = S(c);
    const QByteArray out = Commented("c.jpg", jpg, comment);
    const qsizetype segment = out.size() - jpg.size();
    // Removing the inserted bytes, whose size is the growth of the file, must give back the
    // encoder's output unchanged.
    EXPECT_EQ(out.left(20) + out.mid(20 + segment), jpg) << c;
    EXPECT_EQ(out.mid(20, 2), B("\xFF\xE1"));
    EXPECT_EQ(JpegComment(Path("c.jpg")), comment);
    // Qt must still decode the picture with the new segment in it.
    EXPECT_FALSE(QImage(Path("c.jpg")).isNull()) << c;
  }
}

TEST_F(TMetaPicTest, PngXmpChunkSitsBeforeTheFirstIdat) {
  const QByteArray png = Encode("png", true);
  const qsizetype idat = ChunkOffset(png, "IDAT");
  // IDAT must come after the signature and IHDR for this test to mean anything.
  ASSERT_GT(idat, 8);
  for (const char *c : kComments) {
    const QString comment = S(c);
    const QByteArray out = Commented("c.png", png, comment);
    const qsizetype chunk = ChunkOffset(out, "iTXt");
    // The first iTXt has to start at IDAT's old offset, so the packet sits directly before the
    // image data.
    ASSERT_EQ(chunk, idat) << c;
    const qsizetype chunkSize = out.size() - png.size();
    EXPECT_EQ(out.left(idat) + out.mid(idat + chunkSize), png) << c;
    // Checked against a chunk built here: length, type, data and CRC.
    const QByteArray data = out.mid(chunk + 8, chunkSize - 12);
    EXPECT_EQ(out.mid(chunk, chunkSize), Chunk("iTXt", data));
    // Per the PNG iTXt layout the keyword is followed by a NUL, zero compression flag and method,
    // and the NULs ending an empty language tag and translated keyword; the packet then opens with
    // the UTF-8 byte order mark.
    EXPECT_TRUE(data.startsWith(B("XML:com.adobe.xmp\0\0\0\0\0<?xpacket begin='\xEF\xBB\xBF'")));
    EXPECT_EQ(PngComment(Path("c.png")), comment);
    // exiftool checks every chunk's CRC here.
    EXPECT_EQ(ExifTool({S("-validate"), S("-warning"), S("-a")}, Path("c.png")).value(S("Validate")).toString(),
              S("OK"));
    const QImage back(Path("c.png"));
    // Pixels, alpha included, must survive the inserted chunk.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), TestPicture(true)) << c;
  }
}

TEST_F(TMetaPicTest, XmpPacketDropsCharactersXmlForbids) {
  // What a CSV cell may hold: control characters, a lone surrogate, U+FFFF;
  // tab, line breaks and characters beyond the BMP stay.
  const QString comment = S("A\x01" "B\x1F" "\tC\nD\rE") + QChar(0xD800) + S("F") + QChar(0xFFFF) + S("G\U0001F600&");
  // XmpPacket must give well-formed XML even for characters outside the XML character range, which
  // a CSV cell may hold.
  QXmlStreamReader xml(TMetaPic::XmpPacket(comment));
  QString text;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("li")) text = xml.readElementText();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The reader hands back the CR as a line feed, as XML readers do with line ends; the characters
  // XML forbids are gone and the rest keep their order.
  EXPECT_EQ(text, S("AB\tC\nD\nEFG\U0001F600&"));
}

TEST_F(TMetaPicTest, XmpPacketTextWithEscapedComment) {
  // Markup in the comment must arrive as entities, while attribute values in the packet use single
  // quotes.
  EXPECT_EQ(TMetaPic::XmpPacket(S("<a href=\"x\">&</a>")),
            QByteArray("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Tolvex XMP 1.15'>\n"
                       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                       "\n"
                       " <rdf:Description rdf:about=''\n"
                       "  xmlns:exif='http://ns.adobe.com/exif/1.0/'>\n"
                       "  <exif:UserComment>\n"
                       "   <rdf:Alt>\n"
                       "    <rdf:li xml:lang='x-default'>&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;</rdf:li>\n"
                       "   </rdf:Alt>\n"
                       "  </exif:UserComment>\n"
                       " </rdf:Description>\n"
                       "</rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end='r'?>"));
}

TEST_F(TMetaPicTest, PngCommentOutsideAsciiIsUtf8AndReadsBack) {
  const QByteArray out = Commented("n.png", Encode("png"), S(kNonAscii));
  // The element text holds the UTF-8 form of kNonAscii, not the 8-bit code page used for JPEG.
  EXPECT_TRUE(out.contains("<rdf:li xml:lang='x-default'>Zo\xC3\xAB M\xC3\xBCller-\xC3\x98ster</rdf:li>"));
  EXPECT_EQ(PngComment(Path("n.png")), S(kNonAscii));
}

TEST_F(TMetaPicTest, ExistingExifSegmentIsReplaced) {
  const QByteArray jpg = Encode("jpg");
  const QByteArray fresh = Commented("fresh.jpg", jpg, S("NEW-1"));

  // Our own earlier comment.
  WriteFileBytes(Path("old.jpg"), Commented("tmp.jpg", jpg, S("an old and longer comment")));
  // Replacing a longer comment must give the same bytes as commenting the clean picture, so
  // nothing of the old segment is left.
  EXPECT_EQ(Commented("old.jpg", ReadFileBytes(Path("old.jpg")), S("NEW-1")), fresh);
  EXPECT_EQ(JpegComment(Path("old.jpg")), S("NEW-1"));

  // A foreign EXIF segment followed by an XMP APP1 segment: only the EXIF one goes.
  const QByteArray foreignExif = QByteArray::fromHex("FFE1 0016") + B("Exif\0\0") +
                                 QByteArray::fromHex("49492A00 08000000 0000 00000000");
  // The length field counts its own two bytes and the data, so the whole segment is two marker
  // bytes longer than that field.
  ASSERT_EQ(foreignExif.size(), 2 + 0x16);
  const QByteArray xmpData = B("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
  QByteArray xmpApp1 = QByteArray::fromHex("FFE1") + QByteArray(2, '\0') + xmpData;
  // The APP1 length is written big-endian and counts its own two bytes.
  qToBigEndian<quint16>(quint16(xmpData.size() + 2), xmpApp1.data() + 2);
  const QByteArray withBoth = jpg.left(20) + foreignExif + xmpApp1 + jpg.mid(20);
  const QByteArray out = Commented("foreign.jpg", withBoth, S("NEW-1"));
  // The new EXIF segment takes the foreign one's place after the header, and the XMP segment stays
  // behind it unchanged.
  EXPECT_EQ(out, fresh.left(fresh.size() - jpg.size() + 20) + xmpApp1 + jpg.mid(20));
  EXPECT_EQ(JpegComment(Path("foreign.jpg")), S("NEW-1"));

  // Adding twice in memory keeps one segment.
  TMetaPic pic;
  ASSERT_TRUE(pic.LoadFromBytes(jpg));
  pic.AddUserComment(S("first"));
  pic.AddUserComment(S("NEW-1"));
  // The second AddUserComment replaces the first, so the bytes match a single comment.
  EXPECT_EQ(pic.SaveToBytes(), fresh);
}

TEST_F(TMetaPicTest, JpegWithoutApp0GetsTheSegmentAfterTheStartMarker) {
  const QByteArray jpg = Encode("jpg");
  // Dropping the 18 bytes after the start marker leaves a JPEG without APP0.
  const QByteArray bare = jpg.left(2) + jpg.mid(20);
  const QByteArray out = Commented("bare.jpg", bare, S("4711"));
  EXPECT_EQ(out, bare.left(2) + TMetaPic::ExifSegment(S("4711")) + bare.mid(2));
  EXPECT_EQ(JpegComment(Path("bare.jpg")), S("4711"));
}

TEST_F(TMetaPicTest, EmptyCommentAddsNothing) {
  for (const QByteArray &image : {Encode("jpg"), Encode("png", true)}) {
    WriteFileBytes(Path("e.img"), image);
    TMetaPic pic;
    // With an empty comment the call reports success and the file keeps its bytes, for both
    // formats.
    EXPECT_TRUE(pic.AddCommentAndSave(Path("e.img"), QString(), QString()));
    EXPECT_EQ(ReadFileBytes(Path("e.img")), image);
  }
}

TEST_F(TMetaPicTest, PngSegmentsAndExistingTextChunk) {
  const QByteArray png = Encode("png", true);
  const qsizetype idat = ChunkOffset(png, "IDAT");
  // Two iTXt chunks, the second after the image data: the last one takes the packet.
  const QByteArray first = Chunk("iTXt", B("Title\0\0\0\0\0A"));
  const QByteArray last = Chunk("iTXt", B("Author\0\0\0\0\0B"));
  const qsizetype iend = ChunkOffset(png, "IEND");
  // One iTXt before the image data and one between the last IDAT and IEND.
  const QByteArray withText = png.left(idat) + first + png.mid(idat, iend - idat) + last + png.mid(iend);

  TMetaPic pic;
  ASSERT_TRUE(pic.LoadFromBytes(withText));
  EXPECT_TRUE(pic.IsPNG());
  EXPECT_FALSE(pic.IsJPG());
  EXPECT_EQ(pic.FileExt(), S(".png"));
  // At least IHDR, the first iTXt, IDAT, the last iTXt and IEND.
  ASSERT_GE(pic.Segments().size(), 5u);
  EXPECT_EQ(pic.Segments().front().FName, S("IHDR"));
  EXPECT_EQ(pic.Segments().back().FName, S("IEND"));
  EXPECT_EQ(pic.Segments()[size_t(pic.IDatSegment())].FName, S("IDAT"));
  // FDataStream holds the whole chunk, length and CRC included, since it equals what Chunk builds.
  EXPECT_EQ(pic.Segments()[size_t(pic.IDatSegment()) - 1].FDataStream, first);
  // Loading and saving without a comment must reproduce the input byte for byte.
  EXPECT_EQ(pic.SaveToBytes(), withText);

  pic.AddUserComment(S("4711"));
  const QByteArray out = pic.SaveToBytes();
  QByteArray data = B("XML:com.adobe.xmp\0\0\0\0\0");
  data += TMetaPic::XmpPacket(S("4711"));
  // The last iTXt is rewritten in its own place after the image data, not moved before IDAT, and
  // the first one is left alone.
  EXPECT_EQ(out, png.left(idat) + first + png.mid(idat, iend - idat) + Chunk("iTXt", data) + png.mid(iend));
}

TEST_F(TMetaPicTest, DamagedOrForeignInputIsRefused) {
  const QByteArray jpg = Encode("jpg");
  const QByteArray png = Encode("png");
  const qsizetype idat = ChunkOffset(png, "IDAT");
  // The lambdas take the bytes by value and patch a big-endian field of the copy, so jpg and png
  // stay intact for the other cases.
  auto withBe32 = [](QByteArray ABytes, qsizetype AAt, quint32 AValue) {
    qToBigEndian<quint32>(AValue, ABytes.data() + AAt);
    return ABytes;
  };
  auto withBe16 = [](QByteArray ABytes, qsizetype AAt, quint16 AValue) {
    qToBigEndian<quint16>(AValue, ABytes.data() + AAt);
    return ABytes;
  };
  struct {
    const char *Name;
    QByteArray Bytes;
    bool Result; // neither format loads as true, with nothing kept
  } cases[] = {
      {"empty", QByteArray(), true},
      {"text", QByteArray("just some text, not a picture"), true},
      {"half a signature", png.left(5), true},
      {"jpeg cut in the entropy data", jpg.left(jpg.size() / 2), false},
      {"jpeg cut in a header segment", jpg.left(30), false},
      {"jpeg start marker only", jpg.left(2), false},
      {"app0 length beyond the file", withBe16(jpg.left(40), 4, 0xFFFF), false},
      {"app0 length below two", withBe16(jpg, 4, 1), false},
      {"exif length beyond the file",
       jpg.left(20) + QByteArray::fromHex("FFE1 7FFF") + B("Exif\0\0") + jpg.mid(20, 50), false},
      {"segment length zero", jpg.left(20) + QByteArray::fromHex("FFDB 0000") + jpg.mid(20), false},
      {"png signature only", png.left(8), false},
      {"png cut before IEND", png.left(png.size() - 12), false},
      {"png cut inside a chunk", png.left(idat + 20), false},
      {"png chunk length beyond the file", withBe32(png, idat, 0x7FFFFFF0u), false},
      {"png chunk length above 2^31", withBe32(png, idat, 0xFFFFFFFFu), false},
      {"png first chunk not IHDR", png.left(8) + png.mid(idat), false},
  };
  // Whatever the input, a failed load must leave the object empty, so adding a comment does
  // nothing and saving yields no bytes.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TMetaPic pic;
    EXPECT_EQ(pic.LoadFromBytes(c.Bytes), c.Result);
    EXPECT_TRUE(pic.Segments().empty());
    EXPECT_FALSE(pic.IsJPG() || pic.IsPNG());
    EXPECT_TRUE(pic.FileExt().isEmpty());
    pic.AddUserComment(S("4711"));
    EXPECT_TRUE(pic.SaveToBytes().isEmpty());
    // SaveToFile with nothing loaded throws and creates no file.
    EXPECT_THROW(pic.SaveToFile(Path("x.jpg")), EArgumentError);
    EXPECT_FALSE(QFile::exists(Path("x.jpg")));

    // The swallowing form leaves the file as it was.
    WriteFileBytes(Path("bad.img"), c.Bytes);
    // Here the errors are not passed on: the call returns true and the damaged file keeps its
    // bytes.
    EXPECT_TRUE(pic.AddCommentAndSave(Path("bad.img"), S("4711"), QString()));
    EXPECT_EQ(ReadFileBytes(Path("bad.img")), c.Bytes);
  }
}

TEST_F(TMetaPicTest, FilesStreamsAndExtensions) {
  const QByteArray jpg = Encode("jpg");
  const QByteArray png = Encode("png");
  TMetaPic pic;
  EXPECT_THROW(pic.LoadFromFile(Path("missing.jpg")), EInOutError);
  // The failed load is swallowed too: true comes back and no output file appears.
  EXPECT_TRUE(pic.AddCommentAndSave(Path("missing.jpg"), S("1"), Path("out.jpg")));
  EXPECT_FALSE(QFile::exists(Path("out.jpg")));

  QBuffer closed;
  EXPECT_THROW(pic.LoadFromStream(closed), EInOutError);

  // The stream is read from its start, wherever it stands.
  QByteArray bytes = png;
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  // The stream is positioned mid-file on purpose; LoadFromStream must still read the whole
  // picture.
  buf.seek(100);
  EXPECT_TRUE(pic.LoadFromStream(buf));
  EXPECT_EQ(pic.SaveToBytes(), png);

  // A missing or one-character extension is replaced by the loaded kind's.
  ASSERT_TRUE(QDir(Dir.path()).mkdir(S("f.d")));
  struct {
    const char *Given;
    const char *Written;
  } names[] = {{"f.d/plain", "f.d/plain.png"}, {"f.d/dot.", "f.d/dot.png"}, {"f.d/blank. ", "f.d/blank.png"},
               {"f.d/kept.PNG", "f.d/kept.PNG"}, {"f.d/other.xy", "f.d/other.xy"}};
  for (const auto &n : names) {
    pic.SaveToFile(Path(n.Given));
    EXPECT_EQ(ReadFileBytes(Path(n.Written)), png) << n.Given;
  }

  // The stream form saves to the given name; a later failure leaves the old file.
  QByteArray jpgBytes = jpg;
  QBuffer jpgBuf(&jpgBytes);
  jpgBuf.open(QIODevice::ReadOnly);
  // In this form the output path comes before the comment, and "s" gets the loaded kind's ".jpg".
  EXPECT_TRUE(pic.AddCommentAndSave(jpgBuf, Path("s"), S("4711")));
  EXPECT_EQ(ReadFileBytes(Path("s.jpg")), jpg.left(20) + TMetaPic::ExifSegment(S("4711")) + jpg.mid(20));
  QBuffer textBuf;
  textBuf.setData("no picture");
  textBuf.open(QIODevice::ReadOnly);
  // The text stream does not load, so s.jpg keeps the comment written just before.
  EXPECT_TRUE(pic.AddCommentAndSave(textBuf, Path("s.jpg"), S("4711")));
  EXPECT_EQ(JpegComment(Path("s.jpg")), S("4711"));

  // Into a folder that does not exist.
  ASSERT_TRUE(pic.LoadFromBytes(jpg));
  // A missing parent folder is not created; the save throws instead.
  EXPECT_THROW(pic.SaveToFile(Path("no/such/x.jpg")), EInOutError);
}

TEST_F(TMetaPicTest, LongestJpegComment) {
  const QByteArray jpg = Encode("jpg");
  // Each 'A' takes one byte in the code page, so this fills the comment to its limit.
  const QString longest(TMetaPic::MaxExifCommentBytes, u'A');
  const QByteArray segment = TMetaPic::ExifSegment(longest);
  EXPECT_EQ(segment.mid(2, 2), QByteArray::fromHex("FFFE"));
  const QByteArray out = Commented("long.jpg", jpg, longest);
  EXPECT_EQ(JpegComment(Path("long.jpg")), longest);
  // The file grows by the two marker bytes plus 0xFFFE, the length the segment reports.
  EXPECT_EQ(out.size(), jpg.size() + 2 + 0xFFFE);

  TMetaPic pic;
  ASSERT_TRUE(pic.LoadFromBytes(jpg));
  // One character more throws and leaves the loaded picture as it was.
  EXPECT_THROW(pic.AddUserComment(longest + u'A'), EArgumentError);
  EXPECT_EQ(pic.SaveToBytes(), jpg);
}

TEST_F(TMetaPicTest, EveryCutOfAnImageIsRefused) {
  for (const QByteArray &image : {Encode("jpg"), Encode("png", true)}) {
    // Prefixes shorter than the PNG signature (8 bytes) or the JPEG start marker (2 bytes) are no
    // known kind and load as true.
    const qsizetype known = image.startsWith("\x89PNG") ? 8 : 2; // shorter cuts are no known kind
    for (qsizetype n = 0; n < image.size(); ++n) {
      TMetaPic pic;
      // Every other proper prefix is refused; either way no segments are kept.
      ASSERT_EQ(pic.LoadFromBytes(image.left(n)), n < known) << n;
      ASSERT_TRUE(pic.Segments().empty()) << n;
    }
    TMetaPic pic;
    EXPECT_TRUE(pic.LoadFromBytes(image));
    EXPECT_EQ(pic.SaveToBytes(), image);
  }
}
