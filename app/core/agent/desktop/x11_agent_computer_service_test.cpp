#include "app/core/agent/desktop/x11_agent_computer_service.h"

#include "app/core/agent/desktop/ai_agent_computer_codec.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "common/wait_for_task.h"
#include "platform/system/desktop_entries.h"
#include "platform/system/window_list.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// A window that records the text, keys and buttons it receives.
class ProbeWindow : public QRasterWindow {
 public:
  explicit ProbeWindow(const QString& title) {
    setTitle(title);
    resize(400, 300);
    show();
  }
  QString text;
  QList<QPair<int, Qt::KeyboardModifiers>> keys;
  QList<Qt::MouseButton> buttons;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys.append({event->key(), event->modifiers()});
    if (!(event->modifiers() & Qt::ControlModifier)) text += event->text();
  }
  void mousePressEvent(QMouseEvent* event) override { buttons << event->button(); }
};

template <class Condition>
bool waitFor(Condition condition) {
  for (int i = 0; i < 50 && !condition(); ++i) QTest::qWait(100);
  return condition();
}

class ComputerServiceTest : public ::testing::Test {
 protected:
  // The entry of the window titled `title` in the service's list.
  std::optional<Json> listed(const QString& title) {
    for (const auto& entry : waitForTask(computerAnswer(service.listWindows()))) {
      if (entry["title"] == title.toStdString()) return entry;
    }
    return std::nullopt;
  }
  Json focusTitle(const QString& title) { return waitForTask(computerAnswer(service.focus(std::nullopt, title, false))); }

  X11AgentComputerService service;
};

TEST_F(ComputerServiceTest, ListsFocusesAndTypesIntoATestWindow) {
  ProbeWindow probe(QStringLiteral("Tolvane Desk Probe"));
  ASSERT_TRUE(waitFor([&] { return listed(probe.title()).has_value(); }));
  const Json entry = *listed(probe.title());
  EXPECT_EQ(entry["processId"], ::getpid());
  EXPECT_EQ(entry["width"], 400);
  EXPECT_EQ(entry["handle"], static_cast<std::int64_t>(probe.winId()));

  EXPECT_EQ(waitForTask(computerAnswer(service.type(QStringLiteral("x"))))["code"], "noTargetWindow");
  EXPECT_EQ(focusTitle(QStringLiteral("   "))["code"], "windowNotFound");
  const Json focused = focusTitle(QStringLiteral("desk PROBE"));
  ASSERT_EQ(focused["ok"], true) << focused.dump();
  EXPECT_EQ(focused["window"]["title"], "Tolvane Desk Probe");
  EXPECT_TRUE(waitFor([&] { return probe.isActive(); }));

  const Json typed = waitForTask(computerAnswer(service.type(QStringLiteral("héllo😀"))));
  EXPECT_EQ(typed, (Json{{"ok", true}, {"code", nullptr}, {"error", nullptr}, {"characters", 7}}));
  EXPECT_TRUE(waitFor([&] { return probe.text == QStringLiteral("héllo😀"); })) << probe.text.toStdString();

  probe.keys.clear();
  const Json chord = waitForTask(computerAnswer(service.hotkey({QStringLiteral(" ctrl "), QStringLiteral("l ")})));
  EXPECT_EQ(chord["ok"], true);
  EXPECT_EQ(chord["keys"], Json::array({"CTRL", "L"}));
  EXPECT_TRUE(waitFor([&] {
    return probe.keys.contains(qMakePair(int(Qt::Key_L), Qt::KeyboardModifiers(Qt::ControlModifier)));
  }));

  const struct {
    QStringList keys;
    const char* code;
    const char* error;
  } refused[] = {
      {{"Super"}, "blockedKey", "禁止使用 Windows、Meta 或 Command 键"},
      {{"win", "r"}, "blockedKey", "禁止使用 Windows、Meta 或 Command 键"},
      {{"CTRL", "+"}, "invalidKey", "不支持的按键：+"},
      {{"a", "b", "c", "d", "e", "f", "g"}, "invalidKeys", "keys 必须包含 1 到 6 个按键"},
      {{" ", ""}, "invalidKeys", "keys 必须包含 1 到 6 个按键"},
  };
  for (const auto& row : refused) {
    const Json answer = waitForTask(computerAnswer(service.hotkey(row.keys)));
    EXPECT_EQ(answer, (Json{{"ok", false}, {"code", row.code}, {"error", row.error}})) << row.keys.join(',').toStdString();
  }

  const QPoint centre = probe.geometry().center();
  const Json click = waitForTask(computerAnswer(service.click(QStringLiteral(" Right "), centre.x(), centre.y())));
  EXPECT_EQ(click["button"], "right");
  EXPECT_TRUE(waitFor([&] { return probe.buttons.contains(Qt::RightButton); }));
  EXPECT_EQ(waitForTask(computerAnswer(service.click(QStringLiteral("double"), 1, 1)))["code"], "invalidButton");
  EXPECT_EQ(waitForTask(computerAnswer(service.drag(0, 0, 1, 1, 5001)))["code"], "invalidDuration");
  const Json drag = waitForTask(computerAnswer(service.drag(centre.x(), centre.y(), centre.x() + 20, centre.y() + 10, 0)));
  EXPECT_EQ(drag["ok"], true);
  EXPECT_TRUE(drag["code"].is_null());
}

