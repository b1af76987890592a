#pragma once
// Shared by the job tests: a job in a temporary folder with a message
// recorder, CSV tables built from short row lists, and a text form of the
// current combination of the filtered lists.

#include "Obj.MatJob.h"
#include "ToolObj.nMessageSink.h"

#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace jobtest {

inline QString S(const char *AText) { return QString::fromUtf8(AText); }

inline const QString kHeader = QStringLiteral("album,Type,Access Code,photo,photo_id,Firstname,Lastname");

// One CSV row: album, type, access code, photo file name; the photo id and
// the names are derived from them.
struct TRow {
  const char *Album;
  const char *Type;
  const char *Code;
  const char *Photo;
};

inline QString CsvText(std::initializer_list<TRow> ARows) {
  QStringList lines{kHeader};
  for (const TRow &r : ARows) {
    const QString photo = S(r.Photo);
    lines << QStringList{S(r.Album), S(r.Type), S(r.Code), photo, QStringLiteral("id-") + photo,
                         QStringLiteral("First ") + S(r.Code), QStringLiteral("Last ") + S(r.Code)}
                 .join(u',');
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

struct TJobFixture {
  TJobFixture() {
    Job.SetMessageSink(&Messages);
    Job.FileName = Dir.filePath(QStringLiteral("Job.ZelboJob"));
  }

  void SetCsv(std::initializer_list<TRow> ARows) { Job.CsvList.LoadFromString(CsvText(ARows)); }

  int AddTemplate(const QString &AName, bool ALoopGroupPhoto, bool ALoopIndivPhoto, bool AComposite = true,
                  const QString &AFormat = QStringLiteral(".jpg")) {
    const int i = Job.TmpList.AddTemplate(AName, true);
    TTmpItem &t = Job.TmpList[i];
    t.OutputAlbumName = BaseName(AName);
    t.OutputFormat = AFormat;
    t.OutputImageType = QStringLiteral("individual");
    t.OutputIsComposite = AComposite;
    t.LoopGroupPhoto = ALoopGroupPhoto;
    t.LoopIndivPhoto = ALoopIndivPhoto;
    return i;
  }

  static QString BaseName(const QString &AName) { return AName.section(u'.', 0, 0); }

  QTemporaryDir Dir;
  TnRecordingMessageSink Messages;
  TMatJob Job;
};

inline QString PhotoOf(const TFilteredList &AList) {
  const TFilteredItem *item = AList.CurrentItem();
  return item ? item->NameValues.GetValue(QStringLiteral("photo")) : QStringLiteral("-");
}

// "template|album|code|group photo|individual photo" of the current combination.
inline QString Combination(const TFilteredLists &ALists) {
  auto value = [](const TFilteredList &AList, const char *AName) {
    const TFilteredItem *item = AList.CurrentItem();
    return item ? item->NameValues.GetValue(QLatin1String(AName)) : QStringLiteral("-");
  };
  const TFilteredItem *tmp = ALists.TmpList.CurrentItem();
  const QString tmpName = tmp ? tmp->NameValues.GetValue(QStringLiteral("Filename")).section(u'/', -1) : QStringLiteral("-");
  return QStringList{tmpName, value(ALists.GroupList, "album"), value(ALists.IndivList, "Access Code"),
                     PhotoOf(ALists.GroupPhotoList), PhotoOf(ALists.IndivPhotoList)}
      .join(u'|');
}

// Every combination of the walk, from First on.
inline QStringList Walk(TFilteredLists &ALists) {
  QStringList r;
  if (ALists.First()) r << Combination(ALists);
  while (ALists.Next()) r << Combination(ALists);
  return r;
}

} // namespace jobtest
