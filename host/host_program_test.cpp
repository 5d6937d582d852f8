// The real tolvane_app under the test display, driven by the script module.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "host/host_program.h"
#include "platform/system/cpu_cap_job.h"
#include "platform/system/desktop_grab.h"

namespace host {
namespace {

using common::Json;
using testing::HostProgram;

Json call(const char* method, Json arguments = nullptr) {
  Json step{{"method", method}};
  if (!arguments.is_null()) step["arguments"] = std::move(arguments);
  return step;
}

Json theme(Json knob) {
  Json map = Json::object();
  for (const char* key : {"selectionStart", "selectionEnd", "background", "foreground", "selectedForeground",
                          "switchOn", "switchOff", "knob", "separator"}) {
    map[key] = 0xFF336699;
  }
  map["knob"] = std::move(knob);
  return map;
}

int countEvents(const std::vector<Json>& lines, const std::string& name) {
  int n = 0;
  for (const Json& line : lines) n += line.value("event", "") == name ? 1 : 0;
  return n;
}

// The call replies among the program's output lines: those that name their method.
std::vector<Json> methodReplies(const std::vector<Json>& lines) {
  std::vector<Json> replies;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(replies), [](const Json& line) { return line.contains("method"); });
  return replies;
}

bool runXdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The menu's outline at one DPI (all rows, margins and widths as the host scales them).
struct TrayMenuMetricsView {
  explicit TrayMenuMetricsView(int dpi) {
    const auto s = [dpi](int units) { return (units * dpi + 48) / 96; };
    const int px = s(1);
    width = s(190) + s(20);
    row = s(32);
    margin = (px + 1) / 2 + s(8) + px - s(4);
    height = 8 * row + 2 * margin;
  }
  int width, height, row, margin;
};

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(program.ready()) << "cannot stage the host program"; }
  HostProgram program;
};

TEST_F(HostProgramTest, LifecycleChannelAnswersItsTable) {
  struct Expected {
    const char* method;
    const char* kind;
    const char* code;
    const char* message;
  };
  const std::vector<std::pair<Json, Expected>> cases = {
      {call("initializeTray"), {"initializeTray", "success", "", ""}},
      {call("setTrayIconVisible", 1), {"setTrayIconVisible", "error", "INVALID_TRAY_VISIBILITY", "Expected a boolean."}},
      {call("setTrayTheme", theme(4294967295ull)), {"setTrayTheme", "success", "", ""}},
      {call("setTrayTheme", theme(-1)),
       {"setTrayTheme", "error", "INVALID_TRAY_THEME", "All tray colors must be valid ARGB integers"}},
      {call("setTrayTheme", theme(4294967296ull)),
       {"setTrayTheme", "error", "INVALID_TRAY_THEME", "All tray colors must be valid ARGB integers"}},
      {call("setTrayTheme", 5), {"setTrayTheme", "error", "INVALID_TRAY_THEME", "All tray colors must be valid ARGB integers"}},
      {call("registerGlobalHotkey", Json{{"hotkey", ""}}),
       {"registerGlobalHotkey", "error", "GLOBAL_HOTKEY_CONFLICT", "Unable to register the requested global hotkey."}},
      {call("registerGlobalHotkey"),
       {"registerGlobalHotkey", "error", "GLOBAL_HOTKEY_CONFLICT", "Unable to register the requested global hotkey."}},
      {call("registerGlobalHotkey", Json{{"hotkey", "CTRL"}}),
       {"registerGlobalHotkey", "error", "GLOBAL_HOTKEY_CONFLICT", "Unable to register the requested global hotkey."}},
      {call("registerGlobalHotkey", Json{{"hotkey", 7}}),
       {"registerGlobalHotkey", "error", "GLOBAL_HOTKEY_CONFLICT", "Unable to register the requested global hotkey."}},
      {call("unregisterGlobalHotkey"), {"unregisterGlobalHotkey", "success", "", ""}},
      {call("isStorePackage"), {"isStorePackage", "success", "", ""}},
      {call("setStartupEnabled", Json::object()), {"setStartupEnabled", "success", "", ""}},
      {call("isStartupEnabled"), {"isStartupEnabled", "success", "", ""}},
      {call("presentCaptureFrame"),
       {"presentCaptureFrame", "error", "CAPTURE_VIEW_BOUNDS_FAILED", "Engine view did not fill the capture window."}},
      {call("setTrayStartupChecked", Json{{"enabled", true}}), {"setTrayStartupChecked", "success", "", ""}},
      {call("setTrayScreenshotBubbleChecked"), {"setTrayScreenshotBubbleChecked", "success", "", ""}},
      {call("setCaptureWindowTransitionsDisabled", Json{{"disabled", true}}),
       {"setCaptureWindowTransitionsDisabled", "success", "", ""}},
      {call("noSuchMethod"), {"noSuchMethod", "notImplemented", "", ""}},
      {call("exitApp"), {"exitApp", "success", "", ""}},
  };
  Json script = Json::array();
  for (const auto& [step, expected] : cases) script.push_back(step);
  script.push_back(Json{{"close", true}});
  QProcess* process = program.start(script);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(program.runToEnd(process), 0);

  std::vector<Json> replies = methodReplies(program.output());
  ASSERT_EQ(replies.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Expected& e = cases[i].second;
    EXPECT_EQ(replies[i]["method"], e.method);
    EXPECT_EQ(replies[i]["kind"], e.kind) << e.method << " #" << i << ": " << replies[i].dump();
    if (std::string(e.kind) == "error") {
      EXPECT_EQ(replies[i]["code"], e.code) << i;
      EXPECT_EQ(replies[i]["message"], e.message) << i;
    }
  }
  EXPECT_EQ(replies[11]["value"], false);  // no package identity
  EXPECT_EQ(replies[12]["value"], true);   // {} switches start at login off
  EXPECT_EQ(replies[13]["value"], false);

  const QString trace = program.traceText();
  EXPECT_EQ(trace.count(QStringLiteral(" method=noSuchMethod\n")), 2);
  EXPECT_EQ(trace.count(QStringLiteral(" method=initializeTray\n")), 2);
}

