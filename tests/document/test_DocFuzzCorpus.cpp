// Every input kept from fuzzing (seeds and the inputs that once crashed)
// loads to a usable document: either it reads, or it ends in the loader's
// message with a fresh document holding only a page.

#include "Obj.DocTree.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

namespace {

int ItemCount(const TDocTree &ADoc) {
  int n = 0;
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next()) ++n;
  return n;
}

} // namespace

TEST(DocFuzzCorpus, SeedsLoad) {
  struct {
    const char *File;
    int Items;
  } cases[] = {{"template_v2.ZLayout", 5}, {"template_v1.ZLayout", 2}};
  for (const auto &c : cases) {
    TnRecordingMessageSink sink;
    TDocTree doc;
    doc.SetMessageSink(&sink);
    doc.LoadFromFile(testsupport::DataPath(QStringLiteral("fuzz/fuzz_doc_file/") + QString::fromLatin1(c.File)));
    EXPECT_TRUE(sink.Entries().isEmpty()) << c.File;
    EXPECT_EQ(ItemCount(doc), c.Items) << c.File;
    EXPECT_NE(doc.Page(), nullptr);
  }
}

TEST(DocFuzzCorpus, EveryKeptInputEndsInADocument) {
  const QDir dir(testsupport::DataPath(QStringLiteral("fuzz/fuzz_doc_file")));
  const QStringList files = dir.entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  int loaded = 0, refused = 0;
  for (const QString &f : files) {
    QByteArray bytes = testsupport::ReadFileBytes(dir.filePath(f));
    TnRecordingMessageSink sink;
    TDocTree doc;
    doc.SetMessageSink(&sink);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buf, QString());
    if (!doc.LoadError().isEmpty()) {
      // Refused: nothing half-read is left, at most a fresh page.
      ++refused;
      EXPECT_TRUE(doc.Page() == nullptr || ItemCount(doc) == 1) << f.toStdString();
      continue;
    }
    ++loaded;
    EXPECT_TRUE(sink.Entries().isEmpty()) << f.toStdString();
    ASSERT_NE(doc.Page(), nullptr) << f.toStdString();
    // What was loaded saves, and the saved file loads to as many items.
    QByteArray out;
    QBuffer outBuf(&out);
    outBuf.open(QIODevice::WriteOnly);
    doc.SaveToStream(&outBuf, QString());
    QBuffer again(&out);
    again.open(QIODevice::ReadOnly);
    TDocTree reread;
    reread.SetMessageSink(&sink);
    reread.LoadFromStream(again, QString());
    EXPECT_TRUE(reread.LoadError().isEmpty()) << f.toStdString() << ": " << reread.LoadError().toStdString();
    EXPECT_EQ(ItemCount(reread), ItemCount(doc)) << f.toStdString();
  }
  // The kept inputs hold both kinds, so neither branch can pass unvisited.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST(DocFuzzCorpus, ItemTextsReadOrRaiseConversionErrors) {
  const QDir dir(testsupport::DataPath(QStringLiteral("fuzz/fuzz_item_text")));
  const QStringList files = dir.entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  int read = 0;
  for (const QString &f : files) {
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(dir.filePath(f)));
    TDocItem item;
    try {
      item.SetAsStr(text);
    } catch (const EConvertError &) {
      continue;
    }
    ++read;
    // What we write reads again; gradient angles may move in their last
    // digits on each trip through the start and stop points.
    TDocItem again;
    EXPECT_NO_THROW(again.SetAsStr(item.AsStr())) << f.toStdString();
    EXPECT_EQ(again.Hash, item.Hash);
    EXPECT_EQ(again.Text, item.Text);
    EXPECT_EQ(again.Fill.Gradient.Stops[0], item.Fill.Gradient.Stops[0]);
  }
  EXPECT_GT(read, 0) << "no kept item text reads";
}
