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
  TOutcome Exchange(const QByteArray &AHead, const TGPHttpBody &ABody, int ATimeOut, TGPHttpResult &AResult);
  TOutcome ReadAnswer(int ATimeOut, TGPHttpResult &AResult);
  bool StillOpen();
  bool Connect(const TGPHttpRequest &ARequest, const QString &AKey, TGPHttpResult &AResult);
  void Close();

  std::unique_ptr<QSslSocket> FSocket;
  QString FKey; // scheme, host, port and trusted roots of the open connection
};
