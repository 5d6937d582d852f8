// The first OCR and the first AI request after the program starts, timed from outside on the real
// program (run under scripts/test-session). TOLVANE_BIN_DIR names the build whose program is timed:
// an older build's folder times that build with this build's fixture. Each iteration starts the
// program in private folders; once its tray icon is up and its hotkey registered it waits DELAY_MS
// (default 0: the user acts at once; 6000: after what the start opens later has opened), captures a
// text on the left monitor and
//  - OCR: hands it to OCR from the dock: the click to the OCR tab's rendered result (the worker's
//    start and the model's load included);
//  - AI: opens the chat over it (Ctrl+Y) and sends: the click to the loopback provider's receiving
//    the request (the key's read from the keyring and the first connection included);
//  - translation: hands it to translation from the dock with the random-weight GGUF fixture model
//    installed, which runs on the host's llama.cpp runtime: the click to the tab's request in the
//    translation ledger (OCR of the picture, the runtime's opening and the model's load included).
// Run with --gtest_repeat=N: each repeat is a fresh program, and each prints min / median / max ms
// over the repeats so far with the load.
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/main/testing/loopback_ai_provider.h"
#include "common/json.h"
#include "app/main/testing/local_ocr_program_test.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
using Clock = std::chrono::steady_clock;

int delayMs() { return qEnvironmentVariableIntValue("DELAY_MS"); }
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

QString load() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 1) : QString();
}

void report(const char* name, std::vector<double>& all, double value) {
  all.push_back(value);
  std::vector<double> values = all;
  std::sort(values.begin(), values.end());
  if (values.empty()) return (void)std::printf("%-28s no sample\n", name);
  std::printf("%-28s min %8.1f  median %8.1f  max %8.1f ms  (%zu, delay %d ms, load %s)\n", name, values.front(),
              values[values.size() / 2], values.back(), values.size(), delayMs(), qPrintable(load()));
  std::fflush(stdout);
}

class FirstUseBench : public LocalOcrProgramTest {
 protected:
  // The program started afresh in new folders, the text on the left monitor and the overlay over it
  // with the text selected; the selection's bottom right.
  std::optional<QPoint> captureText(QProcess*& process) {
    process = startProgram();
    if (!process) return std::nullopt;
    if (!text.isVisible()) {
      text.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      text.setGeometry(kText);
      text.show();
      if (!QTest::qWaitForWindowExposed(&text) || !waitUntilShown(text.image(), kText)) return std::nullopt;
    }
    QThread::msleep(delayMs());
    if (!startCapture(process->processId())) return std::nullopt;
    const QPoint to = kText.bottomRight() - QPoint(4, 4);
    dragSelection(kText.topLeft() + QPoint(4, 4), to);
    return to;
  }

  static constexpr QRect kText{300, 200, 640, 200};
  TextPicture text{testing::renderOcrText(kText.size(), {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}})};
};

TEST_F(FirstUseBench, FirstOcrRequest) {
  static std::vector<double> times;
  QProcess* process = nullptr;
  const std::optional<QPoint> to = captureText(process);
  ASSERT_TRUE(to) << program.log().toStdString();
  const Clock::time_point clicked = Clock::now();
  click(QPoint(kDockFirstItemLeft + 28, to->y() + 24 + 8 + 31));
  const QString rendered = QStringLiteral("[ocr-dock] rendered response requestId=dock-ocr-");
  ASSERT_TRUE(waitUntil([&] { return program.log().contains(rendered); }, 60000)) << program.log().toStdString();
  report("dock click to OCR result", times, msSince(clicked));
  EXPECT_TRUE(program.log().contains(QStringLiteral("\"success\":true"))) << program.log().toStdString();
}

TEST_F(FirstUseBench, FirstAiRequest) {
  static std::vector<double> times;
  QMutex lock;
  std::optional<Clock::time_point> received;
  LoopbackHttpServer server({.threading = LoopbackHttpServer::Threading::own, .handler = [&](const HttpRequest&) {
                               {
                                 const QMutexLocker locked(&lock);
                                 if (!received) received = Clock::now();
                               }
                               HttpReply reply;
                               reply.headers = {{"Content-Type", "text/event-stream"}};
                               reply.body = "data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\ndata: [DONE]\n\n";
                               return reply;
                             }});
  useAiProvider(program, loopbackAiProvider(server.baseUrl(), QStringLiteral("deepseek-local")));
  QProcess* process = nullptr;
  ASSERT_TRUE(captureText(process)) << program.log().toStdString();
  xdotool({"key", "ctrl+y"});
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] { return (window = toolGroupWindow(process->processId(), QSize(500, 380))).has_value(); }, 10000));
  settledDesktop(*window);
  const Clock::time_point clicked = Clock::now();
  click(window->bottomRight() - QPoint(45, 31));  // the composer's send button
  ASSERT_TRUE(waitUntil([&] {
    const QMutexLocker locked(&lock);
    return received.has_value();
  }, 30000)) << program.log().toStdString();
  const QMutexLocker locked(&lock);
  report("send click to AI request", times, std::chrono::duration<double, std::milli>(*received - clicked).count());
}

TEST_F(FirstUseBench, FirstTranslationRequest) {
  static std::vector<double> times;
  const QString id = QStringLiteral("translation/local-gguf");
  const QString folder = models.filePath("package");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/host/inference/fixtures/tiny_translator.gguf",
                          folder + "/model.gguf"));
  const QString manifests = models.filePath("extra-models.json");
  writeExtraModelManifests(manifests, {{id, "translation", folder, "http://127.0.0.1:9", "translation/hy-mt2-1.8b-q4"}});
  qputenv("TOLVANE_TRANSLATION_TEST_MODE", "1");
  qputenv("TOLVANE_EXTRA_MODEL_MANIFESTS", manifests.toUtf8());
  QProcess installer;
  installer.start(qEnvironmentVariable("TOLVANE_BIN_DIR") + "/tolvane_model_install", {id, folder});
  ASSERT_TRUE(installer.waitForFinished(30000));
  ASSERT_EQ(installer.exitCode(), 0) << installer.readAllStandardError().toStdString();
  program.setPreference("translation.lastExplicitNonChineseTarget", "de");
  QProcess* process = nullptr;
  const std::optional<QPoint> to = captureText(process);
  qunsetenv("TOLVANE_TRANSLATION_TEST_MODE");
  qunsetenv("TOLVANE_EXTRA_MODEL_MANIFESTS");
  ASSERT_TRUE(to) << program.log().toStdString();
  const Clock::time_point clicked = Clock::now();
  click(QPoint(kDockFirstItemLeft + 11 * 56 + 28, to->y() + 24 + 8 + 31));
  // The tab's own request, not its prewarm.
  const auto requestEnded = [&] {
    QFile ledger(models.filePath("diagnostics/translation-timing.jsonl"));
    if (!ledger.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : ledger.readAll().split('\n')) {
      const auto entry = common::parseJson(line.toStdString());
      if (entry && entry->value("modelId", "") == id.toStdString() &&
          (entry->value("event", "") == "translation_completed" || entry->value("event", "") == "translation_failed") &&
          !entry->value("requestId", "").ends_with(":prewarm"))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(waitUntil(requestEnded, 90000)) << program.log().toStdString();
  report("dock click to translation", times, msSince(clicked));
}

}  // namespace
}  // namespace app
