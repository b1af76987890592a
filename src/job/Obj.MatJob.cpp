/*
 * Holds one job in memory and moves it between the job file, the CSV table and the names of
 * imported and exported files. The job file is name=value lines. Loading takes the TmpCount/TmpN
 * and EditCount/EditN lines out through TLineTaker and keeps every other line as JobData. Saving
 * merges those lines back into a copy of JobData. Every folder and file path comes from FileName
 * and stays empty while FileName is empty. Export and import names pass the CombineInFolder guard,
 * and the edits of a combination are keyed by the base name of its export file.
 */
#include "Obj.MatJob.h"

#include "Obj.DocTree.h"
#include "Obj.JobService.h"
#include "Obj.nErrors.h"
#include "ToolClass.nCodePage.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"
#include "ToolClass.nSysTools.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <deque>

namespace {

// A count field beyond the lines present can only add default entries; it
// may not make a damaged file allocate without bound.
constexpr int kMaxMissingEntries = 1000;

// Takes named lines out of a list the way repeated "look up, then delete"
// would, without scanning the list for every name.
class TLineTaker {
public:
  // Lines are indexed under the case key of the text before their first "=", in file order, so
  // Take returns the earliest line not yet taken; lines without "=" are never indexed and always
  // end up in Rest.
  explicit TLineTaker(const TnStringList &ASL) : FLines(ASL.Lines()), FTaken(size_t(ASL.Count()), false) {
    for (qsizetype i = 0; i < FLines.size(); ++i) {
      const qsizetype eq = FLines[i].indexOf(u'=');
      if (eq >= 0) FByName[TFilteredLists::CaseKey(QStringView(FLines[i]).first(eq))].push_back(i);
    }
  }
  // The value of the first line not yet taken that is named AName; empty if none.
  QString Take(const QString &AName) {
    auto it = FByName.find(TFilteredLists::CaseKey(AName));
    if (it == FByName.end() || it->empty()) return QString();
    // A repeated name hands out its lines one at a time, so a second Take of "Tmp0" gets the
    // second such line.
    const qsizetype i = it->front();
    it->pop_front();
    FTaken[size_t(i)] = true;
    // The value is everything after the first "=", so it may itself hold "=".
    return FLines[i].mid(FLines[i].indexOf(u'=') + 1);
  }
  // The untaken lines keep their original order; LoadFromStringList makes them the job's JobData.
  QStringList Rest() const {
    QStringList r;
    for (qsizetype i = 0; i < FLines.size(); ++i)
      if (!FTaken[size_t(i)]) r << FLines[i];
    return r;
  }

private:
  QStringList FLines;
  std::vector<bool> FTaken;
  QHash<QString, std::deque<qsizetype>> FByName;
};

int CountValue(const QString &AText, qsizetype ALineCount) {
  qint32 n = 0;
  // Text that is no integer gives 0, and a negative count runs the loops zero times. Example:
  // "TmpCount=999999" in a 20-line file is capped at 1020 entries.
  if (!TnStringList::TryStrToInt(AText, n)) return 0;
  return int(qMin<qint64>(n, ALineCount + kMaxMissingEntries));
}

// The one guard for names built from CSV or platform data: AValue is the
// data text that enters AName literally, ARow its CSV row (-1 unknown).
QString CombineInFolder(const QString &AFolder, const QString &AName, const QString &AValue, const QString &AWhat,
                        int ARow) {
  // The literal data value may hold no separator and no "..", even inside a name, and the final
  // name may not be empty, "." or "..", hold a separator or be rooted. Example: the access code
  // "../x" raises EArgumentError naming its CSV row.
  const bool escapes = AValue.contains(u'/') || AValue.contains(u'\\') || AValue.contains(QLatin1String("..")) ||
                       AName.isEmpty() || AName == QLatin1String(".") || AName == QLatin1String("..") ||
                       AName.contains(u'/') || AName.contains(u'\\') || TnPath::IsRooted(AName);
  if (escapes) {
    const QString where = ARow >= 0 ? QStringLiteral(" of CSV row %1").arg(ARow) : QString();
    throw EArgumentError(
        QStringLiteral("The %1 \"%2\"%3 would lead out of the folder \"%4\"").arg(AWhat, AValue, where, AFolder));
  }
  return TnPath::Combine(AFolder, AName);
}

} // namespace

