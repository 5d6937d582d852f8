#include "app/core/ai/gateway/testing/llama_server_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

namespace app::ai::testing {

bool LlamaServerProcess::start() {
  const QString program = qEnvironmentVariable("LLAMA_SERVER");
  if (!QFileInfo(program).isExecutable()) return false;
  QTcpServer reserve;
  reserve.listen(QHostAddress::LocalHost, 0);
  port_ = reserve.serverPort();
  reserve.close();
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program, {"-m", qEnvironmentVariable("LLAMA_FIXTURE_MODEL"), "--host", "127.0.0.1", "--port",
                           QString::number(port_), "-c", "2048", "-np", "1", "-t", "1", "--temp", "0", "--seed", "1",
                           "--api-key", kApiKey});
  return process_.waitForStarted(5000) && waitUntilHealthy();
}

LlamaServerProcess::~LlamaServerProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) process_.kill();
}

bool LlamaServerProcess::waitUntilHealthy() {
  QNetworkAccessManager network;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000 && process_.state() == QProcess::Running) {
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port_))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    if (ok) return true;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return false;
}

}  // namespace app::ai::testing
