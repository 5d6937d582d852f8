// What one exchange through the gateway costs against loopback servers that write their replies
// three ways: head and body in two writes with Nagle on (as Python's http.server does), the whole
// reply in one write, and one write followed by a close; over plain http and over TLS (a
// certificate made for the run by the openssl tool). Plain sends and streams; min / median / max
// per exchange in milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"

namespace {

enum class Writes { headThenBody, onePiece, onePieceThenClose };

// A self-signed certificate for 127.0.0.1, made once, which this process's TLS clients trust.
class LoopbackCertificate {
 public:
  static const LoopbackCertificate& get() {
    static const LoopbackCertificate certificate;
    return certificate;
  }
  bool ready() const { return context_ != nullptr; }
  SSL_CTX* context() const { return context_; }

 private:
  LoopbackCertificate() {
    const QString key = dir_.filePath("key.pem");
    const QString cert = dir_.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return;
    QFile file(cert);
    if (!file.open(QIODevice::ReadOnly)) return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    QSslConfiguration::setDefaultConfiguration(configuration);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(context, cert.toLocal8Bit().constData(), SSL_FILETYPE_PEM) == 1 &&
        SSL_CTX_use_PrivateKey_file(context, key.toLocal8Bit().constData(), SSL_FILETYPE_PEM) == 1) {
      context_ = context;
    } else {
      SSL_CTX_free(context);
    }
  }
  QTemporaryDir dir_;
  SSL_CTX* context_ = nullptr;
};

// One accepted connection, plain or TLS: reads and writes as the server's socket does them.
class Connection {
 public:
  Connection(int socket, SSL_CTX* tls) : socket_(socket) {
    if (!tls) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, socket);
    if (SSL_accept(ssl_) != 1) failed_ = true;
  }
  ~Connection() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(socket_);
  }
  bool failed() const { return failed_; }
  long read(char* buffer, std::size_t size) {
    return ssl_ ? SSL_read(ssl_, buffer, static_cast<int>(size)) : ::read(socket_, buffer, size);
  }
  // One write of the server, one TLS record when over TLS.
  void write(const std::string& bytes) {
    if (ssl_) SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    else ::write(socket_, bytes.data(), bytes.size());
  }

 private:
  int socket_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

// An HTTP/1.1 server on its own thread answering every request with one fixed reply.
class RawServer {
 public:
  RawServer(Writes writes, bool streamed, bool tls = false)
      : writes_(writes), streamed_(streamed), tls_(tls ? LoopbackCertificate::get().context() : nullptr) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  QString baseUrl() const { return QStringLiteral("%1://127.0.0.1:%2/v1").arg(tls_ ? "https" : "http").arg(port_); }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++connections_;
      std::thread([this, client] { answer(client); }).detach();
    }
  }
  // Reads one request: its head, then as many body bytes as Content-Length says. `closing` tells
  // whether the client asked for the connection to end after the reply, which HTTP/1.1 servers
  // (Python's among them) honour.
  static bool readRequest(Connection& client, std::string& pending, bool& closing) {
    for (;;) {
      const auto end = pending.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        std::string head = pending.substr(0, end);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        if (const auto at = head.find("content-length:"); at != std::string::npos) length = std::stoul(head.substr(at + 15));
        closing = head.find("connection: close") != std::string::npos;
        if (pending.size() >= end + 4 + length) {
          pending.erase(0, end + 4 + length);
          return true;
        }
      }
      char buffer[65536];
      const auto n = client.read(buffer, sizeof buffer);
      if (n <= 0) return false;
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }
  void answer(int socket) {
    Connection client(socket, tls_);
    if (client.failed()) return;
    const std::string body =
        streamed_ ? std::string("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"ok\"}}]}\n\n"
                                "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n")
                  : std::string("{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":\"ok\"}}]}");
    const bool closing = writes_ == Writes::onePieceThenClose;
    const std::string head = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                             (streamed_ ? "text/event-stream" : "application/json") +
                             "\r\nContent-Length: " + std::to_string(body.size()) +
                             (closing ? "\r\nConnection: close" : "") + "\r\n\r\n";
    std::string pending;
    bool asked = false;
    while (readRequest(client, pending, asked)) {
      if (writes_ == Writes::headThenBody) {
        client.write(head);
        client.write(body);
      } else {
        client.write(head + body);
      }
      if (closing || asked) break;
    }
  }

  Writes writes_;
  bool streamed_;
  SSL_CTX* tls_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

void report(benchmark::State& state, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  state.counters["minMs"] = samples.front();
  state.counters["medianMs"] = samples[samples.size() / 2];
  state.counters["maxMs"] = samples.back();
}

void BM_Exchange(benchmark::State& state) {
  const auto writes = static_cast<Writes>(state.range(0));
  const bool streamed = state.range(1) != 0;
  const bool tls = state.range(2) != 0;
  if (tls && !LoopbackCertificate::get().ready()) {
    state.SkipWithError("no certificate: the openssl tool is missing or failed");
    return;
  }
  RawServer server(writes, streamed, tls);
  app::ai::testing::MemoryKeys keys;
  keys.keys["deepseek-local"] = "sk-bench";
  app::ai::AiChatGateway gateway(keys);
  const auto request = app::ai::testing::chatRequest(server.baseUrl(), app::ai::ConfiguredAiApiFormat::chatCompletions);
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    if (streamed) {
      const auto outcome = app::ai::testing::drainStream(gateway, request);
      if (outcome.failure) state.SkipWithError(outcome.failure->message().toStdString().c_str());
    } else {
      const auto response = common::waitForTask(gateway.send(request, {}));
      benchmark::DoNotOptimize(response.content.size());
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  report(state, std::move(samples));
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_Exchange)
    ->ArgNames({"writes", "streamed", "tls"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same against a server of one's own choosing, such as Python's http.server answering every
// POST with a chat reply: TOLVANE_BENCH_PROVIDER_URL=http://127.0.0.1:<port>/v1.
void BM_ExchangeWithGivenServer(benchmark::State& state) {
  const QString url = qEnvironmentVariable("TOLVANE_BENCH_PROVIDER_URL");
  if (url.isEmpty()) {
    state.SkipWithError("TOLVANE_BENCH_PROVIDER_URL is not set");
    return;
  }
  app::ai::testing::MemoryKeys keys;
  keys.keys["deepseek-local"] = "sk-bench";
  app::ai::AiChatGateway gateway(keys);
  const auto request = app::ai::testing::chatRequest(url, app::ai::ConfiguredAiApiFormat::chatCompletions);
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const auto response = common::waitForTask(gateway.send(request, {}));
    benchmark::DoNotOptimize(response.content.size());
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  report(state, std::move(samples));
}
BENCHMARK(BM_ExchangeWithGivenServer)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
