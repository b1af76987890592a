#pragma once
// One output image: painted from a template document, encoded as JPEG or PNG
// with the person's barcode as image comment, written atomically, and
// optionally added as a page of the job's PDF.

#include "Obj.nStringList.h"

#include <QImage>
#include <QString>

#include <memory>

class TDocRenderer;
class QPainter;
class QPdfWriter;
class QSaveFile;

// A PDF of image pages, each page exactly the size of its image (one pixel
// per PDF unit). Written atomically: nothing appears under the file name
// until Finish, and a document without pages is never written.
class TPdfOutput {
public:
  explicit TPdfOutput(const QString &AFilename);
  ~TPdfOutput();
  TPdfOutput(const TPdfOutput &) = delete;
  TPdfOutput &operator=(const TPdfOutput &) = delete;

  const QString &Filename() const { return FFilename; }
  // Raises EInOutError when the file cannot be written.
  void AddPage(const QImage &ABitmap);
  int PageCount() const { return FPageCount; }
  // Writes the file; false (and no file) when no page was added. Raises
  // EInOutError when it cannot be written.
  bool Finish();
  // Drops everything; an existing file of the name stays as it was.
  void Cancel();

private:
  QString FFilename;
  std::unique_ptr<QSaveFile> FFile;
  std::unique_ptr<QPdfWriter> FWriter;
  std::unique_ptr<QPainter> FPainter;
  int FPageCount = 0;
};

// What became of a combination.
enum class TOutputResult { Made, Existed, MissingPhotos };

namespace TOutputImage {

// Encodes by the file's extension (".jpg": JPEG of AQuality 0..100, ".png":
// PNG with alpha), adds ABarCode as comment unless it is empty and writes the
// file atomically, creating its folder. Raises EInOutError or EArgumentError.
void SaveBitmapWithMetaData(const QString &AFilename, const QImage &ABitmap, int AQuality, const QString &ABarCode);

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
// shared). With a picture missing and skipping asked for, an empty file
// marks the combination as done instead.
TOutputResult Render(TDocRenderer &ARenderer, const TnStringList &APlaceholders, const TRequest &ARequest,
                     QImage &ABitmap);

// The same pixels as RGB32 without a copy when every pixel is opaque (a
// premultiplied opaque pixel is stored as RGB32 stores it); else AImage.
// The result must not outlive AImage.
QImage OpaqueView(const QImage &AImage);

} // namespace TOutputImage
