// Name-value list: comma text and text form of large lists (a job's CSV rows
// and template documents go through these), read and written.

#include "Obj.nStringList.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

namespace {

// Two of three lines are pairs whose values need quoting in comma text.
QStringList MakeLines(qsizetype ACount) {
  QStringList lines;
  lines.reserve(ACount);
  for (qsizetype i = 0; i < ACount; ++i) {
    // Every third line (i = 0, 3, 6, …) is plain; the others, e.g. i = 1 giving "Name1=Some value,
    // with comma", carry a comma in the value.
    if (i % 3 == 0)
      lines << QStringLiteral("Plain line number %1").arg(i);
    else
      lines << QStringLiteral("Name%1=Some value, with comma").arg(i);
  }
  return lines;
}

// Items are the list lines, counted as iterations times range(0); the complexity N set here is
// what the oN fit in the macro below uses.
void Finish(benchmark::State &AState, qsizetype ABytes) {
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
  AState.SetBytesProcessed(AState.iterations() * ABytes);
  AState.SetComplexityN(AState.range(0));
}

} // namespace

static void BM_CommaTextWrite(benchmark::State &state) {
  const TnStringList l(MakeLines(state.range(0)));
  qsizetype size = 0;
  for (auto _ : state) {
    const QString t = l.CommaText();
    size = t.size();
    benchmark::DoNotOptimize(t.constData());
  }
  // QString holds UTF-16, so each character is two bytes; the size comes from the last iteration,
  // which is the same in every iteration.
  Finish(state, size * 2);
}

static void BM_CommaTextRead(benchmark::State &state) {
  // The comma text is built once outside the timed loop; the same list object is filled again in
  // each iteration.
  const QString text = TnStringList(MakeLines(state.range(0))).CommaText();
  TnStringList l;
  for (auto _ : state) {
    l.SetCommaText(text);
    benchmark::DoNotOptimize(l.Count());
  }
  Finish(state, text.size() * 2);
}

static void BM_TextWrite(benchmark::State &state) {
  const TnStringList l(MakeLines(state.range(0)));
  qsizetype size = 0;
  for (auto _ : state) {
    const QString t = l.Text();
    size = t.size();
    benchmark::DoNotOptimize(t.constData());
  }
  Finish(state, size * 2);
}

static void BM_TextRead(benchmark::State &state) {
  const QString text = TnStringList(MakeLines(state.range(0))).Text();
  TnStringList l;
  for (auto _ : state) {
    l.SetText(text);
    benchmark::DoNotOptimize(l.Count());
  }
  Finish(state, text.size() * 2);
}

// The whole file path: text form plus Windows-1252 encoding and decoding.
static void BM_StreamSave(benchmark::State &state) {
  TnStringList l(MakeLines(state.range(0)));
  qsizetype size = 0;
  for (auto _ : state) {
    // A fresh buffer in each iteration keeps the writes from piling up in one growing buffer.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    l.SaveToStream(buffer);
    size = buffer.size();
    benchmark::DoNotOptimize(buffer.data().constData());
  }
  // Here the size is already in bytes of the encoded stream, so it is not doubled.
  Finish(state, size);
}

static void BM_StreamLoad(benchmark::State &state) {
  QBuffer source;
  source.open(QIODevice::WriteOnly);
  // The stream is written once; each iteration copies its bytes into a new buffer that is opened
  // for reading from the start.
  TnStringList(MakeLines(state.range(0))).SaveToStream(source);
  const QByteArray bytes = source.data();
  TnStringList l;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    l.LoadFromStream(buffer);
    benchmark::DoNotOptimize(l.Count());
  }
  Finish(state, bytes.size());
}

// Each benchmark runs list sizes from 12,500 to 100,000 lines, growing by a factor of 2, with
// times in milliseconds and a linear complexity fit.
#define ZELBO_LIST_SIZES RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_CommaTextWrite)->ZELBO_LIST_SIZES;
BENCHMARK(BM_CommaTextRead)->ZELBO_LIST_SIZES;
BENCHMARK(BM_TextWrite)->ZELBO_LIST_SIZES;
BENCHMARK(BM_TextRead)->ZELBO_LIST_SIZES;
BENCHMARK(BM_StreamSave)->ZELBO_LIST_SIZES;
BENCHMARK(BM_StreamLoad)->ZELBO_LIST_SIZES;

// BENCHMARK_MAIN supplies main and passes the command line to the benchmark library.
BENCHMARK_MAIN();