// ---------------------------------------------------------------- TTmpItem

QString TTmpItem::AsStr() const {
  // The file-name key is written as "Filename", the spelling SetAsStr reads back.
  const QStringList pairs{
      QStringLiteral("IsChecked=") + TnStr::BoolToStr(IsChecked),
      QStringLiteral("Filename=") + FileName,
      QStringLiteral("OutputAlbumName=") + OutputAlbumName,
      QStringLiteral("OutputFormat=") + OutputFormat,
      QStringLiteral("OutputImageType=") + OutputImageType,
      QStringLiteral("OutputIsComposite=") + TnStr::BoolToStr(OutputIsComposite),
      QStringLiteral("LoopGroupPhoto=") + TnStr::BoolToStr(LoopGroupPhoto),
      QStringLiteral("LoopIndivPhoto=") + TnStr::BoolToStr(LoopIndivPhoto),
  };
  return TnStringList(pairs).CommaText();
}

void TTmpItem::SetAsStr(const QString &AValue) {
  TnStringList sl;
  sl.SetCommaText(AValue);
  // These flags default to true, unlike the class's false defaults, so an empty or missing entry
  // loads as checked, composite and looping over both kinds of photo.
  IsChecked = sl.GetValueBoolDef(QStringLiteral("IsChecked"), true);
  FileName = sl.GetValue(QStringLiteral("Filename"));
  OutputAlbumName = sl.GetValue(QStringLiteral("OutputAlbumName"));
  OutputFormat = sl.GetValue(QStringLiteral("OutputFormat"));
  OutputImageType = sl.GetValue(QStringLiteral("OutputImageType"));
  OutputIsComposite = sl.GetValueBoolDef(QStringLiteral("OutputIsComposite"), true);
  LoopGroupPhoto = sl.GetValueBoolDef(QStringLiteral("LoopGroupPhoto"), true);
  LoopIndivPhoto = sl.GetValueBoolDef(QStringLiteral("LoopIndivPhoto"), true);
}

// ---------------------------------------------------------------- TTmpList

int TTmpList::AddTemplate(const QString &AFilenameWithRelPath, bool AIsChecked) {
  TTmpItem &item = AddNew();
  item.FileName = AFilenameWithRelPath;
  item.IsChecked = AIsChecked;
  return Count() - 1;
}

