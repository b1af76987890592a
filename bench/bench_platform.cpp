// The platform client's upload against a running platform
// server named by the environment (bench_import.sh starts the fake one):
//   ZELBO_BENCH_GP_URL     base URL, e.g. http://127.0.0.1:PORT
//   ZELBO_BENCH_GP_FOLDER  the photos to upload
// plus ZELBO_GP_CLIENT_ID, ZELBO_GP_CLIENT_SECRET, ZELBO_GP_USER and
// ZELBO_GP_PASSWORD. Without them the benchmarks are skipped.

#include "Obj.GPApi.h"
#include "ToolClass.nFile.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

namespace {

bool Connect(TGPApi &AApi, benchmark::State &AState) {
  const QString url = qEnvironmentVariable("ZELBO_BENCH_GP_URL");
  if (url.isEmpty()) {
    AState.SkipWithError("ZELBO_BENCH_GP_URL is not set (run bench/bench_import.sh)");
    return false;
  }
  AApi.UrlAuth = url + QStringLiteral("/auth");
  AApi.UrlApi = url;
  AApi.UrlUpload = url + QStringLiteral("/upload");
  AApi.ClientId = qEnvironmentVariable("ZELBO_GP_CLIENT_ID");
  AApi.ClientSecret = qEnvironmentVariable("ZELBO_GP_CLIENT_SECRET");
  AApi.SetUserCredentials(qEnvironmentVariable("ZELBO_GP_USER"), qEnvironmentVariable("ZELBO_GP_PASSWORD"));
  if (!AApi.GetToken()) {
    AState.SkipWithError("login failed");
    return false;
  }
  AApi.SetCurrentJobID(1);
  return true;
}

void BM_PlatformUpload(benchmark::State &AState) {
  const QString folder = qEnvironmentVariable("ZELBO_BENCH_GP_FOLDER");
  for (auto _ : AState) {
    AState.PauseTiming();
    TGPApi api;
    if (!Connect(api, AState)) return;
    api.UploadOverwrite = true;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    int i = 0;
    for (const QString &f : files)
      api.UploadList.push_back({(i++ % 2) ? QStringLiteral("Upload B") : QStringLiteral("Upload A"), 0,
                                QDir(folder).filePath(f), QStringLiteral("individual")});
    if (!api.GetGalleries(false)) {
      AState.SkipWithError("album list failed");
      return;
    }
    AState.ResumeTiming();
    const bool ok = api.TASK_UploadPhotos();
    AState.counters["files"] = double(files.size());
    AState.counters["uploaded"] = api.NumPhotosUpLoaded();
    AState.counters["errors"] = api.NumUploadErrors();
    if (!ok) AState.SkipWithError("upload incomplete");
  }
}
BENCHMARK(BM_PlatformUpload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv); // the client's waits run its event loop
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