TEST_F(HostProgramTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  const QString entry = program.configPath(QStringLiteral("autostart/tolvane.desktop"));
  QProcess* process = program.start(Json::array({call("setStartupEnabled", Json{{"enabled", true}}), Json{{"wait", 3000}},
                                                 call("setStartupEnabled", Json{{"enabled", false}}),
                                                 call("isStartupEnabled"), Json{{"close", true}}}));
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.value("method", "") == "setStartupEnabled"; }));
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + program.programPath() + QStringLiteral("\" --background")))
      << text.toStdString();
  EXPECT_EQ(program.runToEnd(process), 0);
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(HostProgramTest, SecondStartReachesOnlyItsOwnKind) {
  const Json script = Json::array({call("initializeTray"), Json{{"wait", 6000}}, Json{{"close", true}}});
  QProcess* testHost = program.start(script, {}, true, QStringLiteral("test"));
  QProcess* normalHost = program.start(script, {}, false, QStringLiteral("normal"));
  ASSERT_TRUE(testHost && normalHost);
  const auto ready = [](const Json& line) { return line.value("method", "") == "initializeTray"; };
  ASSERT_TRUE(program.waitFor(ready, 10000, QStringLiteral("test")));
  ASSERT_TRUE(program.waitFor(ready, 10000, QStringLiteral("normal")));

  // "--background" tells the running copy nothing; a plain second start asks for the settings.
  EXPECT_EQ(program.runToEnd(program.start(Json::array(), {QStringLiteral("--background")}, true, QStringLiteral("x"))), 0);
  EXPECT_EQ(program.runToEnd(program.start(Json::array(), {}, true, QStringLiteral("x"))), 0);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.value("event", "") == "traySettingsRequested"; }, 5000,
                              QStringLiteral("test")));
  EXPECT_EQ(program.runToEnd(testHost), 0);
  EXPECT_EQ(program.runToEnd(normalHost), 0);

  EXPECT_EQ(countEvents(program.output(QStringLiteral("test")), "traySettingsRequested"), 1);
  EXPECT_EQ(countEvents(program.output(QStringLiteral("normal")), "traySettingsRequested"), 0);
  EXPECT_TRUE(program.output(QStringLiteral("x")).empty()) << "a second start must not run the app";
  EXPECT_EQ(program.traceText().count(QStringLiteral(" tray=57603\n")), 2);
}

