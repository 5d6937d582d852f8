// The real host program with this module: the "本地模型" page installs a model offered by the extra
// manifests file from a loopback server (its files of known SHA-256 are the SMaLL-100 fixture
// package), shows the download's progress, cancels back to not installed, shows "finalizing" for a
// download that stalls at its end and resumes it, refuses to remove the model while a translation
// runs on it, and removes it once that translation has ended, though its pipeline is still loaded.
// The worker is the real one behind a relay that holds its SMaLL-100 decoding while a file exists.
#include "app/main/testing/app_program_fixture.h"

#include "app/core/ocr/local/ocr_test_support.h"
#include "common/json.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using Fault = tolvane::test::RangeFileServer::Fault;

const QString kModelId = QStringLiteral("translation/local-small100");
const QString kLargest = QStringLiteral("decoder_model_merged.onnx");

// Passes the bridge's request lines to the real worker; a decoding step waits while the hold file
// exists, and the first one held leaves a marker.
constexpr char kHoldingRelay[] = R"(#!/usr/bin/python3
import os, subprocess, sys, time
hold, held = os.environ["RELAY_HOLD_FILE"], os.environ["RELAY_HELD_FILE"]
worker = subprocess.Popen([os.environ["RELAY_WORKER"]] + sys.argv[1:], stdin=subprocess.PIPE)
for line in sys.stdin.buffer:
    if b'"small100_decode_step"' in line and os.path.exists(hold):
        open(held, "w").close()
        while os.path.exists(hold):
            time.sleep(0.05)
    worker.stdin.write(line)
    worker.stdin.flush()
worker.stdin.close()
sys.exit(worker.wait())
)";

bool isBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 120 && qGreen(p) > 100 && qGreen(p) < 190; }
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 110 && qBlue(p) < 110; }

class LocalModelsProgramTest : public CaptureProgramTest {
 protected:
  void SetUp() override {
    CaptureProgramTest::SetUp();
    QString why;
    ASSERT_FALSE(testing::installSmallOcrModel(models.path(), &why).isEmpty()) << why.toStdString();
    const QString package = qEnvironmentVariable("TRANSLATION_FIXTURES_DIR") + "/small100/split";
    for (const QString& name : QDir(package).entryList(QDir::Files)) server.setFile("/small100/" + name, package + "/" + name);
    writeExtraModelManifests(models.filePath("extra-models.json"),
                             {{kModelId, "translation", package, server.url("/small100"), "translation/core/small100-int8"}});
    qputenv("TOLVANE_MODELS_ROOT", models.path().toUtf8());
    QFile relay(models.filePath("holding-relay"));
    ASSERT_TRUE(relay.open(QIODevice::WriteOnly));
    relay.write(kHoldingRelay);
    relay.close();
    relay.setPermissions(relay.permissions() | QFileDevice::ExeOwner);
    qputenv("QUORVEL_INFERENCE_WORKER", relay.fileName().toUtf8());
    qputenv("RELAY_WORKER", (qEnvironmentVariable("TOLVANE_BIN_DIR") + "/tolvane_inference_worker").toUtf8());
    qputenv("RELAY_HOLD_FILE", holdFile().toUtf8());
    qputenv("RELAY_HELD_FILE", models.filePath("held").toUtf8());
    qputenv("TOLVANE_TRANSLATION_TEST_MODE", "1");
    qputenv("TOLVANE_EXTRA_MODEL_MANIFESTS", models.filePath("extra-models.json").toUtf8());
    program.setPreference("translation.lastExplicitNonChineseTarget", "de");
  }
  void TearDown() override {
    QFile::remove(holdFile());
    for (const char* name : {"TOLVANE_MODELS_ROOT", "QUORVEL_INFERENCE_WORKER", "TOLVANE_TRANSLATION_TEST_MODE",
                             "TOLVANE_EXTRA_MODEL_MANIFESTS", "RELAY_WORKER", "RELAY_HOLD_FILE", "RELAY_HELD_FILE"})
      qunsetenv(name);
  }

