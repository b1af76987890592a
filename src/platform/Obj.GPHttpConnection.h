#pragma once
// A kept-alive HTTP/1.1 connection that sends request bodies in large blocks
// straight from the calling thread. The upload tasks use one per worker thread:
// the network manager hands an upload body to its own thread in small pieces,
// which cost five times the CPU of the transfer itself on a fast link, and its
// blocking mode ends every request after 30 seconds however slowly the data is
// still flowing.
//
// Blocking, with no event loop needed. Time-outs are per step (connect,
// handshake, each write and each read), as the platform's read time-out is.

#include "Obj.GPHttp.h"

#include <QString>

#include <atomic>
#include <memory>

class QSslSocket;
struct TGPHttpBody;

class TGPHttpConnection {
public:
  TGPHttpConnection();
  ~TGPHttpConnection();
  TGPHttpConnection(const TGPHttpConnection &) = delete;
  TGPHttpConnection &operator=(const TGPHttpConnection &) = delete;

  // Sends ARequest (a form's file parts are read from disk as they are sent)
  // and reads the answer. A connection the server closed while idle is
  // replaced, and a request that met such a connection before any answer
  // arrived is sent once more on a fresh one.
  TGPHttpResult Execute(const TGPHttpRequest &ARequest);

  // The calling thread's connection, kept for the thread's life.
  static TGPHttpConnection &ForThread();

private:
  enum class TOutcome { Done, Failed, FailedBeforeAnswer };
  class TAnswerReader;
  enum class TWait { Ready, TimedOut, Cancelled, Closed };
  // Waits up to AMs (-1: no limit) for the socket to connect, to take bytes
  // or to have bytes, in slices short enough that a Stop is seen at once.
  enum class TWaitFor { Connected, Encrypted, Written, Readable };
  TWait Wait(QSslSocket &ASocket, TWaitFor AFor, int AMs) const;
  bool Cancelled() const { return FCancel && FCancel->load(); }
  TOutcome Exchange(const QByteArray &AHead, const TGPHttpBody &ABody, TGPHttpResult &AResult);
  TOutcome ReadAnswer(TGPHttpResult &AResult);
  bool StillOpen();
  bool Connect(const TGPHttpRequest &ARequest, const QString &AKey, TGPHttpResult &AResult);
  void Close();

  // Limits of the request being run.
  int FStallMs = -1;
  int FDeadlineMs = 0;
  qint64 FMaxAnswer = 0;
  const std::atomic<bool> *FCancel = nullptr;

  std::unique_ptr<QSslSocket> FSocket;
  QString FKey; // scheme, host, port and trusted roots of the open connection
};