TEST_F(HostProgramTest, SecondStartSaysSoWhenTheRunningCopyHangs) {
  const Json script = Json::array({call("initializeTray"), Json{{"wait", 4000}}, Json{{"close", true}}});
  QProcess* primary = program.start(script, {}, true, QStringLiteral("test"));
  ASSERT_TRUE(primary);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.value("method", "") == "initializeTray"; }, 10000,
                              QStringLiteral("test")));
  ASSERT_EQ(::kill(pid_t(primary->processId()), SIGSTOP), 0);  // it still accepts connections, but answers none

  QProcess second;
  second.setProcessEnvironment(program.environment(true, QStringLiteral("x")));
  second.start(program.programPath(), {});
  const bool finished = second.waitForFinished(15000);
  ::kill(pid_t(primary->processId()), SIGCONT);
  ASSERT_TRUE(finished);
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAllStandardError().contains("another copy is running but could not be reached"));
  EXPECT_EQ(program.runToEnd(primary), 0);
}

TEST_F(HostProgramTest, HotkeyAndChordEachSendOneEvent) {
  QProcess* process = program.start(Json::array({call("registerGlobalHotkey", Json{{"hotkey", "ctrl+shift+F11"}}),
                                                 Json{{"wait", 1500}},
                                                 call("registerGlobalHotkey", Json{{"hotkey", "CTRL+A+B"}}),
                                                 Json{{"wait", 2500}}, Json{{"close", true}}}));
  ASSERT_NE(process, nullptr);
  const auto replies = [this](int n) {
    return program.waitFor([this, n](const Json&) {
      int count = 0;
      for (const Json& line : program.output()) count += line.value("method", "") == "registerGlobalHotkey";
      return count >= n;
    });
  };
  ASSERT_TRUE(replies(1));
  EXPECT_TRUE(runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+F11")}));
  ASSERT_TRUE(replies(2));
  EXPECT_TRUE(runXdotool({QStringLiteral("keydown"), QStringLiteral("b"), QStringLiteral("keydown"),
                          QStringLiteral("Control_R"), QStringLiteral("keydown"), QStringLiteral("a"),
                          QStringLiteral("keyup"), QStringLiteral("a"), QStringLiteral("keyup"), QStringLiteral("b"),
                          QStringLiteral("keyup"), QStringLiteral("Control_R")}));
  EXPECT_EQ(program.runToEnd(process), 0);
  const auto lines = program.output();
  for (const Json& line : lines) {
    if (line.value("method", "") == "registerGlobalHotkey") {
      EXPECT_EQ(line["kind"], "success") << line.dump();
    }
  }
  EXPECT_EQ(countEvents(lines, "globalHotkeyPressed"), 2);
}

class CaptureSurfaceTest : public HostProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CaptureSurfaceTest, CoversTheVirtualDesktopAndRestores) {
  // The main window starts hidden; the app may have shown it before the capture.
  const Json before = GetParam() ? Json{{"show", 500}} : Json{{"wait", 0}};
  QProcess* process = program.start(Json::array({
      before,
      call("getCaptureDisplayTopology"),
      Json{{"geometry", "before"}},
      call("prepareCaptureWindow"),
      call("setCaptureWindowBounds"),
      call("activateCaptureSurface"),
      call("presentCaptureFrame"),
      Json{{"geometry", "capture"}},
      call("restoreCaptureWindowFrame"),
      call("presentRestoredFrame"),
      Json{{"wait", 300}},
      Json{{"geometry", "restored"}},
      Json{{"close", true}},
  }));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(program.runToEnd(process), 0);
  std::map<std::string, Json> byName;
  for (const Json& line : program.output()) {
    if (line.contains("method")) byName[line["method"].get<std::string>()] = line;
    if (line.contains("geometry")) byName[line["geometry"].get<std::string>()] = line;
  }
  const Json topology = byName["getCaptureDisplayTopology"]["value"];
  EXPECT_EQ(topology["virtualBounds"], (Json{{"left", 0}, {"top", 0}, {"width", 3200}, {"height", 1200}}));
  ASSERT_EQ(topology["displays"].size(), 2u) << topology.dump();
  for (const char* method : {"prepareCaptureWindow", "setCaptureWindowBounds", "activateCaptureSurface",
                             "presentCaptureFrame", "restoreCaptureWindowFrame", "presentRestoredFrame"}) {
    EXPECT_EQ(byName[method]["kind"], "success") << method << ": " << byName[method].dump();
  }
  EXPECT_EQ(byName["capture"]["frame"], Json::array({0, 0, 3200, 1200}));
  EXPECT_EQ(byName["capture"]["visible"], true);
  EXPECT_EQ(byName["capture"]["topmost"], true);
  // The window manager puts its decoration back around the restored client area.
  EXPECT_EQ(byName["restored"]["client"], byName["before"]["client"]);
  EXPECT_EQ(byName["restored"]["visible"], true);
  EXPECT_EQ(byName["restored"]["topmost"], false);
  const QRegularExpression shown(QStringLiteral(" hwnd=[0-9A-F]{16} msg=24 w=1 visible=1 top=[01]\n"));
  EXPECT_TRUE(shown.match(program.traceText()).hasMatch()) << program.traceText().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral(" msg=71 w=0 visible=[01] top=1 flags=[12]\\n")).match(program.traceText()).hasMatch());
}

