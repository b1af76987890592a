#pragma once
// Decodes pictures on a worker thread before they are shown (the preview's
// next and previous images), into the image control's small cache of
// pictures decoded ahead. A new request drops what the last one had not
// started: the user went elsewhere. Nothing waits for it on the GUI thread;
// a picture needed before it is ready is decoded there as usual.

#include "Obj.DocViewer.h"

#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

class TDecodeAhead {
public:
  TDecodeAhead();
  ~TDecodeAhead();
  TDecodeAhead(const TDecodeAhead &) = delete;
  TDecodeAhead &operator=(const TDecodeAhead &) = delete;

  // Replaces what is still to be decoded by ALoads, in their order.
  void Request(const std::vector<TDocViewer::TPictureLoad> &ALoads);
  // Drops what is still to be decoded.
  void Cancel();
  // Waits at most AMs for the worker to finish; true when it has.
  bool WaitIdle(int AMs);

private:
  QThreadPool FPool;
  // Bumped by every request; a task of an older one does nothing.
  std::shared_ptr<std::atomic<quint64>> FGeneration;
};
