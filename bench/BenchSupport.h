#pragma once
// Small helpers the benchmark programs share: order statistics of timings,
// the process's memory figures and the photos the designer benchmarks load.

#include "Obj.DemoJob.h"

#include <QByteArray>
#include <QFile>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace benchsupport {

// The value at fraction AP (0 = least, 1 = greatest) of the sorted values.
inline double Percentile(std::vector<double> AValues, double AP) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  return AValues[size_t(AP * double(AValues.size() - 1) + 0.5)];
}

inline double Median(std::vector<double> AValues) { return Percentile(std::move(AValues), 0.5); }

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline qint64 ProcStatusKb(const char *AKey) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray key(AKey);
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// A camera-sized JPEG of the demo job's kind.
inline void WritePhoto(const QString &APath, int AW, int AH, quint32 ASeed) {
  QImageWriter w(APath, "jpg");
  w.setQuality(90);
  if (!w.write(TDemoJob::MakePhoto(AW, AH, ASeed, QStringLiteral("Photo"))))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(APath));
}

} // namespace benchsupport
