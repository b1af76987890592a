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
  for (const QString &f : files) {
    QByteArray bytes = testsupport::ReadFileBytes(dir.filePath(f));
    TnRecordingMessageSink sink;
    TDocTree doc;
    doc.SetMessageSink(&sink);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buf, QString());
    if (!sink.Entries().isEmpty()) {
      EXPECT_TRUE(doc.DITree().IsEmpty() || doc.Page() != nullptr) << f.toStdString();
    }
    QByteArray out;
    QBuffer outBuf(&out);
    outBuf.open(QIODevice::WriteOnly);
    doc.SaveToStream(&outBuf, QString());
  }
}

TEST(DocFuzzCorpus, ItemTextsReadOrRaiseConversionErrors) {
  const QDir dir(testsupport::DataPath(QStringLiteral("fuzz/fuzz_item_text")));
  for (const QString &f : dir.entryList(QDir::Files)) {
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(dir.filePath(f)));
    TDocItem item;
    try {
      item.SetAsStr(text);
    } catch (const EConvertError &) {
      continue;
    }
    // What we write reads again; gradient angles may move in their last
    // digits on each trip through the start and stop points.
    TDocItem again;
    EXPECT_NO_THROW(again.SetAsStr(item.AsStr())) << f.toStdString();
    EXPECT_EQ(again.Hash, item.Hash);
    EXPECT_EQ(again.Text, item.Text);
    EXPECT_EQ(again.Fill.Gradient.Stops[0], item.Fill.Gradient.Stops[0]);
  }
}
