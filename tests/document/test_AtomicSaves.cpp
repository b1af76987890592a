// Every writer that replaces a file does it atomically: when the disk refuses
// the data half-way (here a file size limit), the call fails and the file on
// disk keeps its previous content.

#include "Obj.CsvList.h"
#include "Obj.DocTree.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "TestSupport.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Runs AWrite with writes beyond 64 bytes refused; returns whether it raised.
bool RaisesUnderSizeLimit(const std::function<void()> &AWrite) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  tight.rlim_cur = 64;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  bool raised = false;
  try {
    AWrite();
  } catch (const EZelboError &) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return raised;
}

} // namespace

TEST(AtomicSaves, RefusedWritesLeaveThePreviousFile) {
  QTemporaryDir tmp;
  const QString target = tmp.filePath(QStringLiteral("target"));
  const QByteArray previous("previous content");
  const QString longText(500, u'x');
  const QString source = tmp.filePath(QStringLiteral("source"));
  testsupport::WriteFileBytes(source, longText.toLatin1());

  struct {
    const char *Name;
    std::function<void()> Write;
  } writers[] = {
      {"string list",
       [&] {
         TnStringList sl;
         sl.Add(longText);
         sl.SaveToFile(target);
       }},
      {"csv", // reports through its message, as the table's stream operations do
       [&] {
         TnRecordingMessageSink sink;
         TCsvList csv;
         csv.SetMessageSink(&sink);
         csv.LoadFromString(QStringLiteral("a\r\n") + longText + QStringLiteral("\r\n"));
         csv.SaveToFile(target);
         if (!sink.Entries().isEmpty()) throw EInOutError(sink.Entries()[0].Message);
       }},
      {"template",
       [&] {
         TnRecordingMessageSink sink;
         TDocTree doc;
         doc.SetMessageSink(&sink);
         doc.ClearWithNewPage();
         doc.SaveToFile(target);
       }},
      {"copy", [&] { TnFile::FileCopy(source, target, true); }},
      {"utf-16 text", [&] { TnFile::TextWrite(target, longText); }},
  };
  for (const auto &w : writers) {
    testsupport::WriteFileBytes(target, previous);
    EXPECT_TRUE(RaisesUnderSizeLimit(w.Write)) << w.Name;
    EXPECT_EQ(testsupport::ReadFileBytes(target), previous) << w.Name;
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2) << w.Name; // no temporary file left
  }
}
