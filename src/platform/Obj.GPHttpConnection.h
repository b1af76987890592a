#pragma once
// A kept-alive HTTP/1.1 connection that every platform request runs on, one
// per thread: request bodies go out in large blocks straight from the calling
// thread, answers are read within bounds of our own (head, body, chunk lines,
// trailers), and a Stop is seen within a wait slice. Qt's network manager
// hands bodies to a thread of its own in small pieces, cannot bound an endless
// answer head and holds a whole photo in memory.
//
// Blocking, with no event loop needed. Time-outs are per step (connect,
// handshake, each write and each read), as the platform's read time-out is.
// The system's proxy settings are honoured for https (an HTTP proxy through
// CONNECT, or SOCKS 5); plain http only ever goes to this computer, which is
// never reached through a proxy.

#include "Obj.GPHttp.h"

#include <QString>

#include <atomic>
#include <memory>

class QNetworkProxy;
class QSslSocket;
struct TGPHttpBody;

class TGPHttpConnection {
public:
  TGPHttpConnection();
  ~TGPHttpConnection();
  TGPHttpConnection(const TGPHttpConnection &) = delete;
  TGPHttpConnection &operator=(const TGPHttpConnection &) = delete;

  // Sends ARequest (a form's file parts are read from disk as they are sent)
  // and reads the answer, following redirects as the request allows. A
  // connection the server closed while idle is replaced, and a request that
  // met such a connection before any answer byte arrived is sent once more on
  // a fresh one.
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
  static bool WaitToConnect(QSslSocket &ASocket, TWaitFor AFor, int AMs);
  bool Cancelled() const { return FCancel && FCancel->load(); }
  TGPHttpResult ExecuteOnce(const TGPHttpRequest &ARequest);
  TOutcome Exchange(const QByteArray &AHead, const TGPHttpBody &ABody, TGPHttpResult &AResult);
  TOutcome ReadAnswer(TGPHttpResult &AResult);
  bool StillOpen();
  bool Connect(const TGPHttpRequest &ARequest, const QNetworkProxy &AProxy, const QString &AKey,
               TGPHttpResult &AResult);
  void Close();

  // Limits of the request being run.
  int FStallMs = -1;
  int FDeadlineMs = 0;
  qint64 FMaxAnswer = 0;
  const std::atomic<bool> *FCancel = nullptr;
  const std::function<bool(QByteArrayView)> *FSink = nullptr;

  std::unique_ptr<QSslSocket> FSocket;
  QString FKey;         // scheme, host, port, proxy and trusted roots of the open connection
  QString FProxyOrigin; // the address FProxy was looked up for
  std::unique_ptr<QNetworkProxy> FProxy;
};
