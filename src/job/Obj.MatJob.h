#pragma once
// The job: its own name-value data, the CSV table of people and photos, the
// templates with their export settings, the per-image edits made in the
// preview and the filtered lists that walk the output combinations. Also the
// names of output images and imported photos.
//
// Job folder layout: "Job.ZelboJob", the templates, "Import" (photos and
// "Metadata.csv") and "Export" (output images).

#include "Obj.CsvList.h"
#include "Obj.FilteredLists.h"
#include "Obj.nGenericLists.h"
#include "Obj.nStringList.h"
#include "ToolObj.nMessageSink.h"

#include <QIODevice>
#include <QString>

#include <optional>

class TDocTree;
class TDocRenderer;
class TPdfOutput;
class TMatJob;

// How output images are grouped into albums of the photo platform.
enum class TOutputAlbumType { Flat, Template, Team, Code };

class TTmpItem {
public:
  bool IsChecked = false;
  QString FileName; // relative to the job folder
  QString OutputAlbumName;
  QString OutputFormat;    // ".jpg" or ".png"
  QString OutputImageType; // "individual" or "group"
  bool OutputIsComposite = false;
  bool LoopGroupPhoto = false;
  bool LoopIndivPhoto = false;

  // The template entry text: comma text of eight pairs in fixed order.
  QString AsStr() const;
  // Missing or unreadable flags read as true, missing texts as empty.
  void SetAsStr(const QString &AValue);
};

class TTmpList : public TnGenericObjectList<TTmpItem> {
public:
  TMatJob *MatJob = nullptr;

  // A new entry with all other fields empty or false; returns its index.
  int AddTemplate(const QString &AFilenameWithRelPath, bool AIsChecked);
  // First entry whose file name without folder equals that of AFilename, case ignored.
  int ItemIndexOfFilenameNoPath(const QString &AFilename) const;

  // Indexes outside the list raise EArgumentError.
  QString FilenameWithRelPath(int AIndex) const;
  void SetFilenameWithRelPath(int AIndex, const QString &AValue);
  QString FilenameWithAbsPath(int AIndex) const;
  void SetFilenameWithAbsPath(int AIndex, const QString &AValue);
  QString AsStr(int AIndex) const;
  void SetAsStr(int AIndex, const QString &AValue);
};

class TMatJob {
public:
  TMatJob();
  ~TMatJob();
  TMatJob(const TMatJob &) = delete;
  TMatJob &operator=(const TMatJob &) = delete;

  TnStringList JobData;
  TCsvList CsvList;
  TTmpList TmpList;
  // One "export base name=edited-items text" line per edited output image.
  TnStringList Edits;
  TFilteredLists Lists;
  QString FileName;

  // Where save failures and the CSV table's messages go; standard error when none.
  void SetMessageSink(TnMessageSink *ASink);

  void Clear();

  // --- job file ---
  // Raises EInOutError when the file cannot be opened; malformed lines take defaults.
  void LoadFromFile(const QString &AFilename);
  void LoadFromStream(QIODevice &AStream, const QString &AFilename);
  void LoadFromString(const QString &AString, const QString &AFilename);
  // Consumes ASL.
  void LoadFromStringList(TnStringList &ASL, const QString &AFilename);
  // AFilename, or FileName when empty. Atomic: a failed save reports
  // "Error in TMatJob.SaveToStream", leaves the old file intact and returns false.
  bool SaveToFile(const QString &AFilename = QString());
  // Failures are reported, not raised; a null stream does nothing.
  bool SaveToStream(QIODevice *AStream, const QString &AFilename);
  QString SaveToString(const QString &AFilename = QString()) const;
  void SaveToStringList(TnStringList &ASL, const QString &AFilename) const;

  // --- folders (empty while FileName is empty) ---
  QString FolderJob() const; // with delimiter
  QString FolderImport() const;
  QString FolderExport() const;
  QString FilenameCsv() const;