INSTANTIATE_TEST_SUITE_P(StartState, CaptureSurfaceTest, ::testing::Values(false, true),
                         [](const auto& start) { return start.param ? std::string("Shown") : std::string("Hidden"); });

TEST_F(HostProgramTest, CaptureBoundsWaitIsBusyFailsAfterFourRefitsAndIsCancelledByRestore) {
  const auto bounds = [](bool async) {
    Json step = call("setCaptureWindowBounds");
    step["async"] = async;
    return step;
  };
  QProcess* process = program.start(Json::array({
      Json{{"pinView", {200, 100}}},
      bounds(true),
      bounds(false),  // while the first still waits
      Json{{"wait", 1000}},
      bounds(true),
      call("restoreCaptureWindowFrame"),
      Json{{"close", true}},
  }));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(program.runToEnd(process), 0);
  std::vector<Json> replies = methodReplies(program.output());
  ASSERT_EQ(replies.size(), 4u);
  // Replies in the order they came: busy at once, the first after its re-fits, then the restore
  // answers the third before its own reply.
  EXPECT_EQ(replies[0]["code"], "CAPTURE_BUSY");
  EXPECT_EQ(replies[0]["message"], "Capture window is already preparing.");
  EXPECT_EQ(replies[1]["code"], "CAPTURE_BOUNDS_FAILED");
  const std::string failed = replies[1].value("message", "");
  EXPECT_EQ(failed.rfind("Unable to fill the virtual desktop with the engine view. target=[0,0,3200,1200] window=", 0), 0u)
      << failed;
  EXPECT_NE(failed.find(" child=["), std::string::npos) << failed;
  EXPECT_NE(failed.find(" clientOrigin=["), std::string::npos) << failed;
  EXPECT_EQ(replies[2]["code"], "CAPTURE_CANCELLED");
  EXPECT_EQ(replies[2]["message"], "Capture window preparation cancelled.");
  EXPECT_EQ(replies[3]["method"], "restoreCaptureWindowFrame");
  EXPECT_EQ(replies[3]["kind"], "success");

  // Five checks for the failed wait, one for the cancelled one.
  const QString trace = program.traceText();
  EXPECT_EQ(trace.count(QStringLiteral(" capture bounds mismatch: target=[0,0,3200,1200] window=")), 6) << trace.toStdString();
}

