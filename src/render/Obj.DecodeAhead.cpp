// Pictures decoded ahead of their showing.

#include "Obj.DecodeAhead.h"

#include "Fmx.nImage.h"

TDecodeAhead::TDecodeAhead() : FGeneration(std::make_shared<std::atomic<quint64>>(0)) {
  // One thread: the GUI keeps the other core, and the next image comes first.
  FPool.setMaxThreadCount(1);
}

TDecodeAhead::~TDecodeAhead() {
  Cancel();
  FPool.waitForDone();
}

void TDecodeAhead::Request(const std::vector<TDocViewer::TPictureLoad> &ALoads) {
  Cancel();
  const quint64 generation = FGeneration->load();
  for (const TDocViewer::TPictureLoad &load : ALoads) {
    if (TnCustomImage::DecodedAhead(load.FileName, load.Factor)) continue;
    FPool.start([load, generation, current = FGeneration] {
      if (current->load() == generation) TnCustomImage::DecodeAhead(load.FileName, load.Factor);
    });
  }
}

void TDecodeAhead::Cancel() {
  ++*FGeneration;
  FPool.clear();
}

bool TDecodeAhead::WaitIdle(int AMs) { return FPool.waitForDone(AMs); }
