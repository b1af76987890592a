// Any bytes read as one of the platform's JSON answers (login, job list,
// album list, a new album, a photo record, an upload's answer) give a value
// or one of the errors the client handles; never a crash, hang or huge
// allocation, and never a photo file outside the import folder.

#include "FuzzSupport.h"
#include "Obj.GPApi.h"
#include "Obj.GPApiTasks.h"
#include "Obj.nErrors.h"

#include <QByteArray>

#include <cstdint>

namespace {

// Reads every field the screens and the client ask of a list; a missing or
// odd field is an EConvertError, any other error is a fault.
template <typename TRead> void ReadAll(const TGPJsonList &AList, TRead ARead) {
  for (int i = 0; i < AList.Count(); ++i) {
    try {
      ARead(i);
    } catch (const EConvertError &) {
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray body(reinterpret_cast<const char *>(AData), qsizetype(ASize));

  (void)TGPApi::TokenFromAnswer(body);
  qint64 id = 0;
  (void)TGPApi::ResourceIdFromAnswer(body, id);

  TGPJobs jobs;
  bool isArray = false;
  if (jobs.LoadAnswer(body, isArray) && isArray) {
    QJsonArray items = jobs.Items();
    TGPApi::SortJsonArray(items, QStringLiteral("created"));
    if (items.size() != jobs.Items().size())
      fuzzsupport::Mismatch("sorted job count", QString::number(items.size()), QString::number(jobs.Count()));
    jobs.SetItems(items);
    ReadAll(jobs, [&](int i) {
      (void)jobs.GetIdPrivate(i);
      (void)jobs.GetNamePrivate(i);
      (void)jobs.GetInternalNamePrivate(i);
    });
  }
  TGPGalleries galleries;
  if (galleries.LoadAnswer(body, isArray) && isArray)
    ReadAll(galleries, [&](int i) {
      (void)galleries.GetId(i);
      (void)galleries.GetName(i);
      (void)galleries.GetDescription(i);
      (void)galleries.GetPhotoCount(i);
    });

  const QString folder = QStringLiteral("/import/job");
  for (const bool asPhotoId : {false, true}) {
    try {
      const auto record = ReadGPPhotoRecord(body, folder, QStringLiteral("4711"), asPhotoId, 3, [](const QString &) {});
      if (record && (!record->FileName.startsWith(folder + u'/') || record->FileName.mid(folder.size() + 1).contains(u'/')))
        fuzzsupport::Mismatch("photo target outside the folder", record->FileName, folder);
    } catch (const EConvertError &) {
    } catch (const EArgumentError &) {
    }
  }

  try {
    (void)GPUploadAccepted(body, QStringLiteral("a.jpg"));
  } catch (const EConvertError &) {
  }
  return 0;
}