TEST_F(HostProgramTest, InferenceChannelAnswersOnTheMainEngine) {
  const Json model{{"path", qEnvironmentVariable("INFERENCE_FIXTURES_DIR").toStdString() + "/single.onnx"}};
  const Json bigModel{{"path", qEnvironmentVariable("OCR_MODELS_DIR").toStdString() + "/ch_PP-OCRv4_rec_infer.onnx"}};
  const auto inference = [](const char* method, Json arguments, bool async = false) {
    Json step = call(method, std::move(arguments));
    step["channel"] = "app.inference";
    step["async"] = async;
    return step;
  };
  QProcess* process = program.start(Json::array({
      inference("loadModel", Json::object()),
      inference("loadModel", model),
      inference("unload", Json{{"sessionId", 1}}),
      // Still inside ONNX Runtime when the window goes: the program waits for the job before it
      // exits. (The teardown's answer goes nowhere: the app's engine is gone by then.)
      inference("loadModel", bigModel, true),
      Json{{"close", true}},
  }));
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(program.runToEnd(process), 0);
  std::vector<Json> replies = methodReplies(program.output());
  ASSERT_EQ(replies.size(), 3u);
  if (replies[0]["code"] == "INFERENCE_RESOURCE_POLICY_UNAVAILABLE") {
    GTEST_SKIP() << "the host could not apply its CPU cap here, so it refuses inference";
  }
  EXPECT_EQ(replies[0]["code"], "INFERENCE_BAD_ARGS");
  EXPECT_EQ(replies[0]["message"], "loadModel requires 'path'.");
  ASSERT_EQ(replies[1]["kind"], "success") << replies[1].dump();
  EXPECT_EQ(replies[1]["value"]["sessionId"], 1);
  EXPECT_EQ(replies[1]["value"]["inputs"], Json::array({"x"}));
  EXPECT_EQ(replies[2]["kind"], "success") << replies[2].dump();
}

std::string readText(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toStdString() : std::string();
}

// The cgroup path of `pid` in the hierarchy that carries the cpu controller.
std::string cpuCgroupOf(qint64 pid) {
  for (const QByteArray& line : QByteArray::fromStdString(readText("/proc/" + std::to_string(pid) + "/cgroup")).split('\n')) {
    const QList<QByteArray> parts = line.split(':');
    if (parts.size() == 3 && (parts[1].split(',').contains("cpu") || parts[1].isEmpty())) {
      if (parts[1].isEmpty() && QFile::exists(QStringLiteral("/sys/fs/cgroup/cpu"))) continue;
      return parts[2].toStdString();
    }
  }
  return {};
}

TEST_F(HostProgramTest, CpuGuardCapsTheHostAndItsChildren) {
  QProcess* process = program.start(Json::array({Json{{"spawn", true}}, Json{{"wait", 500}}, Json{{"close", true}}}));
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.contains("spawned"); }));
  Json spawned;
  for (const Json& line : program.output()) if (line.contains("spawned")) spawned = line;
  const qint64 hostPid = spawned["host"].get<qint64>();
  const qint64 childPid = spawned["spawned"].get<qint64>();
  if (spawned["jobName"].get<std::string>().empty()) {
    EXPECT_EQ(program.runToEnd(process), 0);
    GTEST_SKIP() << "the host could not apply its CPU cap here (no writable cgroup cpu controller for this user)";
  }
  const std::string hostGroup = cpuCgroupOf(hostPid);
  const std::string childGroup = cpuCgroupOf(childPid);
  EXPECT_NE(hostGroup.find("Orlisk.CpuGuard." + std::to_string(hostPid)), std::string::npos) << hostGroup;
  EXPECT_EQ(childGroup, hostGroup);
  EXPECT_NE(spawned["jobName"].get<std::string>().find("Orlisk.CpuGuard." + std::to_string(hostPid)), std::string::npos);
  // The cap is a share of the processors the host may run on, which the test shares.
  const long long processors = platform::system::usableProcessorCount();
  if (QFile::exists(QStringLiteral("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"))) {
    const std::string dir = "/sys/fs/cgroup/cpu" + hostGroup;
    const long long period = std::stoll(readText(dir + "/cpu.cfs_period_us"));
    const long long quota = std::stoll(readText(dir + "/cpu.cfs_quota_us"));
    EXPECT_EQ(quota, period * processors * 7 / 10);
  } else {
    const std::string max = readText("/sys/fs/cgroup" + hostGroup + "/cpu.max");
    const auto blank = max.find(' ');
    ASSERT_NE(blank, std::string::npos) << max;
    EXPECT_EQ(std::stoll(max.substr(0, blank)), std::stoll(max.substr(blank + 1)) * processors * 7 / 10);
  }
  EXPECT_EQ(program.runToEnd(process), 0);
}

