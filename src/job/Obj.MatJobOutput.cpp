// The output operations of the job: painting and saving the image of the
// current combination.

#include "Obj.DocRenderer.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

#include <QFileInfo>

// Returns the renderer's count from painting with the job's placeholders; Render treats a count
// above zero as missing photos.
int TMatJob::RepaintDoc(TDocRenderer &ARenderer) const { return ARenderer.Repaint(Lists.PlaceholderList); }

bool TMatJob::SaveDocImage(TDocRenderer &ARenderer, const QString &ATemplateFilename, const QString &AOutputImageType,
                           bool /*AOutputIsComposite*/, int AQuality, const QString &ABarCode, bool AOverwrite,
                           bool ASkipImagesWithMissingPhotos, TPdfOutput *APdf) const {
  TOutputImage::TRequest request;
  request.FileName = MakeExportFilename(ATemplateFilename);
  // Without AOverwrite, an existing file ends the call before anything is painted, so false here
  // also means nothing was made.
  if (!AOverwrite && TnFile::FileExists(request.FileName)) return false;
  request.Comment = TOutputImage::CommentFor(AOutputImageType, ABarCode);
  request.Quality = AQuality;
  request.SkipImagesWithMissingPhotos = ASkipImagesWithMissingPhotos;
  QImage bitmap;
  TPdfPage page;
  // Only a Made result counts: a skipped combination with missing photos returns false and adds no
  // page, and a page is asked for only when a PDF is given.
  if (TOutputImage::Render(ARenderer, Lists.PlaceholderList, request, bitmap, APdf ? &page : nullptr) !=
      TOutputResult::Made)
    return false;
  // The page is added only after its image file was written.
  if (APdf) APdf->AddPage(page);
  return true;
}

QString TMatJob::PdfFilename() const {
  const QString folder = FolderJob();
  // With no job folder there is no PDF name, and an empty string is returned.
  if (folder.isEmpty()) return QString();
  // The trailing delimiter is dropped first so the last folder name is extracted, e.g. folder
  // "/work/Class1/" gives "/work/Class1/ZIDCardClass1.pdf".
  return TnPath::Combine(folder, QStringLiteral("ZIDCard") +
                                     TnPath::ExtractFileName(TnPath::ExcludeTrailingPathDelimiter(folder)) +
                                     QStringLiteral(".pdf"));
}

int TMatJob::AddTemplateFile(const QString &ASource) {
  if (FolderJob().isEmpty()) throw EArgumentError(QStringLiteral("No job is loaded"));
  // The duplicate check ignores folders, so a same-named template from another folder is refused
  // too.
  if (TmpList.ItemIndexOfFilenameNoPath(ASource) >= 0)
    throw EArgumentError(
        QStringLiteral("The selected template name already exists in job. (%1)").arg(TnPath::ExtractFileName(ASource)));
  const QString target = TnPath::Combine(FolderJob(), TnPath::ExtractFileName(ASource));
  // Paths are compared case-insensitively so a template already in the job folder is not copied
  // onto itself.
  if (QFileInfo(ASource).absoluteFilePath().compare(QFileInfo(target).absoluteFilePath(), Qt::CaseInsensitive) != 0) {
    if (!TnFile::FileExists(ASource)) throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(ASource));
    if (!TnFile::FileCopy(ASource, target, true, true))
      throw EInOutError(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(ASource, target));
  }
  QString format;
  // The page format is read from the copy in the job folder, not from the source.
  ExtractPageInfo(target, format);
  // The new entry's index is returned to the caller after its output settings are filled.
  const int i = TmpList.AddTemplate(QString(), true);
  TmpList.SetFilenameWithAbsPath(i, target);
  TTmpItem &item = TmpList[i];
  item.OutputAlbumName = TnPath::ExtractFileNameWithoutExt(target);
  item.OutputFormat = format;
  item.OutputImageType = QStringLiteral("individual");
  item.OutputIsComposite = true;
  item.LoopGroupPhoto = true;
  item.LoopIndivPhoto = true;
  return i;
}

QString TMatJob::NewJobFolder(const QString &AWorkDir, const QString &AJobname) {
  const QString name = TnStr::ValidFileName(AJobname, u'_');
  // A name of dots only would make the job folder the working folder or its parent.
  if (name.isEmpty() || name.count(u'.') == name.size())
    throw EArgumentError(QStringLiteral("\"%1\" is not a valid job name.").arg(AJobname));
  return TnPath::Combine(AWorkDir, name);
}
