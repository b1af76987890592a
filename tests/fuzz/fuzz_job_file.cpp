// Any bytes read as a job file give a job that saves and reads back to the
// same templates and edits; never a crash, hang or huge allocation.

#include "FuzzSupport.h"
#include "Obj.MatJob.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  job.LoadFromStream(buf, QStringLiteral("/jobs/a/Job.ZelboJob"));
  // A file may hold a key twice or in any order, so its text need not come
  // back the same; what it says about templates and edits must.
  const QString saved = job.SaveToString();
  TMatJob again;
  again.SetMessageSink(&sink);
  again.LoadFromString(saved, QStringLiteral("/jobs/a/Job.ZelboJob"));
  const QString savedAgain = again.SaveToString();
  if (again.TmpList.Count() != job.TmpList.Count() || again.Edits.Text() != job.Edits.Text())
    fuzzsupport::Mismatch("templates or edits", saved, savedAgain);
  for (int i = 0; i < job.TmpList.Count(); ++i)
    if (again.TmpList.AsStr(i) != job.TmpList.AsStr(i))
      fuzzsupport::Mismatch("template entry", job.TmpList.AsStr(i), again.TmpList.AsStr(i));
  return 0;
}