TEST_F(ComputerServiceTest, RefusesInputOnceTheTargetLostTheFocus) {
  ProbeWindow first(QStringLiteral("Tolvane Probe One"));
  ProbeWindow second(QStringLiteral("Tolvane Probe Two"));
  ASSERT_TRUE(waitFor([&] { return listed(first.title()) && listed(second.title()); }));
  ASSERT_EQ(focusTitle(first.title())["ok"], true);
  // Something else takes the focus, as a user would.
  platform::system::WindowList windows;
  (void)windows.activateWindow(static_cast<std::uint32_t>(second.winId()));
  ASSERT_TRUE(waitFor([&] { return windows.activeWindow() == second.winId(); }));
  first.text.clear();
  second.text.clear();
  for (const Json& answer : {waitForTask(computerAnswer(service.type(QStringLiteral("leak")))),
                             waitForTask(computerAnswer(service.hotkey({QStringLiteral("ENTER")}))),
                             waitForTask(computerAnswer(service.click(QStringLiteral("left"), 5, 5)))}) {
    EXPECT_EQ(answer["code"], "targetWindowInactive") << answer.dump();
  }
  QTest::qWait(300);  // typed keys would have arrived by now
  EXPECT_TRUE(second.text.isEmpty());
  EXPECT_TRUE(first.text.isEmpty());
}

// With window A focused, a point inside window B is refused: input stays in the verified target.
TEST_F(ComputerServiceTest, ClicksAndDragsOutsideTheTargetsFrameAreRefused) {
  ProbeWindow target(QStringLiteral("Tolvane Target Probe"));
  ProbeWindow other(QStringLiteral("Tolvane Other Probe"));
  target.setPosition(40, 40);
  other.setPosition(600, 40);
  ASSERT_TRUE(waitFor([&] { return listed(target.title()) && listed(other.title()); }));
  // The window manager may still be giving the focus to the window mapped last; the service would
  // then see the target active for a moment and lose it after answering. Focusing that window first
  // lets its pending focus land before the target's.
  ASSERT_EQ(focusTitle(other.title())["ok"], true);
  ASSERT_EQ(focusTitle(target.title())["ok"], true);
  const QPoint inside = target.geometry().center();
  const QPoint elsewhere = other.geometry().center();
  ASSERT_FALSE(target.geometry().contains(elsewhere));
  for (const Json& answer : {waitForTask(computerAnswer(service.click(QStringLiteral("left"), elsewhere.x(), elsewhere.y()))),
                             waitForTask(computerAnswer(service.drag(inside.x(), inside.y(), elsewhere.x(), elsewhere.y(), 0)))}) {
    EXPECT_EQ(answer["code"], "pointOutsideTargetWindow") << answer.dump();
  }
  QTest::qWait(300);  // a press would have arrived by now
  EXPECT_TRUE(other.buttons.isEmpty());
  EXPECT_TRUE(target.buttons.isEmpty()) << "a refused drag presses nothing";
  EXPECT_EQ(waitForTask(computerAnswer(service.click(QStringLiteral("left"), inside.x(), inside.y())))["ok"], true);
  EXPECT_TRUE(waitFor([&] { return target.buttons.contains(Qt::LeftButton); }));
}