int TTmpList::ItemIndexOfFilenameNoPath(const QString &AFilename) const {
  const QString name = TnPath::ExtractFileName(AFilename);
  for (int i = 0; i < Count(); ++i)
    if (TnPath::ExtractFileName(Items(i).FileName).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString TTmpList::FilenameWithRelPath(int AIndex) const { return Items(AIndex).FileName; }

void TTmpList::SetFilenameWithRelPath(int AIndex, const QString &AValue) { Items(AIndex).FileName = AValue; }

QString TTmpList::FilenameWithAbsPath(int AIndex) const {
  const TTmpItem &item = Items(AIndex);
  // With no job, or before the job has a file name, there is no folder and the stored name is used
  // as given.
  const QString folder = MatJob ? MatJob->FolderJob() : QString();
  return folder.isEmpty() ? item.FileName : TnPath::RelToAbsPathWithFilename(folder, item.FileName);
}

void TTmpList::SetFilenameWithAbsPath(int AIndex, const QString &AValue) {
  TTmpItem &item = Items(AIndex);
  const QString folder = MatJob ? MatJob->FolderJob() : QString();
  item.FileName = folder.isEmpty() ? AValue : TnPath::AbsToRelPathWithFilename(folder, AValue);
}

QString TTmpList::AsStr(int AIndex) const { return Items(AIndex).AsStr(); }

void TTmpList::SetAsStr(int AIndex, const QString &AValue) { Items(AIndex).SetAsStr(AValue); }

// ---------------------------------------------------------------- TMatJob

TMatJob::TMatJob() {
  // These back-pointers let the template list and the filtered lists reach the job and its table;
  // since TMatJob cannot be copied, they keep pointing at this object.
  TmpList.MatJob = this;
  Lists.MatJob = this;
  Lists.CsvList = &CsvList;
  CsvList.SetDelimiter(u',');
  CsvList.SetQuoteChar(u'"');
}

TMatJob::~TMatJob() = default;

void TMatJob::SetMessageSink(TnMessageSink *ASink) {
  FMessageSink = ASink;
  // The table gets the same sink, so its messages go where the job's go.
  CsvList.SetMessageSink(ASink);
}

void TMatJob::ShowMessage(const QString &AMessage) const {
  MessageSinkOrStdErr(FMessageSink).ShowMessage(TMsgKind::Error, AMessage);
}

void TMatJob::Clear() {
  JobData.Clear();
  TmpList.Clear();
  CsvList.Clear();
  Edits.Clear();
  // With FileName cleared, every folder getter returns empty until a load or NewJob sets it again;
  // Lists is not touched here.
  FileName.clear();
}

// ---------------------------------------------------------------- job file

void TMatJob::LoadFromFile(const QString &AFilename) {
  QFile f(AFilename);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(AFilename, f.errorString()));
  LoadFromStream(f, AFilename);
}

void TMatJob::LoadFromStream(QIODevice &AStream, const QString &AFilename) {
  TnStringList sl;
  sl.LoadFromStream(AStream);
  LoadFromStringList(sl, AFilename);
}

void TMatJob::LoadFromString(const QString &AString, const QString &AFilename) {
  TnStringList sl(TnStringList::SplitText(AString));
  LoadFromStringList(sl, AFilename);
}

void TMatJob::LoadFromStringList(TnStringList &ASL, const QString &AFilename) {
  TLineTaker lines(ASL);

  TmpList.Clear();
  const int n = CountValue(lines.Take(QStringLiteral("TmpCount")), ASL.Count());
  for (int i = 0; i < n; ++i) {
    // An entry whose TmpN line is missing is still added, and SetAsStr of the empty text gives it
    // all defaults.
    const int k = TmpList.AddTemplate(QString(), true);
    TmpList.SetAsStr(k, lines.Take(QStringLiteral("Tmp") + QString::number(i)));
  }

  Edits.Clear();
  const int m = CountValue(lines.Take(QStringLiteral("EditCount")), ASL.Count());
  for (int i = 0; i < m; ++i) Edits.Add(lines.Take(QStringLiteral("Edit") + QString::number(i)));

  // Every line not taken stays in JobData and is written back on save, including lines without "="
  // and Tmp or Edit lines beyond their counts.
  JobData.Assign(lines.Rest());
  ASL.Clear();
  FileName = AFilename;
}

void TMatJob::SaveToStringList(TnStringList &ASL, const QString &AFilename) const {
  Q_UNUSED(AFilename);
  QStringList lines = JobData.Lines();
  // A name already present keeps its (first) line and takes the new value there.
  QHash<QString, qsizetype> present;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qsizetype eq = lines[i].indexOf(u'=');
    if (eq < 0) continue;
    const QString key = TFilteredLists::CaseKey(QStringView(lines[i]).first(eq));
    if (!present.contains(key)) present.insert(key, i);
  }
  // put replaces the first line whose name matches with case ignored, else appends. Example:
  // JobData holding "tmpcount=7", with two templates, gets "TmpCount=2" in that same line.
  auto put = [&](const QString &AName, const QString &AValue) {
    const auto it = present.constFind(TFilteredLists::CaseKey(AName));
    if (it != present.constEnd())
      lines[*it] = AName + u'=' + AValue;
    else
      lines << AName + u'=' + AValue;
  };
  put(QStringLiteral("TmpCount"), QString::number(TmpList.Count()));
  for (int i = 0; i < TmpList.Count(); ++i) put(QStringLiteral("Tmp") + QString::number(i), TmpList.AsStr(i));
  put(QStringLiteral("EditCount"), QString::number(Edits.Count()));
  for (qsizetype i = 0; i < Edits.Count(); ++i) put(QStringLiteral("Edit") + QString::number(i), Edits[i]);
  ASL.Assign(lines);
}