// A display of the test's own without a tray host, so the host must wait for one.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    QProcess shell;
    // Xvfb picks the display number and writes it to the descriptor it is given.
    xvfb_.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp")});
    if (xvfb_.waitForReadyRead(15000)) {
      display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readAllStandardOutput()).trimmed();
    }
  }
  ~PrivateDisplay() {
    for (QProcess* p : {&trayer_, &xvfb_}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished();
      }
    }
  }
  const QString& name() const { return display_; }
  void stopTrayHost() {
    trayer_.terminate();
    if (!trayer_.waitForFinished(3000)) trayer_.kill();
    trayer_.waitForFinished();
  }
  bool startTrayHost() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    trayer_.setProcessEnvironment(env);
    trayer_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--width"),
                                             QStringLiteral("10")});
    return trayer_.waitForStarted(5000);
  }

 private:
  QProcess xvfb_;
  QProcess trayer_;
  QString display_;
};

TEST_F(HostProgramTest, TrayIconRetriesUntilATrayHostAppears) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "no private display";
  const QByteArray session = qgetenv("DISPLAY");
  qputenv("DISPLAY", display.name().toUtf8());
  QProcess* process = program.start(Json::array({call("initializeTray"), Json{{"wait", 9000}}, Json{{"close", true}}}));
  qputenv("DISPLAY", session);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.value("method", "") == "initializeTray"; }));
  const auto lines = program.output();
  const auto init = std::find_if(lines.begin(), lines.end(), [](const Json& l) { return l.contains("method"); });
  ASSERT_NE(init, lines.end());
  EXPECT_EQ((*init)["code"], "TRAY_ICON_FAILED");
  EXPECT_EQ((*init)["message"], "Unable to add the system tray icon.");
  EXPECT_EQ(program.traceText().count(QStringLiteral("tray icon creation failed during native startup")), 1);
  QThread::msleep(1200);  // past a retry: with no tray host none may succeed
  EXPECT_FALSE(program.traceText().contains(QStringLiteral(" add=1 ")));

  ASSERT_TRUE(display.startTrayHost());
  for (int i = 0; i < 60 && !program.traceText().contains(QStringLiteral(" add=1 ")); ++i) QThread::msleep(100);
  const QString trace = program.traceText();
  ASSERT_TRUE(trace.contains(QStringLiteral(" add=1 "))) << trace.toStdString();
  // The first success stops the retries.
  const qsizetype after = trace.indexOf(QStringLiteral(" add=1 "));
  QThread::msleep(1200);  // past a retry: none may follow
  EXPECT_EQ(program.traceText().mid(after).count(QStringLiteral("tray add ")), 0);
  const QRegularExpression added(QStringLiteral(" tray add hwnd=[0-9A-F]{16} delete=[01] add=1 error=0\n"));
  EXPECT_TRUE(added.match(trace).hasMatch()) << trace.toStdString();

  // A tray host that starts again knows nothing of the icon: the host adds it once more.
  display.stopTrayHost();
  ASSERT_TRUE(display.startTrayHost());
  const auto addedAgain = [&] { return program.traceText().mid(after + 1).count(QStringLiteral(" add=1 ")) >= 1; };
  for (int i = 0; i < 60 && !addedAgain(); ++i) QThread::msleep(100);
  EXPECT_TRUE(addedAgain()) << program.traceText().toStdString();
  EXPECT_EQ(program.runToEnd(process), 0);
}

