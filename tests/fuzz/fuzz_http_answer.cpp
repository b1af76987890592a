// Any bytes a server sends as the answer to an upload connection's request
// end in an answer or an error within the bounds asked for; never a crash,
// hang or huge allocation. The bytes come from a real socket on 127.0.0.1:
// a small server thread answers every connection with the current input.
//
// Input: the first byte picks the answer bound (0: the default, otherwise
// that many times 16 bytes, so that the size checks are reached), the rest
// is what the server sends before it closes.

#include "FuzzSupport.h"
#include "Obj.GPHttpConnection.h"

#include <QByteArray>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <thread>

namespace {

std::mutex gMutex;
QByteArray gAnswer;
quint16 gPort = 0;

void Serve(int AListen) {
  for (;;) {
    const int c = accept(AListen, nullptr, nullptr);
    if (c < 0) continue;
    timeval tv{5, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // The request first (a GET has no body), so that closing does not reset
    // the connection under bytes the client has still to read.
    QByteArray request;
    char buf[4096];
    while (!request.contains("\r\n\r\n") && request.size() < (1 << 16)) {
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, qsizetype(n));
    }
    QByteArray answer;
    {
      std::lock_guard lock(gMutex);
      answer = gAnswer;
    }
    for (qsizetype sent = 0; sent < answer.size();) {
      const ssize_t n = send(c, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    shutdown(c, SHUT_WR);
    while (recv(c, buf, sizeof buf, 0) > 0) {
    }
    close(c);
  }
}

void StartServer() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(s, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    std::perror("fuzz_http_answer: server");
    std::abort();
  }
  gPort = ntohs(addr.sin_port);
  std::thread(Serve, s).detach();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  static const bool started = (StartServer(), true);
  (void)started;
  if (ASize == 0) return 0;
  const QByteArray answer(reinterpret_cast<const char *>(AData) + 1, qsizetype(ASize - 1));
  {
    std::lock_guard lock(gMutex);
    gAnswer = answer;
  }
  TGPHttpRequest req;
  req.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/v4/photos").arg(gPort));
  req.TimeOutMs = 5000;
  if (AData[0] != 0) req.MaxAnswerBytes = qint64(AData[0]) * 16;
  TGPHttpConnection connection;
  const TGPHttpResult r = connection.Execute(req);

  if (r.BytesRead > answer.size() || r.BytesRead < 0)
    fuzzsupport::Mismatch("bytes read", QString::number(r.BytesRead), QString::number(answer.size()));
  if (!r.TransportError) {
    if (r.Status < 200 || r.Status > 999)
      fuzzsupport::Mismatch("status of an answer", QString::number(r.Status), QStringLiteral("200..999"));
    if (r.Body.size() > req.MaxAnswerBytes || r.Body.size() > r.BytesRead)
      fuzzsupport::Mismatch("body size", QString::number(r.Body.size()), QString::number(req.MaxAnswerBytes));
  } else if (r.ErrorText.isEmpty()) {
    fuzzsupport::Mismatch("error text", QString(), QStringLiteral("(any)"));
  }
  return 0;
}
