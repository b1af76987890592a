#pragma once
// One output image: painted from a template document, encoded as JPEG or PNG
// with the person's barcode as image comment, written atomically, and
// optionally added as a page of the job's PDF.

#include "Obj.nStringList.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class TDocRenderer;

// One PDF page, encoded by the thread that made the image, so that adding it
// to the document only copies bytes. Opaque pages of JPEG images are
// embedded as JPEG; pages of PNG images and pages with transparency are
// deflated without loss, the alpha as a soft mask.
struct TPdfPage {
  // Well above the usual export quality: the PDF is what gets printed.
  static constexpr int kJpegQuality = 95;

  int Width = 0;
  int Height = 0;
  bool Jpeg = false; // Colour holds a JPEG file; else deflated RGB rows
  bool Gray = false; // the JPEG has one grey channel
  QByteArray Colour; // deflated rows each start with a PNG "Up" filter byte
  QByteArray Alpha;  // deflated 8-bit alpha rows, same form; empty: opaque

  bool IsEmpty() const { return Colour.isEmpty(); }
  // AJpeg: the image may be kept as JPEG (it goes out as one anyway).
  // Raises EInOutError when it cannot be encoded.
  static TPdfPage Encode(const QImage &ABitmap, bool AJpeg);
  // Encode, taking AJpegBytes (a JPEG of the same opaque image, of at
  // least kJpegQuality) as they are.
  static TPdfPage FromJpeg(const QImage &ABitmap, const QByteArray &AJpegBytes);
  // The page of an image file made before: a JPEG of one or three channels
  // goes in as its bytes are, anything else decoded and deflated without
  // loss. None for an empty file or one that is no readable image.
  static std::optional<TPdfPage> FromFile(const QString &AFilename);
};

// A PDF of image pages, each page exactly the size of its image (one pixel
// per PDF unit). Written atomically: nothing appears under the file name
// until Finish, and a document without pages is never written. Pages go to
// the disk as they are added.
class TPdfOutput {
public:
  explicit TPdfOutput(const QString &AFilename);
  ~TPdfOutput();
  TPdfOutput(const TPdfOutput &) = delete;
  TPdfOutput &operator=(const TPdfOutput &) = delete;

  const QString &Filename() const { return FFilename; }
  // Raises EInOutError when the file cannot be written.
  void AddPage(const QImage &ABitmap) { AddPage(TPdfPage::Encode(ABitmap, true)); }
  void AddPage(const TPdfPage &APage);
  int PageCount() const { return FPageCount; }
  // Writes the file; false (and no file) when no page was added. Raises
  // EInOutError when it cannot be written.
  bool Finish();
  // Drops everything; an existing file of the name stays as it was.
  void Cancel();

private:
  struct TDoc;
  QString FFilename;
  std::unique_ptr<TDoc> FDoc;
  int FPageCount = 0;
};

// What became of a combination.
enum class TOutputResult { Made, Existed, MissingPhotos };

namespace TOutputImage {

// Encodes by the file's extension (".jpg": JPEG of AQuality 0..100, ".png":
// PNG with alpha), adds ABarCode as comment unless it is empty and writes the
// file atomically, creating its folder. The image's resolution goes into the
// file (JFIF density, pHYs). With APdfPage, the image's PDF page is encoded
// there too. Raises EInOutError or EArgumentError.
void SaveBitmapWithMetaData(const QString &AFilename, const QImage &ABitmap, int AQuality, const QString &ABarCode,
                            TPdfPage *APdfPage = nullptr);

// Where the image is made but never shown, the comment of a "group" image is empty.
QString CommentFor(const QString &AOutputImageType, const QString &ABarCode);

struct TRequest {
  QString FileName;
  QString Comment;
  int Quality = 80;
  bool SkipImagesWithMissingPhotos = true;
};

// Paints the document of ARenderer with APlaceholders and writes the image,
// which is left in ABitmap (its buffer is reused when it fits and is not
// shared), and its PDF page into APdfPage when given. With a picture missing
// and skipping asked for, an empty file marks the combination as done
// instead.
TOutputResult Render(TDocRenderer &ARenderer, const TnStringList &APlaceholders, const TRequest &ARequest,
                     QImage &ABitmap, TPdfPage *APdfPage = nullptr);

// The same pixels as RGB32 without a copy when every pixel is opaque (a
// premultiplied opaque pixel is stored as RGB32 stores it); else AImage.
// The result must not outlive AImage.
QImage OpaqueView(const QImage &AImage);

} // namespace TOutputImage
