// Any bytes read as a job file give a job that saves and reads back to the
// same templates and edits, and whose written form is stable; never a crash,
// hang or huge allocation.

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
  // A file may hold a key twice or in another order; one save puts it into
  // the written form, which then reads back to the same job and text.
  const QString saved = job.SaveToString();
  TMatJob again;
  again.SetMessageSink(&sink);
  again.LoadFromString(saved, QStringLiteral("/jobs/a/Job.ZelboJob"));
  const QString savedAgain = again.SaveToString();
  TMatJob third;
  third.SetMessageSink(&sink);
  third.LoadFromString(savedAgain, QStringLiteral("/jobs/a/Job.ZelboJob"));
  if (third.SaveToString() != savedAgain) fuzzsupport::Mismatch("job file", savedAgain, third.SaveToString());
  if (again.TmpList.Count() != job.TmpList.Count() || again.Edits.Count() != job.Edits.Count())
    fuzzsupport::Mismatch("templates or edits", saved, savedAgain);
  for (int i = 0; i < job.TmpList.Count(); ++i)
    if (again.TmpList.AsStr(i) != job.TmpList.AsStr(i))
      fuzzsupport::Mismatch("template entry", job.TmpList.AsStr(i), again.TmpList.AsStr(i));
  return 0;
}
