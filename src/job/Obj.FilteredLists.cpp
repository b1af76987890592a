/*
 * Builds the five filtered lists from the job's templates and CSV table and walks their
 * combinations. Rows scans the table once into a cached index that maps album and code keys to row
 * numbers. The fills use it to visit only their own rows, and AddCsvItem turns each row into
 * name=value pairs. Moving a list's current item runs its reaction: the lists below are refilled,
 * the placeholder list is rebuilt and ItemIndexChanged is emitted. First and Next step through all
 * combinations like an odometer, and BeginUpdate and EndUpdate suppress the placeholder rebuild
 * while they do.
 */
#include "Obj.FilteredLists.h"

#include "Obj.CsvList.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nStr.h"

#include <QHash>

#include <vector>

namespace {

bool IsType(const QString &AValue, QLatin1String AType) { return AValue.compare(AType, Qt::CaseInsensitive) == 0; }

// Ends an update when it goes out of scope, also when the walk raises.
class TUpdateGuard {
public:
  explicit TUpdateGuard(TFilteredLists &ALists) : FLists(ALists) { FLists.BeginUpdate(); }
  ~TUpdateGuard() { FLists.EndUpdate(); }
  TUpdateGuard(const TUpdateGuard &) = delete;
  TUpdateGuard &operator=(const TUpdateGuard &) = delete;

private:
  TFilteredLists &FLists;
};

// Names in a list where a name occurs once: a name added again keeps its
// first position and takes the new value, as TnStringList::AddPair does,
// without searching the list for every pair.
class TPairCollector {
public:
  // A name already present, compared by CaseKey, keeps its line and the spelling it was first
  // written with; only the text after the first '=' is replaced.
  void AddPair(const QString &AName, const QString &AValue) {
    const QString key = TFilteredLists::CaseKey(AName);
    const auto it = FIndex.constFind(key);
    if (it == FIndex.constEnd()) {
      FIndex.insert(key, FLines.size());
      FLines << AName + u'=' + AValue;
    } else {
      QString &line = FLines[*it];
      line.truncate(line.indexOf(u'=') + 1);
      line += AValue;
    }
  }
  // Adds the name with an empty value, and only when no line with that name exists yet, so it
  // never overwrites a value.
  void AddNameIfMissing(const QString &AName) {
    const QString key = TFilteredLists::CaseKey(AName);
    if (FIndex.contains(key)) return;
    FIndex.insert(key, FLines.size());
    FLines << AName + u'=';
  }
  const QStringList &Lines() const { return FLines; }

private:
  QStringList FLines;
  QHash<QString, qsizetype> FIndex;
};

} // namespace

// What the fills need of the CSV table, gathered in one pass so that each
// fill visits only its own rows instead of the whole table. Keys are CaseKey
// texts, row lists are in table order.
struct TFilteredLists::TRowIndex {
  // The table it was made from; another table, row count or header makes a
  // new index. Changed cells are not noticed: the owner calls Init then.
  const TCsvList *Source = nullptr;
  int RowCount = 0;
  QStringList Header;
  std::vector<int> GroupStarts;
  QHash<QString, std::vector<int>> AlbumIndivRows;
  QHash<QString, std::vector<int>> AlbumGroupPhotoRows;
  QHash<QString, std::vector<int>> CodeIndivRows;
  std::vector<QString> Codes; // per row, as written
  // Column c of a row becomes pair ColumnSlot[c] named PairNames[slot];
  // repeated column names share the slot of their first column.
  QStringList PairNames;
  std::vector<int> ColumnSlot;
};

// ---------------------------------------------------------------- TFilteredList

