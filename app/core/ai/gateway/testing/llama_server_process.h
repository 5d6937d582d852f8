#pragma once

#include <QProcess>
#include <QString>

namespace app::ai::testing {

// llama.cpp's own OpenAI-compatible server ($LLAMA_SERVER) on the tiny model
// $LLAMA_FIXTURE_MODEL, on a free loopback port, with the API key "sk-local-test". Greedy
// decoding makes the replies repeatable; their words mean nothing.
class LlamaServerProcess {
 public:
  static constexpr const char* kApiKey = "sk-local-test";

  // False when the program is not built or did not become healthy within a minute.
  bool start();
  ~LlamaServerProcess();
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(port_); }
  QString log() { return QString::fromUtf8(process_.readAll()); }

 private:
  bool waitUntilHealthy();

  QProcess process_;
  quint16 port_ = 0;
};

}  // namespace app::ai::testing
