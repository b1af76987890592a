// Page snapshots as the export takes them: a 2400 x 3000 page with a
// full-page background picture kept in the template, a 6000 x 4000 group
// photo and a 4000 x 6000 individual photo with a drop shadow (both JPEG
// files named through placeholders) and five texts.
//
// - BM_SnapshotPhotosDecoded: the photos are decoded already; one snapshot.
// - BM_SnapshotIndividualPhotoChanges: the individual photo alternates between
//   two files, so every snapshot decodes one photo.
// - BM_Memory500Snapshots: 500 snapshots of the second kind; the resident
//   memory before and after (and the peak) must stay flat.

#include "Obj.DocClientDocViewer.h"
#include "Obj.DocTree.h"
#include "Obj.DocViewer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

class TSilentSink final : public TnMessageSink {
public:
  void ShowMessage(TMsgKind, const QString &) override {}
};

// A photo-like picture: smooth shading with fine texture, so that the JPEG
// holds about as much detail as a camera photo.
QImage MakePhoto(int AWidth, int AHeight, quint32 ASeed) {
  QImage image(AWidth, AHeight, QImage::Format_RGB32);
  QRandomGenerator random(ASeed);
  for (int y = 0; y < AHeight; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < AWidth; ++x) {
      const int noise = int(random.generate() & 31);
      line[x] = qRgb((x * 200 / AWidth + noise) & 255, (y * 200 / AHeight + noise) & 255,
                     ((x ^ y) & 63) + 96 + noise / 2);
    }
  }
  return image;
}

struct TScene {
  TScene() {
    const QString background = Dir.filePath(QStringLiteral("background.jpg"));
    MakePhoto(2400, 3000, 1).save(background, "JPG", 90);
    MakePhoto(6000, 4000, 2).save(Dir.filePath(QStringLiteral("group.jpg")), "JPG", 90);
    IndivA = Dir.filePath(QStringLiteral("indiv_a.jpg"));
    IndivB = Dir.filePath(QStringLiteral("indiv_b.jpg"));
    MakePhoto(4000, 6000, 3).save(IndivA, "JPG", 90);
    MakePhoto(4000, 6000, 4).save(IndivB, "JPG", 90);

    Doc.SetMessageSink(&Sink);
    Client.DocTree = &Doc;
    Client.SetDocViewer(&Viewer);
    Viewer.DocTree = &Doc;
    Doc.DocClients.push_back(&Client);
    Doc.ClearWithNewPage(); // 2400 x 3000
    Doc.PlaceHolderList.SetValue(QStringLiteral("GroupPhoto1"), Dir.filePath(QStringLiteral("group.jpg")));
    Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), IndivA);

    for (int i = 0; i < 5; ++i) {
      PDocNode t = Doc.InsertItem(TDocItemKind::Text, false);
      t->Data()->Text = QStringLiteral("[Firstname] [Lastname] %1").arg(i);
      t->Data()->SetBoundsRect({200, 2000.0f + i * 150, 2200, 2130.0f + i * 150});
    }
    PDocNode indiv = Doc.InsertItem(TDocItemKind::Image, false);
    indiv->Data()->Filename = QStringLiteral("[IndivPhoto1]");
    indiv->Data()->SetBoundsRect({1500, 1700, 2300, 2900});
    indiv->Data()->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
    PDocNode group = Doc.InsertItem(TDocItemKind::Image, false);
    group->Data()->Filename = QStringLiteral("[GroupPhoto1]");
    group->Data()->SetBoundsRect({100, 100, 2300, 1567});
    PDocNode back = Doc.InsertItem(TDocItemKind::Image, false);
    back->Data()->Filename = background;
    back->Data()->SetBoundsRect({0, 0, 2400, 3000});
    back->Data()->ImageSettings.PaintMode = TDocImagePaintMode::Outside;
    // Behind everything, as after loading a template.
    back->Data()->SetIsSelected(true);
    Doc.ModifyItems({TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack);
    Doc.DeSelectAll(true);
    Doc.ClientsUpdateItems(nullptr);
  }
  ~TScene() { Doc.DocClients.clear(); }

  // Switches the individual photo and takes the snapshot, as the export does.
  void NextOutput() {
    Toggle = !Toggle;
    Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), Toggle ? IndivB : IndivA);
    Viewer.MissingImageCount = 0;
    Doc.ClientsUpdateItems(nullptr);
    Viewer.MakeScreenShot(Shot);
  }

  QTemporaryDir Dir;
  QString IndivA, IndivB;
  TSilentSink Sink;
  TDocTree Doc;
  TDocViewer Viewer;
  TDocClientDocViewer Client;
  QImage Shot;
  bool Toggle = false;
};

TScene &Scene() {
  static TScene scene;
  return scene;
}

void BM_SnapshotPhotosDecoded(benchmark::State &state) {
  TScene &s = Scene();
  s.Viewer.MakeScreenShot(s.Shot);
  for (auto _ : state) {
    s.Viewer.MakeScreenShot(s.Shot);
    benchmark::DoNotOptimize(s.Shot.constBits());
  }
  if (s.Viewer.MissingImageCount != 0 || s.Shot.size() != QSize(2400, 3000)) state.SkipWithError("bad scene");
}
BENCHMARK(BM_SnapshotPhotosDecoded)->Unit(benchmark::kMillisecond);

void BM_SnapshotIndividualPhotoChanges(benchmark::State &state) {
  TScene &s = Scene();
  for (auto _ : state) {
    s.NextOutput();
    benchmark::DoNotOptimize(s.Shot.constBits());
  }
  if (s.Viewer.MissingImageCount != 0) state.SkipWithError("missing photo");
}
BENCHMARK(BM_SnapshotIndividualPhotoChanges)->Unit(benchmark::kMillisecond);

void BM_Memory500Snapshots(benchmark::State &state) {
  TScene &s = Scene();
  for (auto _ : state) {
    s.NextOutput(); // warm: both photos seen once
    s.NextOutput();
    const qint64 before = benchsupport::ProcStatusKb("VmRSS:");
    for (int i = 0; i < 500; ++i) s.NextOutput();
    const qint64 after = benchsupport::ProcStatusKb("VmRSS:");
    state.counters["rss_before_MB"] = double(before) / 1024;
    state.counters["rss_after_MB"] = double(after) / 1024;
    state.counters["peak_MB"] = double(benchsupport::ProcStatusKb("VmHWM:")) / 1024;
  }
}
BENCHMARK(BM_Memory500Snapshots)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv); // fonts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