int TFilteredList::Find(const QString &AName, const QString &AValue) const {
  // A linear scan over all items that returns -1 when no item matches.
  for (int i = 0; i < Count(); ++i)
    if (Items(i).NameValues.GetValue(AName).compare(AValue, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// ---------------------------------------------------------------- TFilteredLists

TFilteredLists::TFilteredLists() {
  // Each reaction captures this, which is why the class can be neither copied nor moved.
  TmpList.OnItemIndexChange = [this](TnGenericObjectList<TFilteredItem> &) { TmpListChanged(); };
  GroupList.OnItemIndexChange = [this](TnGenericObjectList<TFilteredItem> &) { GroupListChanged(); };
  IndivList.OnItemIndexChange = [this](TnGenericObjectList<TFilteredItem> &) { IndivListChanged(); };
  GroupPhotoList.OnItemIndexChange = [this](TnGenericObjectList<TFilteredItem> &) { PhotoListChanged(GroupPhotoList); };
  IndivPhotoList.OnItemIndexChange = [this](TnGenericObjectList<TFilteredItem> &) { PhotoListChanged(IndivPhotoList); };
}

TFilteredLists::~TFilteredLists() = default;

// Surrogate pairs are folded as one code point. For example, "ABC" gives "abc". Two different lone
// surrogates both become U+FFFD, so they share a key.
QString TFilteredLists::CaseKey(QStringView AText) {
  // Folds code point by code point as the case-insensitive compare does,
  // including its reading of a lone surrogate as U+FFFD.
  QString r;
  r.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(AText[i], AText[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(c)) {
      c = QChar::ReplacementCharacter;
    }
    c = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(c)) {
      r += QChar(QChar::highSurrogate(c));
      r += QChar(QChar::lowSurrogate(c));
    } else {
      r += QChar(char16_t(c));
    }
  }
  return r;
}

void TFilteredLists::Notify(TFilteredList &AList) { Q_EMIT ItemIndexChanged(AList); }

void TFilteredLists::AfterFill(TFilteredList &AList) { Q_EMIT ListFilled(AList); }

// ---------------------------------------------------------------- reactions

void TFilteredLists::TmpListChanged() {
  // Without a template the group list loses its current item; otherwise it goes back to its first
  // group, when it has any.
  if (TmpList.ItemIndex() == -1)
    GroupList.SetItemIndex(-1);
  else if (!GroupList.IsEmpty())
    GroupList.SetItemIndex(0);
  Notify(TmpList);
}

void TFilteredLists::GroupListChanged() {
  // The fills and clears come before FillPlaceholderList so that the placeholders see the new
  // lists. Notify comes last, so listeners see a consistent state.
  if (GroupList.ItemIndex() == -1) {
    GroupPhotoList.Clear();
    IndivList.Clear();
  } else {
    const TFilteredItem *group = GroupList.CurrentItem();
    const QString album = group ? group->NameValues.GetValue(kFieldAlbum) : QString();
    FillGroupPhotoList(album);
    FillIndivList(album);
  }
  FillPlaceholderList();
  Notify(GroupList);
}

void TFilteredLists::IndivListChanged() {
  if (IndivList.ItemIndex() == -1) {
    IndivPhotoList.Clear();
  } else {
    const TFilteredItem *indiv = IndivList.CurrentItem();
    FillIndivPhotoList(indiv ? indiv->NameValues.GetValue(kFieldCode) : QString());
  }
  FillPlaceholderList();
  Notify(IndivList);
}

void TFilteredLists::PhotoListChanged(TFilteredList &AList) {
  FillPlaceholderList();
  Notify(AList);
}

// ---------------------------------------------------------------- fills

void TFilteredLists::InitFor(TMatJob &AJob) {
  MatJob = &AJob;
  CsvList = &AJob.CsvList;
  Init();
}

void TFilteredLists::Init() {
  // The table may have changed since the last Init; the index follows it.
  FRows.reset();
  FillTmpList();
  FillGroupListFromRows();
}

const TFilteredLists::TRowIndex &TFilteredLists::Rows() {
  // The cached index is kept only for the same table object with the same row count and header
  // lines. Edited cells that leave these unchanged are not detected.
  if (FRows && FRows->Source == CsvList &&
      (!CsvList || (FRows->RowCount == CsvList->Count() && FRows->Header == CsvList->HeaderSL().Lines())))
    return *FRows;
  auto index = std::make_unique<TRowIndex>();
  index->Source = CsvList;
  if (CsvList) {
    index->RowCount = CsvList->Count();
    index->Header = CsvList->HeaderSL().Lines();
    const TnStringList &header = CsvList->HeaderSL();
    QHash<QString, int> slotOfName;
    // Header names that are equal with case ignored share the slot of their first column. For
    // example, the header "Name,name,Code" gives slots 0, 0, 1 and pair names "Name" and "Code".
    for (qsizetype c = 0; c < header.Count(); ++c) {
      const QString key = CaseKey(header[c]);
      auto it = slotOfName.constFind(key);
      if (it == slotOfName.constEnd()) {
        it = slotOfName.insert(key, int(index->PairNames.size()));
        index->PairNames << header[c];
      }
      index->ColumnSlot.push_back(*it);
    }

    const int albumCol = CsvList->IndexOfField(kFieldAlbum);
    const int typeCol = CsvList->IndexOfField(kFieldType);
    const int codeCol = CsvList->IndexOfField(kFieldCode);
    const int rowCount = CsvList->Count();
    index->Codes.resize(size_t(rowCount));
    // A group starts wherever the album key differs from the previous row's. Since the first
    // comparison is against an empty key, leading rows with an empty album start no group. For
    // example, albums "", "A", "a", "B" start groups at rows 1 and 3.
    QString lastGroupKey; // no group yet: compares as the empty album
    for (int r = 0; r < rowCount; ++r) {
      const QStringList f = TnStringList::SplitDelimited(CsvList->Lines(r), CsvList->Delimiter(), CsvList->QuoteChar());
      // A missing column (index -1) and a row shorter than the header both read as empty.
      auto field = [&f](int ACol) { return ACol >= 0 && ACol < f.size() ? f[ACol] : QString(); };
      const QString albumKey = CaseKey(field(albumCol));
      if (albumKey != lastGroupKey) {
        index->GroupStarts.push_back(r);
        lastGroupKey = albumKey;
      }
      const QString type = field(typeCol);
      if (IsType(type, QLatin1String("individual"))) {
        QString code = field(codeCol);
        index->AlbumIndivRows[albumKey].push_back(r);
        index->CodeIndivRows[CaseKey(code)].push_back(r);
        // Codes is filled only for individual rows; the other rows keep an empty code.
        index->Codes[size_t(r)] = std::move(code);
      } else if (IsType(type, QLatin1String("group"))) {
        index->AlbumGroupPhotoRows[albumKey].push_back(r);
      }
    }
  }
  FRows = std::move(index);
  return *FRows;
}

void TFilteredLists::AddCsvItem(TFilteredList &AList, const TRowIndex &ARows, int ARow) {
  // Read from the row text: going through the table's cells would keep every
  // row parsed, and parsed rows are written back re-quoted.
  const QStringList f = TnStringList::SplitDelimited(CsvList->Lines(ARow), CsvList->Delimiter(), CsvList->QuoteChar());
  QStringList values(ARows.PairNames.size());
  for (size_t c = 0; c < ARows.ColumnSlot.size(); ++c)
    if (qsizetype(c) < f.size()) values[ARows.ColumnSlot[c]] = f[qsizetype(c)];
  QStringList lines;
  lines.reserve(values.size());
  for (qsizetype s = 0; s < values.size(); ++s) lines << ARows.PairNames[s] + u'=' + values[s];

  TFilteredItem &item = AList.AddNew();
  item.NameValues.Assign(lines);
  item.CsvIndex = ARow;
}

void TFilteredLists::FillTmpList() {
  TmpList.Clear();
  if (MatJob) {
    const TTmpList &templates = MatJob->TmpList;
    for (int i = 0; i < templates.Count(); ++i) {
      const TTmpItem &t = templates[i];
      TFilteredItem &item = TmpList.AddNew();
      item.NameValues.Assign(QStringList{
          QStringLiteral("Filename=") + templates.FilenameWithAbsPath(i),
          QStringLiteral("OutputAlbumName=") + t.OutputAlbumName,
          QStringLiteral("OutputFormat=") + t.OutputFormat,
          QStringLiteral("OutputImageType=") + t.OutputImageType,
          QStringLiteral("OutputIsComposite=") + TnStr::BoolToStr(t.OutputIsComposite),
          QStringLiteral("LoopGroupPhoto=") + TnStr::BoolToStr(t.LoopGroupPhoto),
          QStringLiteral("LoopIndivPhoto=") + TnStr::BoolToStr(t.LoopIndivPhoto),
      });
    }
  }
  // ListFilled is emitted before First, so listeners see the refilled list before any current item
  // is set.
  AfterFill(TmpList);
  TmpList.First();
}

void TFilteredLists::FillGroupList() {
  // Dropping the index forces Rows to rescan the table.
  FRows.reset();
  FillGroupListFromRows();
}

void TFilteredLists::FillGroupListFromRows() {
  GroupList.Clear();
  const TRowIndex &rows = Rows();
  for (int r : rows.GroupStarts) AddCsvItem(GroupList, rows, r);
  AfterFill(GroupList);
  GroupList.First();
}

void TFilteredLists::FillIndivList(const QString &AGroupname) {
  IndivList.Clear();
  const TRowIndex &rows = Rows();
  const auto it = rows.AlbumIndivRows.constFind(CaseKey(AGroupname));
  if (it != rows.AlbumIndivRows.constEnd()) {
    // Rows of other albums never update the last code, so walking only this
    // album's individual rows takes exactly the rows a full scan would.
    QString lastCode;
    // Only a change of code, compared as written, adds an individual. For example, codes A, A, B,
    // A give items for the first, third and fourth rows. Rows with an empty code at the start of
    // the album match the empty start value and are skipped.
    for (int r : *it) {
      const QString &code = rows.Codes[size_t(r)];
      if (code == lastCode) continue;
      AddCsvItem(IndivList, rows, r);
      lastCode = code;
    }
  }
  AfterFill(IndivList);
  IndivList.First();
}

void TFilteredLists::FillGroupPhotoList(const QString &AGroupname) {
  GroupPhotoList.Clear();
  const TRowIndex &rows = Rows();
  const auto it = rows.AlbumGroupPhotoRows.constFind(CaseKey(AGroupname));
  if (it != rows.AlbumGroupPhotoRows.constEnd())
    for (int r : *it) AddCsvItem(GroupPhotoList, rows, r);
  AfterFill(GroupPhotoList);
  GroupPhotoList.First();
}

void TFilteredLists::FillIndivPhotoList(const QString &ACode) {
  IndivPhotoList.Clear();
  const TRowIndex &rows = Rows();
  const auto it = rows.CodeIndivRows.constFind(CaseKey(ACode));
  // The key is the code alone, so the individual's rows from every album are taken.
  if (it != rows.CodeIndivRows.constEnd())
    for (int r : *it) AddCsvItem(IndivPhotoList, rows, r);
  AfterFill(IndivPhotoList);
  IndivPhotoList.First();
}

QString TFilteredLists::MakePhotoFilename(const TFilteredItem &AFilteredItem) const {
  if (!MatJob) return QString();
  return MatJob->MakeImportFilename(AFilteredItem.NameValues.GetValue(QStringLiteral("photo")),
                                    AFilteredItem.NameValues.GetValue(QStringLiteral("photo_id")),
                                    AFilteredItem.CsvIndex);
}

void TFilteredLists::FillPlaceholderList() {
  // Walks that only need current items (Make, Count) run in update mode and skip this rebuild.
  if (Updating()) return;
  TPairCollector pairs;
  auto addPhotos = [&](const TFilteredList &AList, bool ALoop, const QString &ALoopName, const QString &APrefix) {
    for (int i = 0; i < AList.Count(); ++i) {
      // With looping on, the loop name comes first and points at the current photo, followed by
      // the numbered photos. For example, two group photos with the second current give
      // GroupPhotoLoop (photo 2), GroupPhoto1 and GroupPhoto2.
      if (i == 0 && ALoop && AList.CurrentItemExists())
        pairs.AddPair(ALoopName, MakePhotoFilename(*AList.CurrentItem()));
      pairs.AddPair(APrefix + QString::number(i + 1), MakePhotoFilename(AList[i]));
    }
  };
  addPhotos(GroupPhotoList, LoopGroupPhoto(), QStringLiteral("GroupPhotoLoop"), QStringLiteral("GroupPhoto"));
  addPhotos(IndivPhotoList, LoopIndivPhoto(), QStringLiteral("IndivPhotoLoop"), QStringLiteral("IndivPhoto"));

  if (const TFilteredItem *indiv = IndivList.CurrentItem()) {
    const TnStringList &values = indiv->NameValues;
    // The individual's columns follow the photo names, so a column whose name equals an earlier
    // one replaces that value in place.
    for (qsizetype i = 0; i < values.Count(); ++i) pairs.AddPair(values.Names(i), values.GetValueFromIndex(i));
  } else {
    // Without an individual, these names still appear with empty values, so templates find them.
    for (const char *name : {"Firstname", "Lastname", "Birthdate", "Institution", "Group", "Access Code"})
      pairs.AddNameIfMissing(QLatin1String(name));
  }
  PlaceholderList.Assign(pairs.Lines());
}

// ---------------------------------------------------------------- the walk

bool TFilteredLists::LoopFlag(const QString &AName) const {
  const TFilteredItem *tmp = TmpList.CurrentItem();
  if (!tmp) return false;
  const QString text = tmp->NameValues.GetValue(AName);
  // The two exact texts skip the parsing below.
  if (text == QLatin1String("True")) return true;
  if (text == QLatin1String("False")) return false;
  // Anything else that reads as a boolean reads the same with either default.
  const bool value = TnStr::StrToBoolDef(text, false);
  // A text that is not a boolean falls back to whichever default is passed, so the two results
  // differ only for such a text.
  if (value != TnStr::StrToBoolDef(text, true))
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value for %2").arg(text, AName));
  return value;
}

bool TFilteredLists::LoopGroupPhoto() const { return LoopFlag(QStringLiteral("LoopGroupPhoto")); }

bool TFilteredLists::LoopIndivPhoto() const { return LoopFlag(QStringLiteral("LoopIndivPhoto")); }

bool TFilteredLists::First() {
  // Returns whether any list had a first item, trying the template, then the group, then the
  // individual list. The photo lists are reset only when the current template loops over them.
  bool r = TmpList.First();
  if (!r) r = GroupList.First();
  if (!r) r = IndivList.First();
  if (LoopGroupPhoto()) GroupPhotoList.First();
  if (LoopIndivPhoto()) IndivPhotoList.First();
  return r;
}

bool TFilteredLists::Next() {
  bool n = false;
  // Order from innermost to outermost: individual photo (when looping), group photo (when
  // looping), individual, group, template. A wheel that wraps returns to its first item and the
  // next wheel advances. For example, 1 template with 2 groups of 2 individuals and no looping
  // gives 4 combinations.
  if (LoopIndivPhoto()) n = IndivPhotoList.Next();
  if (LoopGroupPhoto() && !n) {
    n = GroupPhotoList.Next();
    if (n)
      IndivPhotoList.First();
    else
      GroupPhotoList.First();
  }
  if (!n) n = IndivList.Next();
  if (n) return true;
  if (GroupList.Next()) {
    IndivList.First();
    return true;
  }
  if (TmpList.Next()) {
    GroupPhotoList.First();
    return true;
  }
  return false;
}

int TFilteredLists::Count() {
  // The guard ends update mode even when LoopFlag raises during the walk.
  TUpdateGuard update(*this);
  int count = First() ? 1 : 0;
  while (Next()) ++count;
  return count;
}
