#pragma once
// Internal to the platform client: the tasks of one download or upload pass
// and the queue through which tasks hand log lines and flags back to the
// calling thread, which serves it during its waits.

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Obj.GPApi.h"
#include "Obj.GPHttp.h"
#include "Obj.nErrors.h"

#include <exception>

class QEventLoop;
class QThreadPool;
class TGPApi;

// A request that failed: a transport error or a status the operation refuses.
class EGPRequestError : public EZelboError {
public:
  explicit EGPRequestError(const QString &AMessage, TGPErrorKind AKind = TGPErrorKind::Status)
      : EZelboError(AMessage), FKind(AKind) {}
  TGPErrorKind Kind() const { return FKind; }

private:
  TGPErrorKind FKind;
};

// The class name and message that log lines show for an error.
QString GPErrorClassName(const std::exception &AError);
QString GPErrorMessage(const std::exception &AError);

struct TGPShared {
  // Work for the calling thread; dropped once the client is gone.
  void Post(std::function<void(TGPApi &)> AWork);
  // Runs everything posted so far on AApi (calling thread only).
  void Drain(TGPApi &AApi);
  void Close();
  // While set, posting quits ALoop so that the waiting thread serves the work
  // at once instead of at the end of its slice.
  void SetWaitingLoop(QEventLoop *ALoop);

private:
  QMutex FMutex;
  std::vector<std::function<void(TGPApi &)>> FPosted;
  bool FClosed = false;
  QEventLoop *FLoop = nullptr;
};

class TGPTaskSet : public std::enable_shared_from_this<TGPTaskSet> {
public:
  explicit TGPTaskSet(int ACount);

  int Count() const { return int(FTasks.size()); }
  // Queues task AIndex on APool; an exception escaping ABody fails the task.
  void Start(QThreadPool &APool, int AIndex, std::function<void()> ABody);
  // A task that was never started counts as ended.
  void MarkNotStarted(int AIndex);
  // A task that is not needed ends as if it had run.
  void MarkSkipped(int AIndex);
  bool AllEnded() const { return FEnded.load() >= Count(); }
  // Cancels the tasks that have not ended; returns those not cancelled before.
  std::vector<int> CancelOpen();
  // Once all have ended: empty when every task finished normally, otherwise
  // the first failure's text or the cancellation.
  QString WaitError() const;
  bool IsCancelled(int AIndex) const;

private:
  enum TState : int { Pending, Running, Done, Failed, Cancelled };
  struct TTask {
    std::atomic<int> State{Pending};
    std::atomic<bool> CancelAsked{false};
    QString Error; // written before State becomes Failed
  };
  void Ended() { FEnded.fetch_add(1); }

  std::vector<std::unique_ptr<TTask>> FTasks;
  std::atomic<int> FEnded{0};
};

// A photo's record as the platform describes it.
struct TGPPhotoRecord {
  QString FileName; // the target in the import folder
  quint32 Expected = 0;
  bool CrcOk = false;
  QString Url;
};

// Nullopt when ABody is not JSON; raises EConvertError for a record without a
// file name or address, EArgumentError for a name that would leave AFolder.
// AOnNoCrc hears of a record without a usable checksum.
std::optional<TGPPhotoRecord> ReadGPPhotoRecord(const QByteArray &ABody, const QString &AFolder,
                                                const QString &APhotoId, bool ASaveAsPhotoID, int ARow,
                                                const std::function<void(const QString &AFileName)> &AOnNoCrc);

// Whether the platform accepted an uploaded file; raises EConvertError for an
// answer that is not JSON.
bool GPUploadAccepted(const QByteArray &AAnswer, const QString &AFileName);

// One attempt of the metadata request; a late answer of an abandoned
// attempt finds itself replaced and changes nothing.
struct TGPApi::TCsvAttempt {
  int Number = 0;
  TGPHttpRequest Request;
  std::atomic<bool> Abandon{false};
  TGPHttpResult Result;
};
