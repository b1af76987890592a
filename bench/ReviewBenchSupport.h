#pragma once
// The large exported job the review benchmarks share: a demo job of many
// people (one photo each, the composite template only) whose Export folder
// holds a 2400 x 3000 JPEG under every combination's name. Making that many
// composites would take longer than the measurement, so a few photo-like
// images of that size are drawn once and hard-linked under every name; their
// fine texture makes them slower to decode than real composites.

#include "BenchSupport.h"
#include "Obj.CompositeList.h"
#include "Obj.DemoJob.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

#include <unistd.h>

namespace benchsupport {

// Returns the job folder below AWorkDir.
inline QString MakeExportedJob(const QString &AWorkDir, int APeople, int ADistinct = 4) {
  TDemoJob::TOptions options;
  options.Albums = std::max(1, APeople / 100);
  options.PeoplePerAlbum = std::max(1, APeople / options.Albums);
  options.PhotosPerPerson = 1;
  options.IdCardTemplate = false;
  options.DistinctPhotos = 4;
  options.GroupPhotoSize = {300, 200};
  options.IndivPhotoSize = {200, 300};
  const QString folder = TDemoJob::Create(AWorkDir, options);

  TMatJob job;
  TJobService::LoadJob(job, folder);
  TJobService::InitLists(job);
  QDir().mkpath(job.FolderExport());
  QStringList images;
  for (int i = 0; i < ADistinct; ++i) {
    images << QDir(AWorkDir).filePath(QStringLiteral("composite_%1.jpg").arg(i));
    QImageWriter w(images.last(), "jpg");
    w.setQuality(80);
    w.write(TDemoJob::MakePhoto(2400, 3000, 100 + quint32(i), QStringLiteral("Composite %1").arg(i)));
  }
  int k = 0;
  for (const TComposite &c : TnCompositeList::Collect(job, false))
    if (::link(QFile::encodeName(images[k++ % ADistinct]).constData(), QFile::encodeName(c.FileName).constData()) != 0)
      std::fprintf(stderr, "cannot link %s\n", qPrintable(c.FileName));
  return folder;
}

// Starts the peak of the resident memory (VmHWM) anew from what is held now.
inline void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

} // namespace benchsupport
