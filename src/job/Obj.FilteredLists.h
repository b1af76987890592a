#pragma once
// The five lists that every output combination of a job is made of:
// template, group (album), individual, group photo and individual photo.
// Changing the current item of a list refills the lists below it, the walk
// visits all combinations in odometer order, and the placeholder list holds
// the values of the current combination for the template documents.

#include "Obj.nGenericLists.h"
#include "Obj.nStringList.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

class TCsvList;
class TMatJob;

class TFilteredItem {
public:
  // CSV items: one pair per column ("column name as in the header=value");
  // template items: the template's export settings.
  TnStringList NameValues;
  int CsvIndex = -1;
  bool IsSelected = true;
};

class TFilteredList : public TnGenericObjectList<TFilteredItem> {
public:
  // Index of the first item whose value of AName equals AValue, case ignored.
  int Find(const QString &AName, const QString &AValue) const;
};

class TFilteredLists : public QObject {
  Q_OBJECT

public:
  // The table's columns the walk groups by (names compare with case ignored):
  // a change of album starts a group, individuals are told apart by code.
  static inline const QString kFieldAlbum = QStringLiteral("album");
  static inline const QString kFieldType = QStringLiteral("Type");
  static inline const QString kFieldCode = QStringLiteral("Access Code");

  TFilteredLists();
  ~TFilteredLists();
  // The lists' reactions refer to this object, so it never moves.
  TFilteredLists(const TFilteredLists &) = delete;
  TFilteredLists &operator=(const TFilteredLists &) = delete;

  TFilteredList TmpList;
  TFilteredList GroupList;
  TFilteredList IndivList;
  TFilteredList GroupPhotoList;
  TFilteredList IndivPhotoList;
  TnStringList PlaceholderList;

  TMatJob *MatJob = nullptr;
  TCsvList *CsvList = nullptr;

  // Reads the job's templates and the CSV table anew.
  void Init();
  // Lists of AJob's own for a walk apart from the job's lists (which the
  // screens show): bound to the job and its table, then read.
  void InitFor(TMatJob &AJob);
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate() noexcept {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  bool Updating() const noexcept { return FUpdateCount > 0; }

  void FillTmpList();
  // Also renews the row index the other fills use.
  void FillGroupList();
  void FillIndivList(const QString &AGroupname);
  void FillGroupPhotoList(const QString &AGroupname);
  void FillIndivPhotoList(const QString &ACode);
  // The photo's file in the job's Import folder.
  QString MakePhotoFilename(const TFilteredItem &AFilteredItem) const;
  void FillPlaceholderList();

  // The current template's loop flags; false without a current template.
  // A flag text that is no boolean raises EConvertError.
  bool LoopGroupPhoto() const;
  bool LoopIndivPhoto() const;

  bool First();
  bool Next();
  // Walks all combinations without rebuilding placeholders and leaves the
  // lists at the last one.
  int Count();
  bool Eof() const { return TmpList.Eof(); }

  // The key under which texts that are equal with case ignored (as
  // QString::compare with Qt::CaseInsensitive decides) meet in a hash.
  static QString CaseKey(QStringView AText);

Q_SIGNALS:
  // After a list's current item changed and the lists below it followed.
  // Listeners connect with a context object of their own, so that a screen
  // that is left no longer hears the walk.
  void ItemIndexChanged(TFilteredList &AList);
  // After a list was refilled, before its first item is made current.
  void ListFilled(TFilteredList &AList);

private:
  struct TRowIndex;

  void TmpListChanged();
  void GroupListChanged();
  void IndivListChanged();
  void PhotoListChanged(TFilteredList &AList);
  void Notify(TFilteredList &AList);
  void AfterFill(TFilteredList &AList);
  bool LoopFlag(const QString &AName) const;
  // The row index of the current CSV table, made anew when missing or when
  // the table is another one or has other rows or columns.
  const TRowIndex &Rows();
  void AddCsvItem(TFilteredList &AList, const TRowIndex &ARows, int ARow);
  // FillGroupList on the row index as it is (Init has just renewed it).
  void FillGroupListFromRows();

  int FUpdateCount = 0;
  std::unique_ptr<TRowIndex> FRows;
};