// The tray icon's centre in device pixels, from the window tree of the tray host.
std::optional<QPoint> trayIconCentre() {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  tree.waitForFinished(5000);
  static const QRegularExpression icon(QStringLiteral(
      "\"tolvane_app\": \\(\"tolvane_app\" \"tolvane_app\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
  auto matches = icon.globalMatch(QString::fromUtf8(tree.readAllStandardOutput()));
  while (matches.hasNext()) {
    const auto m = matches.next();
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w <= 64 && h <= 64) return QPoint(m.captured(3).toInt() + w / 2, m.captured(4).toInt() + h / 2);
  }
  return std::nullopt;
}

class TrayMenuTest : public HostProgramTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(TrayMenuTest, OpensFromTheIconWithEightRows) {
  const auto [scale, dpi] = GetParam();
  qputenv("QT_SCALE_FACTOR", scale);
  QProcess* process = program.start(Json::array({call("registerGlobalHotkey", Json{{"hotkey", "CTRL+0"}}), call("initializeTray"),
                                                 Json{{"wait", 8000}}, Json{{"close", true}}}));
  qunsetenv("QT_SCALE_FACTOR");
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(program.waitFor([](const Json& line) { return line.value("method", "") == "initializeTray"; }));
  EXPECT_TRUE(program.traceText().contains(QStringLiteral(" add=1 ")));
  std::optional<QPoint> centre;
  for (int i = 0; i < 50 && !centre; ++i, QThread::msleep(100)) centre = trayIconCentre();
  ASSERT_TRUE(centre) << "no tray icon in the tray host";
  ASSERT_TRUE(runXdotool({QStringLiteral("mousemove"), QString::number(centre->x()), QString::number(centre->y()),
                          QStringLiteral("click"), QStringLiteral("3")}));
  const QString opened = QStringLiteral("tray menu dpi=%1 ").arg(dpi);
  for (int i = 0; i < 50 && !program.traceText().contains(opened); ++i) QThread::msleep(100);
  ASSERT_TRUE(program.traceText().contains(opened)) << program.traceText().toStdString();

  const TrayMenuMetricsView m{dpi};
  QImage image;
  QRect box;
  // The menu is the one white block on the black test desktop (it covers the tray strip); grabbed
  // again until it is drawn at its size.
  for (QDeadlineTimer drawn(5000); !drawn.hasExpired() && box.size() != QSize(m.width, m.height); QThread::msleep(50)) {
    const common::Expected<platform::system::DesktopImage> grabbed = platform::system::DesktopGrab::grab();
    ASSERT_TRUE(grabbed) << grabbed.error().message.toStdString();
    const platform::system::DesktopImage& desktop = *grabbed;
    image = QImage(reinterpret_cast<const uchar*>(desktop.bgra.constData()), desktop.bounds.width(),
                   desktop.bounds.height(), QImage::Format_RGB32)
                .copy();
    box = QRect();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) box |= QRect(x, y, 1, 1);
      }
    }
  }
  image.copy(box.adjusted(-4, -4, 4, 4)).save(qEnvironmentVariable("TOLVANE_BIN_DIR") +
                                              QStringLiteral("/../tray-menu-%1.png").arg(dpi));
  EXPECT_EQ(box.width(), m.width);
  EXPECT_EQ(box.height(), m.height);
  int rowsWithInk = 0;
  for (int row = 0; row < 8; ++row) {
    bool ink = false;
    const int top = box.top() + m.margin + row * m.row;
    for (int y = top + 2; y < top + m.row - 2 && !ink; ++y) {
      for (int x = box.left() + m.width / 5; x < box.left() + m.width * 3 / 5 && !ink; ++x) {
        ink = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      }
    }
    rowsWithInk += ink ? 1 : 0;
  }
  EXPECT_EQ(rowsWithInk, 8);
  // The capture row ends in the hotkey in force; the row below it has nothing there.
  const auto inkAtEnd = [&](int row) {
    const int top = box.top() + m.margin + row * m.row;
    int count = 0;
    for (int y = top + 2; y < top + m.row - 2; ++y)
      for (int x = box.left() + m.width * 3 / 5; x < box.right() - m.margin; ++x)
        count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return count;
  };
  EXPECT_GT(inkAtEnd(0), 10) << "no hotkey in the capture row";
  EXPECT_EQ(inkAtEnd(1), 0);
  runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_EQ(program.runToEnd(process), 0);
  EXPECT_EQ(program.traceText().count(QStringLiteral(" tray=0\n")), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, TrayMenuTest,
                         ::testing::Values(std::make_pair("1", 96), std::make_pair("1.5", 144)));

}  // namespace
}  // namespace host