QString TMatJob::SaveToString(const QString &AFilename) const {
  TnStringList sl;
  SaveToStringList(sl, AFilename);
  return sl.Text();
}

bool TMatJob::SaveToStream(QIODevice *AStream, const QString &AFilename) {
  if (!AStream) return false;
  try {
    TnStringList sl;
    SaveToStringList(sl, AFilename);
    sl.SaveToStream(*AStream);
    return true;
  } catch (const std::exception &) {
    ShowMessage(QStringLiteral("Error in TMatJob.SaveToStream"));
    return false;
  }
}

bool TMatJob::SaveToFile(const QString &AFilename) {
  const QString name = AFilename.isEmpty() ? FileName : AFilename;
  if (name.isEmpty()) return false;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so the old job
  // file survives any failure below.
  QSaveFile f(name);
  if (!TnFile::OpenSaveFile(f)) {
    ShowMessage(QStringLiteral("Error in TMatJob.SaveToStream"));
    return false;
  }
  if (!SaveToStream(&f, name)) {
    // Discards the partial temporary file; SaveToStream has already reported the error.
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    ShowMessage(QStringLiteral("Error in TMatJob.SaveToStream"));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- folders

QString TMatJob::FolderJob() const { return FileName.isEmpty() ? QString() : TnPath::ExtractFilePath(FileName, true); }

QString TMatJob::FolderImport() const {
  return FileName.isEmpty() ? QString() : TnPath::Combine(FolderJob(), QStringLiteral("Import"));
}

QString TMatJob::FolderExport() const {
  return FileName.isEmpty() ? QString() : TnPath::Combine(FolderJob(), QStringLiteral("Export"));
}

QString TMatJob::FilenameCsv() const {
  return FileName.isEmpty() ? QString() : TnPath::Combine(FolderImport(), QStringLiteral("Metadata.csv"));
}

// ---------------------------------------------------------------- CSV table

bool TMatJob::LoadCsvFile() {
  const QString name = FilenameCsv();
  if (name.isEmpty() || !TnFile::FileExists(name)) return false;
  CsvList.LoadFromFile(name, true);
  return true;
}

bool TMatJob::LoadCsvFromFile(const QString &AFilename) {
  if (AFilename.isEmpty() || !TnFile::FileExists(AFilename)) {
    CsvList.Clear();
    return false;
  }
  CsvList.LoadFromFile(AFilename, true);
  return true;
}

void TMatJob::SaveCsvFile() {
  const QString name = FilenameCsv();
  if (name.isEmpty()) return;
  // The Import folder may not exist yet for a new job, so it is made before writing.
  TnFile::ForceDirectoriesOfFile(name);
  CsvList.SaveToFile(name);
}

int TMatJob::ImageCountFiles() const {
  // A missing column gives a negative index, and every row then reads an empty value for that
  // field.
  const int photoCol = CsvList.IndexOfField(QStringLiteral("photo"));
  const int idCol = CsvList.IndexOfField(QStringLiteral("photo_id"));
  int count = 0;
  for (int i = 0; i < CsvList.Count(); ++i) {
    // Split here rather than through the table, which would keep every row
    // parsed and write them back re-quoted.
    const QStringList f = TnStringList::SplitDelimited(CsvList.Lines(i), CsvList.Delimiter(), CsvList.QuoteChar());
    const QString photo = photoCol >= 0 && photoCol < f.size() ? f[photoCol] : QString();
    const QString id = idCol >= 0 && idCol < f.size() ? f[idCol] : QString();
    try {
      if (TnFile::FileExists(MakeImportFilename(photo, id, i))) ++count;
    } catch (const EArgumentError &) {
      // A name that cannot be made cannot exist in the Import folder.
    }
  }
  return count;
}

// ---------------------------------------------------------------- edited documents

QString TMatJob::ExportBaseName(const QString &AFilename, const TFilteredLists &AWalk) const {
  // The key of an edit is the export name without folder and extension, so it depends on the
  // combination and the template, not on where the job folder lies or on the output format. It
  // raises as MakeExportFilename does.
  return TnPath::ExtractFileNameWithoutExt(MakeExportFilename(AFilename, AWalk));
}

int TMatJob::IndexOfEditedDoc(const QString &AFilename) const {
  return int(Edits.IndexOfName(ExportBaseName(AFilename, Lists)));
}

QString TMatJob::EditedDocText(const QString &AFilename) const { return EditedDocText(AFilename, Lists); }

QString TMatJob::EditedDocText(const QString &AFilename, const TFilteredLists &AWalk) const {
  const QString base = ExportBaseName(AFilename, AWalk);
  const qsizetype i = Edits.IndexOfName(base);
  // The value starts after the base name, which itself may hold "=".
  if (i < 0) return QString();
  QString text = Edits[i].mid(base.size() + 1);
  // A found entry is always returned as a non-null string, so callers can tell a stored entry from
  // none, which returns null.
  if (text.isNull()) text = QStringLiteral("");
  return text;
}

void TMatJob::LoadEditedDoc(TDocTree &ADoc, const QString &AFilename) const {
  const QString text = EditedDocText(AFilename);
  // Only a stored entry is applied; without one the document keeps its own items.
  if (!text.isNull()) ADoc.UpdateDocItemsFromCommaText(text);
}

void TMatJob::SaveEditedDoc(const TDocTree &ADoc, const QString &AFilename) {
  const QString base = ExportBaseName(AFilename, Lists);
  const QString text = ADoc.SaveDocItemsToCommaText();
  // An empty text removes the entry, so this method never stores an empty value.
  if (text.isEmpty())
    Edits.DeleteByName(base);
  else
    Edits.SetValue(base, text);
}

void TMatJob::RemoveEditedDoc(const QString &AFilename) { Edits.DeleteByName(ExportBaseName(AFilename, Lists)); }

void TMatJob::ExtractPageInfo(const QString &ATemplateFilename, QString &AOutputFormat) {
  QFile f(ATemplateFilename);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(ATemplateFilename, f.errorString()));
  const QByteArray bytes = TnSysTools::ReadBytesZeroTerminated(f);
  // Templates are UTF-8 unless a byte-order mark says otherwise.
  const TnEncoding encoding =
      TnCodePage::DetectMark(bytes) == TnEncoding::Default ? TnEncoding::UTF8 : TnEncoding::Default;
  const QStringList lines = TnStringList::SplitText(TnCodePage::DecodeText(bytes, encoding));
  // The page settings are the third line (index 2), so a shorter template cannot be read.
  if (lines.size() < 3)
    throw EListError(QStringLiteral("List index 2 out of bounds: the template \"%1\" has %2 line(s)")
                         .arg(ATemplateFilename)
                         .arg(lines.size()));
  TnStringList page;
  // The page line is comma text whose MiscSettings value is itself comma text holding
  // OutputFormat; when either level lacks it, ".jpg" is used.
  page.SetCommaText(lines[2]);
  TnStringList misc;
  misc.SetCommaText(page.GetValue(QStringLiteral("MiscSettings")));
  AOutputFormat = TnStr::IfStrIsEmpty(misc.GetValue(QStringLiteral("OutputFormat")), QStringLiteral(".jpg"));
}

// ---------------------------------------------------------------- output naming

QString TMatJob::OutputAlbumTypeName(TOutputAlbumType AValue) {
  switch (AValue) {
  case TOutputAlbumType::Flat: return QStringLiteral("Flat");
  case TOutputAlbumType::Template: return QStringLiteral("Template");
  case TOutputAlbumType::Team: return QStringLiteral("Team");
  case TOutputAlbumType::Code: return QStringLiteral("Code");
  }
  // Reached only for a value outside the four enumerators, which gets an empty name.
  return QString();
}

// Parsing the stored name is left to TJobService, so names are recognised with case ignored in one
// place.
std::optional<TOutputAlbumType> TMatJob::GetOutputAlbumType() const { return TJobService::AlbumGrouping(*this); }

QString TMatJob::MakeExportAlbumName() const {
  const std::optional<TOutputAlbumType> type = GetOutputAlbumType();
  // No grouping, or an unknown stored name, gives an empty album name.
  if (!type) return QString();
  const TFilteredItem *item = nullptr;
  switch (*type) {
  case TOutputAlbumType::Flat: return QStringLiteral("Zelbo");
  // Without a current item, Template gives an empty name, while Team and Code give fixed fallback
  // names.
  case TOutputAlbumType::Template:
    item = Lists.TmpList.CurrentItem();
    return item ? item->NameValues.GetValue(QStringLiteral("OutputAlbumName")) : QString();
  case TOutputAlbumType::Team:
    item = Lists.GroupList.CurrentItem();
    return item ? item->NameValues.GetValue(TFilteredLists::kFieldAlbum) : QStringLiteral("_NoGroup");
  case TOutputAlbumType::Code:
    item = Lists.IndivList.CurrentItem();
    return item ? item->NameValues.GetValue(TFilteredLists::kFieldCode) : QStringLiteral("_NoIndiv");
  }
  return QString();
}

QString TMatJob::MakeExportFilename(const QString &ATemplateFilename) const {
  return MakeExportFilename(ATemplateFilename, Lists);
}

QString TMatJob::MakeExportFilename(const QString &ATemplateFilename, const TFilteredLists &AWalk) const {
  const TFilteredItem *tmp = AWalk.TmpList.CurrentItem();
  const TFilteredItem *group = AWalk.GroupList.CurrentItem();
  const TFilteredItem *indiv = AWalk.IndivList.CurrentItem();
  const TFilteredItem *groupPhoto = AWalk.GroupPhotoList.CurrentItem();
  const TFilteredItem *indivPhoto = AWalk.IndivPhotoList.CurrentItem();
  // The photo's file name without folder and extension, or ANone when that list has no current
  // item.
  auto photoName = [](const TFilteredItem *AItem, const QString &ANone) {
    return AItem ? TnPath::ExtractFileNameWithoutExt(AItem->NameValues.GetValue(QStringLiteral("Photo"))) : ANone;
  };

  const QString outputFormat = tmp ? tmp->NameValues.GetValue(QStringLiteral("OutputFormat")) : QString();
  // Only b, the access code, enters the name as it is; a and c are short hashes, so the template
  // path, the album and the photo names cannot bring separators in.
  const QString a = TnStr::HashShort32(
      ATemplateFilename + (group ? group->NameValues.GetValue(QStringLiteral("album")) : QStringLiteral("NoGroup")));
  const QString b = indiv ? indiv->NameValues.GetValue(QStringLiteral("Access Code")) : QStringLiteral("NoIndiv");
  const QString c = TnStr::HashShort32(photoName(groupPhoto, QStringLiteral("NoGroupPhoto")) +
                                       photoName(indivPhoto, QStringLiteral("NoIndivPhoto")));
  const bool composite =
      tmp && TnStr::StrToBoolDef(tmp->NameValues.GetValue(QStringLiteral("OutputIsComposite")), false);
  const QString s = composite ? QStringLiteral("_MM") : QStringLiteral("_MISC");

  // Example: access code "X7" and a composite template with ".jpg" give "<a>_X7_<c>_MM.jpg"; a
  // template that is not composite gives "_MISC" instead.
  const QString name = TnPath::ChangeFileExt(a + u'_' + b + u'_' + c + s, outputFormat);
  // The access code is the value checked, and the error names the person's CSV row when a person
  // is current.
  return CombineInFolder(FolderExport(), name, b, QStringLiteral("access code"), indiv ? indiv->CsvIndex : -1);
}

QString TMatJob::MakeImportFilename(const QString &APhotoFilename, const QString &APhotoID, int ARow) const {
  // The extension is appended as it was, so that "a.b.jpg" keeps "a.b" and
  // a name without extension gets none.
  const QString name = TnPath::ExtractFileNameWithoutExt(APhotoFilename) + u'_' + TnStr::HashShort32(APhotoID) +
                       TnPath::ExtractFileExt(APhotoFilename);
  // The whole photo file name is checked, so a name with any folder part is refused rather than
  // reduced to its file name.
  return CombineInFolder(FolderImport(), name, APhotoFilename, QStringLiteral("photo file name"), ARow);
}