  // Opens "本地模型" from the settings menu, scrolled to its end. A window brought back may still show
  // the page: the menu is the one with a card right under the title bar (the account card).
  std::optional<QRect> openModelsPage(QProcess* process) {
    const std::optional<QRect> window = showMainWindow(process);
    if (!window) return std::nullopt;
    const Look light = look(AppThemeMode::light);
    const QImage shot = settledShot(*window);
    if ((shot.pixel(window->left() + 24, window->top() + 70) & 0xFFFFFF) == (light.colors().bg.card & 0xFFFFFF)) {
      const auto tile = menuTile(*window, light, 3);
      if (!tile) return std::nullopt;
      click(*tile);
      settledDesktop(*window, shot);  // the models page slid in
    }
    scrollToEnd(*window);
    return window;
  }
  static void scrollToEnd(const QRect& window) {
    xdotool({"mousemove", QString::number(window.center().x()), QString::number(window.center().y())});
    for (int i = 0; i < 40; ++i) xdotool({"click", "5"});
    settledShot(window);
  }
  // The row buttons of the page's right column, top to bottom (the page is scrolled to its end:
  // the last rows are this model's and the search model's, which offers no button since its files
  // have no recorded digests).
  static std::vector<QRect> rowButtons(const QImage& shot, const QRect& window) {
    std::vector<QRect> buttons;
    const int x = window.right() - 52;
    for (int y = window.top() + 40; y < window.bottom(); ++y) {
      const auto inButton = [&](int at) { return isBlue(shot.pixel(x, at)) || isRed(shot.pixel(x, at)); };
      if (!inButton(y)) continue;
      int end = y;
      while (end + 1 < window.bottom() && inButton(end + 1)) ++end;
      if (end - y >= 20 && end - y <= 44) buttons.push_back(QRect(QPoint(x - 20, y), QPoint(x, end)));
      y = end;
    }
    return buttons;
  }
  std::optional<QRect> modelButton(const QRect& window) {
    const auto buttons = rowButtons(grabDesktop(), window);
    if (buttons.empty()) return std::nullopt;
    return buttons.back();
  }
  // The centre of the bright red pixels of an area (a danger button over the dimmed page).
  static std::optional<QPoint> redCentre(const QImage& shot, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (isRed(shot.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box.isEmpty() ? std::nullopt : std::optional<QPoint>(box.center());
  }
  // The widest run of the progress bar's fill in the rows under a button.
  static int progressWidth(const QImage& shot, const QRect& window, const QRect& button) {
    int widest = 0;
    for (int y = button.bottom() + 4; y < std::min(window.bottom(), button.bottom() + 60); ++y) {
      int run = 0;
      for (int x = window.left() + 20; x < window.right() - 20; ++x) {
        run = isBlue(shot.pixel(x, y)) ? run + 1 : 0;
        widest = std::max(widest, run);
      }
    }
    return widest;
  }
  // The model row's red button, then the confirmation's danger button above the (dimmed) row. Both
  // are waited for: on a loaded machine the row repaints and the dialog opens late.
  bool confirmUninstall(const QRect& window) {
    std::optional<QRect> button;
    if (!waitUntil([&] { return (button = modelButton(window)).has_value(); }, 5000)) return false;
    click(button->center());
    QImage shot;
    // The dialog fades and slides in: its button counts once it stays put.
    const std::optional<QPoint> confirm = settled([&] {
      shot = grabDesktop();
      return redCentre(shot, QRect(window.left(), window.top(), window.width(), button->top() - window.top() - 8));
    }, 8000);
    saveShot(shot, window, "local-models-program-confirm.png");
    if (!confirm) return false;
    click(*confirm);
    return true;
  }
  // The tool window opens over the main window's corner (always on top): out of the way.
  void moveToolWindowsAside(QProcess* process) {
    for (const QString& id : visibleWindowIds(process->processId())) {
      const QSize size = geometry(id).size();
      if (size != QSize(480, 780) && size != QSize(3200, 1200) && size.width() >= 300) xdotool({"windowmove", id, "1700", "100"});
    }
  }
  bool logged(const QString& change, int timeoutMs = 20000) {
    return waitUntil([&] { return program.log().contains(kModelId + ": " + change); }, timeoutMs);
  }
  QString versionDir() const {
    return models.filePath(QString(kModelId).replace('/', '_') + "/5f0c3a1e9b7d2c4a6e8f0b1d3c5e7a9b2d4f6a8c");
  }
  qint64 partBytes() const { return QFileInfo(versionDir() + "/" + kLargest + ".part").size(); }
  // A translation, not a prewarm, was recorded as completed.
  bool translationCompleted() const {
    for (const QString& line : ledger().split('\n'))
      if (line.contains("\"event\":\"translation_completed\"") && !line.contains("\"prewarmStarted\":true")) return true;
    return false;
  }
  QString holdFile() const { return models.filePath("hold"); }
  QString ledger() const {
    QFile file(models.filePath("diagnostics/translation-timing.jsonl"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir models;
  tolvane::test::RangeFileServer server;
  TextPicture hello{testing::renderOcrText(QSize(640, 200), {{"hello world", 24, 60, 40}})};
};

TEST_F(LocalModelsProgramTest, ThePageInstallsFromALoopbackServerCancelsAndRemovesTheModelOnlyWhenIdle) {
  const qint64 largest = QFileInfo(qEnvironmentVariable("TRANSLATION_FIXTURES_DIR") + "/small100/split/" + kLargest).size();
  qint64 total = 0;
  for (const QFileInfo& file : QDir(qEnvironmentVariable("TRANSLATION_FIXTURES_DIR") + "/small100/split").entryInfoList(QDir::Files))
    total += file.size();
  // The first download stops sending at about 38 % of the package.
  server.pushFault("/small100/" + kLargest, {Fault::stallAfter, total * 38 / 100});

  QProcess* process = startProgram();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  EXPECT_TRUE(program.log().contains("1 extra model manifests taken from")) << program.log().toStdString();
  const std::optional<QRect> window = openModelsPage(process);
  ASSERT_TRUE(window) << program.log().toStdString();
  std::optional<QRect> button = modelButton(*window);
  ASSERT_TRUE(button) << "no row buttons found";
  saveShot(grabDesktop(), *window, "local-models-program-before.png");

  // "下载": progress of the stalled download, then "取消" back to not installed.
  click(button->center());
  ASSERT_TRUE(logged("notInstalled -> downloading")) << program.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return partBytes() >= total * 38 / 100; }, 10000)) << partBytes();
  QImage shot = settledDesktop(*window);  // the row shows the stalled progress
  saveShot(shot, *window, "local-models-program-downloading.png");
  const int downloading = progressWidth(shot, *window, *button);
  EXPECT_GT(downloading, 60) << "no progress bar under the row";
  click(button->center());
  ASSERT_TRUE(logged("downloading -> notInstalled")) << program.log().toStdString();
  EXPECT_FALSE(QFile::exists(models.filePath(QString(kModelId).replace('/', '_') + "/current.json")));

  // The second download stalls with all but a few bytes in: "finalizing" (nothing to cancel then)
  // until the silent server times out; the row keeps what came and "重试" completes it.
  const qint64 kept = partBytes();
  server.pushFault("/small100/" + kLargest, {Fault::stallAfter, largest - 1000 - kept});
  shot = settledDesktop(*window);  // the row offers its download again
  click(button->center());
  ASSERT_TRUE(logged("downloading -> finalizing")) << program.log().toStdString();
  shot = settledDesktop(*window, shot);
  saveShot(shot, *window, "local-models-program-finalizing.png");
  EXPECT_GT(progressWidth(shot, *window, *button), downloading * 2) << "the bar does not show the finalizing download";
  ASSERT_TRUE(logged("finalizing -> failed at 0% (timeout)", 90000)) << program.log().toStdString();
  settledDesktop(*window, shot);  // the row offers "重试"
  click(button->center());
  ASSERT_TRUE(logged("failed -> downloading")) << program.log().toStdString();
  ASSERT_TRUE(logged("finalizing -> installed at 100%", 30000)) << program.log().toStdString();
  EXPECT_TRUE(QFile::exists(models.filePath(QString(kModelId).replace('/', '_') + "/current.json")));
  // The install state is cached after the install is logged.
  EXPECT_TRUE(waitUntil([&] { return program.preference("models.installStateCache.v1").value_or("").contains(kModelId); },
                        5000));
  shot = settledDesktop(*window, shot);
  saveShot(shot, *window, "local-models-program-installed.png");
  button = modelButton(*window);
  ASSERT_TRUE(button);
  EXPECT_TRUE(isRed(shot.pixel(button->center()))) << "the installed row offers no removal";

  // A translation with the model, held in its decoding.
  ASSERT_TRUE(QFile(holdFile()).open(QIODevice::WriteOnly));
  hello.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  hello.setGeometry(kPicture.left(), kPicture.top(), 640, 200);
  hello.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hello));
  settledDesktop(hello.geometry());
  ASSERT_TRUE(startCapture(process->processId())) << program.log().toStdString();
  const QPoint to = hello.geometry().bottomRight() - QPoint(4, 4);
  dragSelection(hello.geometry().topLeft() + QPoint(4, 4), to);
  click(QPoint(kDockFirstItemLeft + 11 * 56 + 28, to.y() + 24 + 8 + 31));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(models.filePath("held")); }, 60000)) << program.log().toStdString();
  hello.hide();
  moveToolWindowsAside(process);

  // "卸载" and its confirmation while the translation runs: refused, the files stay.
  const std::optional<QRect> again = openModelsPage(process);
  ASSERT_TRUE(again);
  saveShot(grabDesktop(), *again, "local-models-program-leased.png");
  ASSERT_TRUE(confirmUninstall(*again));
  ASSERT_TRUE(logged("uninstalling -> failed at 0% (modelInUse)")) << program.log().toStdString();
  EXPECT_TRUE(QFile::exists(versionDir() + "/" + kLargest));
  saveShot(settledDesktop(*again), *again, "local-models-program-in-use.png");

  // The translation ends; its pipeline stays loaded, idle. "重试卸载" now removes the model.
  QFile::remove(holdFile());
  ASSERT_TRUE(waitUntil([&] { return translationCompleted(); }, 60000)) << ledger().toStdString() << program.log().toStdString();
  // Drawn in its tool window, which it may have brought up or grown: that window goes aside.
  ASSERT_TRUE(waitUntil([&] { return ledger().contains("\"event\":\"rendered\""); }, 10000)) << ledger().toStdString();
  moveToolWindowsAside(process);
  const std::optional<QRect> idle = openModelsPage(process);
  ASSERT_TRUE(idle);
  ASSERT_TRUE(confirmUninstall(*idle));
  ASSERT_TRUE(logged("uninstalling -> notInstalled")) << program.log().toStdString();
  EXPECT_FALSE(QFileInfo::exists(versionDir()));
  EXPECT_FALSE(QFile::exists(models.filePath(QString(kModelId).replace('/', '_') + "/current.json")));
  EXPECT_TRUE(waitUntil([&] { return !program.preference("models.installStateCache.v1").value_or("").contains(kModelId); },
                        5000));
  shot = settledDesktop(*idle);
  saveShot(shot, *idle, "local-models-program-removed.png");
  button = modelButton(*idle);
  ASSERT_TRUE(button);
  // The column the buttons were found in, away from the label's white text.
  EXPECT_TRUE(isBlue(shot.pixel(button->right(), button->center().y()))) << "the removed row offers no download";
  EXPECT_EQ(process->state(), QProcess::Running);
}

}  // namespace
}  // namespace app