TEST_F(ComputerServiceTest, AHandleChoosesAloneAndOnlyVisibleTitledWindowsAreFound) {
  ProbeWindow probe(QStringLiteral("Tolvane Handle Probe"));
  ProbeWindow hidden(QStringLiteral("Tolvane Hidden Probe"));
  ASSERT_TRUE(waitFor([&] { return listed(probe.title()) && listed(hidden.title()); }))
      << waitForTask(computerAnswer(service.listWindows())).dump();
  const auto hiddenHandle = static_cast<std::int64_t>(hidden.winId());
  hidden.hide();
  ASSERT_TRUE(waitFor([&] { return !listed(hidden.title()); })) << "a hidden window is still listed";

  // The handle wins over a title that names another window.
  const Json byHandle =
      waitForTask(computerAnswer(service.focus(static_cast<std::int64_t>(probe.winId()), QStringLiteral("Hidden"), true)));
  ASSERT_EQ(byHandle["ok"], true) << byHandle.dump();
  EXPECT_EQ(byHandle["window"]["title"], "Tolvane Handle Probe");
  EXPECT_EQ(waitForTask(computerAnswer(service.focus(hiddenHandle, std::nullopt, false)))["code"], "windowNotFound");
  EXPECT_EQ(waitForTask(computerAnswer(service.focus(std::nullopt, QStringLiteral("tolvane handle"), true)))["code"],
            "windowNotFound")
      << "an exact title must match whole";
  // Focusing the window that has the focus already succeeds at once.
  EXPECT_EQ(waitForTask(computerAnswer(service.focus(std::nullopt, QStringLiteral("tolvane handle probe"), true)))["ok"], true);

  // A drag of eight steps ends with the pointer at its end point and the button up. Its start is the
  // centre of the frame the service saw: the window manager may still be moving the window.
  const Json& frame = byHandle["window"];
  const QPoint start(frame["left"].get<int>() + frame["width"].get<int>() / 2,
                     frame["top"].get<int>() + frame["height"].get<int>() / 2);
  const Json drag = waitForTask(computerAnswer(service.drag(start.x(), start.y(), start.x() + 40, start.y() + 24, 240)));
  EXPECT_EQ(drag, (Json{{"ok", true}, {"code", nullptr}, {"error", nullptr}, {"startX", start.x()}, {"startY", start.y()},
                        {"endX", start.x() + 40}, {"endY", start.y() + 24}, {"durationMs", 240}}));
  EXPECT_TRUE(waitFor([&] { return QCursor::pos() == start + QPoint(40, 24); })) << QCursor::pos().x() << "," << QCursor::pos().y();
  EXPECT_TRUE(waitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; })) << "the button stayed down";
}

TEST_F(ComputerServiceTest, LaunchesDesktopEntriesAndRefusesShells) {
  QTemporaryDir data;
  ASSERT_TRUE(QDir(data.path()).mkpath("applications"));
  const QString marker = data.filePath("started");
  QFile entry(data.filePath("applications/tolvane-touch-probe.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Tolvane Touch Probe\nExec=touch \"%1\" %U\n")
                  .arg(marker)
                  .toUtf8());
  entry.close();
  qputenv("XDG_DATA_HOME", data.path().toUtf8());

  const Json launched = waitForTask(computerAnswer(service.launch(QStringLiteral("touch probe"), {}, std::nullopt, false)));
  EXPECT_EQ(launched["ok"], true) << launched.dump();
  EXPECT_EQ(launched["launchMode"], "desktopEntry");
  EXPECT_EQ(launched["resolvedName"], "Tolvane Touch Probe");
  EXPECT_EQ(launched["resolvedAppId"], "tolvane-touch-probe.desktop");
  EXPECT_GT(launched["pid"].get<std::int64_t>(), 0);
  EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));

  const Json direct =
      waitForTask(computerAnswer(service.launch(QStringLiteral(" touch "), {data.filePath("direct")}, std::nullopt, false)));
  EXPECT_EQ(direct["launchMode"], "direct");
  EXPECT_EQ(direct["application"], "touch");
  EXPECT_TRUE(direct["workingDirectory"].is_null());
  EXPECT_TRUE(waitFor([&] { return QFile::exists(data.filePath("direct")); }));

  const struct {
    const char* program;
    QStringList arguments;
  } shells[] = {{"sh", {"-c", "touch x"}}, {"/bin/bash", {}}, {"python3", {"-c", "pass"}}, {"env", {"touch", "x"}},
                {"xterm", {"-e", "touch x"}}};
  for (const auto& row : shells) {
    const Json answer =
        waitForTask(computerAnswer(service.launch(QString::fromUtf8(row.program), row.arguments, std::nullopt, false)));
    EXPECT_EQ(answer["code"], "shellNotAllowed") << row.program;
  }
  EXPECT_EQ(waitForTask(computerAnswer(service.launch(QStringLiteral("sh"), {"-c", "true"}, std::nullopt, true)))["ok"], true);

  EXPECT_EQ(waitForTask(computerAnswer(service.launch(QStringLiteral("  "), {}, std::nullopt, false)))["code"],
            "invalidApplication");
  const Json missingFolder =
      waitForTask(computerAnswer(service.launch(QStringLiteral("touch"), {}, data.filePath("none"), false)));
  EXPECT_EQ(missingFolder["code"], "workingDirectoryNotFound");
  EXPECT_THROW(waitForTask(service.launch(QStringLiteral("no-such-program-tolvane"), {}, std::nullopt, false)),
               std::runtime_error);
  qunsetenv("XDG_DATA_HOME");
}

TEST(DesktopExecTest, SplitsQuotedWordsAndDropsFieldCodes) {
  using platform::system::parseDesktopExec;
  EXPECT_EQ(parseDesktopExec(R"(app --open %U)"), QStringList({"app", "--open"}));
  EXPECT_EQ(parseDesktopExec(R"("/opt/my app/run" "a \"b\"" 100%%)"), QStringList({"/opt/my app/run", "a \"b\"", "100%"}));
  EXPECT_EQ(parseDesktopExec(R"("unterminated)"), std::nullopt);
  EXPECT_EQ(parseDesktopExec("  %f "), std::nullopt);
}

}  // namespace
}  // namespace app
