#pragma once

// A settings controller on a real preference file with the host channel answered in-process,
// and a shown window with a notice host for the page under test.

#include <QApplication>
#include <QTest>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::testing {

struct ControllerFixture {
  ControllerFixture() {
    testApp();
    platform::BinaryMessenger::link(hostSide, appSide);
    host.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      const std::string method = call.method.toStdString();
      calls.push_back({method, call.arguments});
      if (failing.count(method)) reply.error("HOST_FAILED", hostMessage);
      else reply.success();
    });
    common::waitForTask(controller.load());
  }
  // Writes reach the file in order: once a last one has, every setter still waiting on an
  // earlier one resumes here, while the controller is alive.
  ~ControllerFixture() {
    common::waitForTask(prefs.setString("test.drain", QString()));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  int callCount(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.first == method;
    return n;
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::BinaryMessenger hostSide, appSide;
  platform::MethodChannel host{hostSide, "app.window/lifecycle"};
  WindowsWindowLifecycle lifecycle{appSide};
  DirectoryAccessValidator validator;
  SettingsController controller{prefs, &lifecycle, validator};
  std::vector<std::pair<std::string, common::Json>> calls;
  std::set<std::string> failing;
  QString hostMessage = QStringLiteral("refused");
};

// The page in a shown window under a notice host.
struct PageWindow {
  PageWindow(QWidget* page, QSize size = {560, 760}, bool dark = false) : window(size, dark) {
    feedback = new AppFeedbackHost(page, AppFeedbackPlacement::main, window.get());
    feedback->setGeometry(QRect(QPoint(), size));
    feedback->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  QString notice() const { return feedback->current() ? feedback->current()->message : QString(); }
  std::optional<AppFeedbackTone> tone() const {
    return feedback->current() ? std::optional(feedback->current()->tone) : std::nullopt;
  }

  TestWindow window;
  AppFeedbackHost* feedback;
};

}  // namespace app::testing

namespace app::testing {

// Clicks the deepest widget under the point, as the window would deliver it.
inline void click(QWidget* widget, QPoint at = {-1, -1}) {
  if (at.x() < 0) at = widget->rect().center();
  QWidget* target = widget;
  while (QWidget* child = target->childAt(target->mapFrom(widget, at))) {
    if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) break;
    target = child;
  }
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, at));
}

}  // namespace app::testing
