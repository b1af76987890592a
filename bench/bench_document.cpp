// Template documents with embedded pictures: saving to and loading from
// memory, and one undo snapshot. A template of 200 items carrying 20 MB of
// picture bytes should cost little more than copying those bytes once, which
// the first benchmark measures for comparison.

#include "Obj.DocTree.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kItems = 200;
constexpr qsizetype kPictureBytes = 20 * 1024 * 1024;

class TSilentSink final : public TnMessageSink {
public:
  void ShowMessage(TMsgKind, const QString &) override {}
};

// A page with 200 items of every kind; each carries an equal share of the
// picture bytes (random, so nothing compresses or compares equal by chance)
// and names a picture file that exists in AFolder, as a real template does.
void BuildTemplate(TDocTree &ADoc, const QString &AFolder) {
  ADoc.ClearWithNewPage();
  const TDocItemKind kinds[] = {TDocItemKind::Image, TDocItemKind::Rectangle, TDocItemKind::Text,
                                TDocItemKind::Ellipse, TDocItemKind::Code};
  QRandomGenerator random(42);
  const qsizetype share = kPictureBytes / kItems;
  for (int i = 0; i < kItems; ++i) {
    PDocNode n = ADoc.InsertItem(kinds[i % 5], false);
    QByteArray bytes(share, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), share / 4);
    n->Data()->ImageStream = bytes;
    const QString picture = AFolder + QStringLiteral("/pictures/logo_%1.png").arg(i);
    QDir().mkpath(AFolder + QStringLiteral("/pictures"));
    QFile file(picture);
    file.open(QIODevice::WriteOnly);
    n->Data()->ImageStreamFilename = picture;
    n->Data()->Filename = picture;
  }
}

QString TemplateName(const QTemporaryDir &ADir) { return ADir.filePath(QStringLiteral("card.ZLayout")); }

QByteArray SaveToMemory(TDocTree &ADoc, const QString &AFileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ADoc.SaveToStream(&buffer, AFileName);
  return bytes;
}

} // namespace

static void BM_CopyPictureBytes(benchmark::State &state) {
  QByteArray source(kPictureBytes, 'x');
  for (auto _ : state) {
    QByteArray copy(source.constData(), source.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond);

static void BM_SaveTemplateToMemory(benchmark::State &state) {
  QTemporaryDir dir;
  TDocTree doc;
  TSilentSink sink;
  doc.SetMessageSink(&sink);
  BuildTemplate(doc, dir.path());
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray bytes = SaveToMemory(doc, TemplateName(dir));
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.constData());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_SaveTemplateToMemory)->Unit(benchmark::kMillisecond);

static void BM_LoadTemplateFromMemory(benchmark::State &state) {
  QTemporaryDir dir;
  TDocTree source;
  TSilentSink sink;
  source.SetMessageSink(&sink);
  BuildTemplate(source, dir.path());
  const QByteArray bytes = SaveToMemory(source, TemplateName(dir));
  TDocTree doc;
  doc.SetMessageSink(&sink);
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer, TemplateName(dir));
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LoadTemplateFromMemory)->Unit(benchmark::kMillisecond);

static void BM_AddUndoSnapshot(benchmark::State &state) {
  QTemporaryDir dir;
  TDocTree doc;
  TSilentSink sink;
  doc.SetMessageSink(&sink);
  BuildTemplate(doc, dir.path());
  TDocItem *moved = doc.Page()->FirstChild()->Data();
  for (auto _ : state) {
    // Each snapshot follows an edit, so none is discarded as unchanged.
    state.PauseTiming();
    doc.UndoStack().Clear();
    moved->PosX += 1;
    state.ResumeTiming();
    doc.AddUndoSnapshot();
  }
  state.SetBytesProcessed(state.iterations() * kPictureBytes);
}
BENCHMARK(BM_AddUndoSnapshot)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
