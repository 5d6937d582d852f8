#pragma once

#include <QProcess>
#include <QString>

// llama.cpp's own OpenAI-compatible server on the tiny fixture model, for tests: the program comes
// from LLAMA_SERVER, the model from LLAMA_FIXTURE_MODEL, the key is "sk-local-test". Greedy
// decoding makes the replies repeatable; their words mean nothing.
class LlamaServer {
 public:
  static constexpr auto kApiKey = "sk-local-test";

  // False when the program is missing or the server did not become healthy within 60 s.
  bool start();
  ~LlamaServer();
  QString baseUrl() const;
  QString log();

 private:
  bool waitUntilHealthy();

  QProcess process_;
  quint16 port_ = 0;
};
