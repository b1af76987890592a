#pragma once
// A complete example job made from nothing: synthetic group and individual
// photos, a CSV table of a few albums and two templates (a composite and an
// ID card), so that a new user sees real output at once. The benchmark and
// the tests build their jobs from the same pieces.

#include <QImage>
#include <QString>

class TDocTree;
class TnMessageSink;

namespace TDemoJob {

inline const QString kFolderName = QStringLiteral("Demo School");

// A photo-like picture: smooth shading with fine texture (so that a JPEG of it
// holds about as much detail as a camera photo) and a large label.
QImage MakePhoto(int AWidth, int AHeight, quint32 ASeed, const QString &ALabel);

// 2400 x 3000 (8 x 10 inches at 300 DPI): the group photo above, the
// individual photo with a drop shadow, name, album and access code texts, a
// QR code of the access code and a Code 128 of the barcode. The photos come
// from the loop placeholders.
void BuildCompositeTemplate(TDocTree &ADoc);
// An ID card (1013 x 638): the first individual photo, the name and a Code 128
// of the barcode.
void BuildIdCardTemplate(TDocTree &ADoc);

struct TOptions {
  int Albums = 3;
  int PeoplePerAlbum = 5;
  int PhotosPerPerson = 2;
  QSize GroupPhotoSize{1800, 1200};
  QSize IndivPhotoSize{800, 1200};
  // 0: every photo is drawn; otherwise only this many individual photos are
  // drawn and the others are copies of them (large benchmark jobs).
  int DistinctPhotos = 0;
  bool IdCardTemplate = true;
  int JpegQuality = 90;
};

// Writes the job folder kFolderName below AWorkDir (made when missing) and
// returns its path. Raises EInOutError when something cannot be written.
QString Create(const QString &AWorkDir, const TOptions &AOptions = TOptions(), TnMessageSink *ASink = nullptr);

} // namespace TDemoJob
