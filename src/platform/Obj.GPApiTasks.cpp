/*
 * Runs the tasks of one transfer pass on a thread pool and moves each through Pending, Running and
 * then Done, Failed or Cancelled. Every change out of Pending is an atomic compare-and-swap, so
 * Ended counts a task at most once, whether it runs, is skipped, is never started or is cancelled.
 * TGPShared is the queue through which worker threads hand closures to the calling thread; that
 * thread runs them with Drain on its TGPApi, and Post wakes a loop registered with SetWaitingLoop.
 * Exceptions escaping a task body become "Class: message" text, which WaitError reports once
 * AllEnded holds.
 */
#include "Obj.GPApiTasks.h"

#include "Obj.nErrors.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QThreadPool>

// The checks run in order, so a subclass takes the name of the first check it matches.
// EGPRequestError derives from EZelboError and must be tested before it; it reports itself as
// ERESTClientError.
QString GPErrorClassName(const std::exception &AError) {
  if (dynamic_cast<const EConvertError *>(&AError)) return QStringLiteral("EConvertError");
  if (dynamic_cast<const EArgumentError *>(&AError)) return QStringLiteral("EArgumentError");
  if (dynamic_cast<const EInOutError *>(&AError)) return QStringLiteral("EInOutError");
  if (dynamic_cast<const EListError *>(&AError)) return QStringLiteral("EListError");
  if (dynamic_cast<const EReadError *>(&AError)) return QStringLiteral("EReadError");
  if (dynamic_cast<const EGPRequestError *>(&AError)) return QStringLiteral("ERESTClientError");
  if (dynamic_cast<const EZelboError *>(&AError)) return QStringLiteral("EZelboError");
  return QStringLiteral("Exception");
}

// EZelboError carries its own QString message. For any other exception, the what() text is decoded
// as local 8-bit.
QString GPErrorMessage(const std::exception &AError) {
  if (auto *z = dynamic_cast<const EZelboError *>(&AError)) return z->Message();
  return QString::fromLocal8Bit(AError.what());
}

// After Close, posted work is silently dropped. The quit is queued, so it runs in the loop's own
// thread rather than in the posting worker. FLoop is read under the same mutex that SetWaitingLoop
// takes.
void TGPShared::Post(std::function<void(TGPApi &)> AWork) {
  QMutexLocker lock(&FMutex);
  if (FClosed) return;
  FPosted.push_back(std::move(AWork));
  if (FLoop) QMetaObject::invokeMethod(FLoop, &QEventLoop::quit, Qt::QueuedConnection);
}

void TGPShared::SetWaitingLoop(QEventLoop *ALoop) {
  QMutexLocker lock(&FMutex);
  FLoop = ALoop;
}

// The queue is swapped out under the lock and run unlocked, so posted work may post more work
// without deadlocking. The loop ends only when a swap finds the queue empty.
void TGPShared::Drain(TGPApi &AApi) {
  for (;;) {
    std::vector<std::function<void(TGPApi &)>> batch;
    {
      QMutexLocker lock(&FMutex);
      batch.swap(FPosted);
    }
    if (batch.empty()) return;
    for (auto &w : batch) w(AApi);
  }
}

// Discards the queued work and makes every later Post a no-op, so a following Drain finds nothing.
void TGPShared::Close() {
  QMutexLocker lock(&FMutex);
  FClosed = true;
  FPosted.clear();
}

// A negative count gives an empty set, for which AllEnded is true at once (0 >= 0). Tasks are kept
// behind unique_ptr because their atomic members make TTask immovable.
TGPTaskSet::TGPTaskSet(int ACount) {
  FTasks.reserve(size_t(qMax(0, ACount)));
  for (int i = 0; i < ACount; ++i) FTasks.push_back(std::make_unique<TTask>());
}

// The lambda keeps a shared_ptr to the set, so the set lives until every queued body has finished.
// If a cancel or mark moved the task out of Pending first, the Pending-to-Running swap fails and
// the body never runs. Error is written before State stores Failed, so a reader that sees Failed
// also sees the text.
void TGPTaskSet::Start(QThreadPool &APool, int AIndex, std::function<void()> ABody) {
  auto self = shared_from_this();
  APool.start([self, AIndex, body = std::move(ABody)]() {
    TTask &t = *self->FTasks[size_t(AIndex)];
    int expected = Pending;
    if (!t.State.compare_exchange_strong(expected, Running)) return; // cancelled before it ran
    int final = Done;
    try {
      body();
    } catch (const std::exception &e) {
      t.Error = GPErrorClassName(e) + QStringLiteral(": ") + GPErrorMessage(e);
      final = Failed;
    } catch (...) {
      t.Error = QStringLiteral("Unknown error");
      final = Failed;
    }
    t.State.store(final);
    self->Ended();
  });
}

// Only a task still in Pending changes. A task that was started, skipped or cancelled is left as
// it is.
void TGPTaskSet::MarkNotStarted(int AIndex) {
  int expected = Pending;
  if (FTasks[size_t(AIndex)]->State.compare_exchange_strong(expected, Cancelled)) Ended();
}

// The task counts as Done, so WaitError treats it as a normal finish.
void TGPTaskSet::MarkSkipped(int AIndex) {
  int expected = Pending;
  if (FTasks[size_t(AIndex)]->State.compare_exchange_strong(expected, Done)) Ended();
}

// Flags each open task once through CancelAsked. A Pending task turns Cancelled and ends here; a
// Running task is only flagged, left to end by itself. Both kinds are returned; tasks flagged by
// an earlier call are not. If the task starts between the load and the swap, expected reads
// Running and the task is still returned.
std::vector<int> TGPTaskSet::CancelOpen() {
  std::vector<int> result;
  for (int i = 0; i < Count(); ++i) {
    TTask &t = *FTasks[size_t(i)];
    const int state = t.State.load();
    if (state != Pending && state != Running) continue;
    if (t.CancelAsked.exchange(true)) continue;
    int expected = Pending;
    if (t.State.compare_exchange_strong(expected, Cancelled)) {
      Ended();
      result.push_back(i);
    } else if (expected == Running) {
      result.push_back(i);
    }
  }
  return result;
}

bool TGPTaskSet::IsCancelled(int AIndex) const { return FTasks[size_t(AIndex)]->CancelAsked.load(); }

// Reports the first Failed task in index order, even when an earlier task was cancelled. The
// cancellation text is returned only when nothing failed but some task was cancelled or asked to
// cancel.
QString TGPTaskSet::WaitError() const {
  bool cancelled = false;
  for (const auto &t : FTasks) {
    const int s = t->State.load();
    if (s == Failed) return t->Error;
    if (s == Cancelled || t->CancelAsked.load()) cancelled = true;
  }
  return cancelled ? QStringLiteral("EOperationCancelled: Operation cancelled") : QString();
}