  // --- CSV table ---
  // Loads FilenameCsv when it exists; the table stays as it is otherwise.
  bool LoadCsvFile();
  // Loads AFilename when it exists, else empties the table.
  bool LoadCsvFromFile(const QString &AFilename);
  void SaveCsvFile();
  int ImageCountCsv() const { return CsvList.Count(); }
  // Rows whose photo is in the Import folder.
  int ImageCountFiles() const;

  // --- edited documents of the current combination ---
  int IndexOfEditedDoc(const QString &AFilename) const;
  void LoadEditedDoc(TDocTree &ADoc, const QString &AFilename) const;
  void SaveEditedDoc(const TDocTree &ADoc, const QString &AFilename);
  void RemoveEditedDoc(const QString &AFilename);
  // The edited-items text stored for the current combination; null when none.
  QString EditedDocText(const QString &AFilename) const;
  // The same for the current combination of AWalk, lists of the job's own walked apart from Lists.
  QString EditedDocText(const QString &AFilename, const TFilteredLists &AWalk) const;

  // The output format stored in a template's page; ".jpg" when it has none.
  // Raises EInOutError when the file cannot be opened, EListError when it
  // has fewer than three lines.
  static void ExtractPageInfo(const QString &ATemplateFilename, QString &AOutputFormat);

  // --- output naming ---
  static QString OutputAlbumTypeName(TOutputAlbumType AValue);
  // The grouping named by JobData "ExportAlbumNames"; none for other values.
  std::optional<TOutputAlbumType> GetOutputAlbumType() const;
  QString MakeExportAlbumName() const;
  // Full path of the export file of the current combination. Raises
  // EArgumentError when the access code would take the name out of the
  // Export folder or holds characters not allowed in paths.
  QString MakeExportFilename(const QString &ATemplateFilename) const;
  QString MakeExportFilename(const QString &ATemplateFilename, const TFilteredLists &AWalk) const;
  // Full path of an imported photo; ARow (the CSV row, -1 when unknown) is
  // named in the error raised for a photo name that would leave the Import folder.
  QString MakeImportFilename(const QString &APhotoFilename, const QString &APhotoID, int ARow = -1) const;

  // --- templates ---
  // Adds a template as the template screen does: copied into the job folder
  // (unless it lies there already), album = its name without extension,
  // format from its page, type "individual", composite, both loops on.
  // Returns the new entry's index. Raises EArgumentError when the job has a
  // template of that file name already, EInOutError when the copy fails.
  int AddTemplateFile(const QString &ASource);
  // The job folder made below AWorkDir for the job name (characters not
  // allowed in file names become "_", blanks at either end are dropped).
  // An empty name or one of dots only raises EArgumentError.
  static QString NewJobFolder(const QString &AWorkDir, const QString &AJobname);

  // --- output of the current combination ---
  // The document takes the placeholder values of the current combination and
  // every item is updated; returns the number of pictures missing.
  int RepaintDoc(TDocRenderer &ARenderer) const;
  // Makes the export file of the current combination; true when an image was
  // written. An existing file is left alone unless AOverwrite; with a picture
  // missing and ASkipImagesWithMissingPhotos an empty file marks the
  // combination instead. AOutputIsComposite has no effect (the name takes it
  // from the current template). Errors raise.
  bool SaveDocImage(TDocRenderer &ARenderer, const QString &ATemplateFilename, const QString &AOutputImageType,
                    bool AOutputIsComposite, int AQuality, const QString &ABarCode, bool AOverwrite,
                    bool ASkipImagesWithMissingPhotos, TPdfOutput *APdf) const;
  // The PDF of a local export: "ZIDCard" + job folder name + ".pdf" in the job folder.
  QString PdfFilename() const;

private:
  void ShowMessage(const QString &AMessage) const;
  QString ExportBaseName(const QString &AFilename, const TFilteredLists &AWalk) const;

  TnMessageSink *FMessageSink = nullptr;
};
