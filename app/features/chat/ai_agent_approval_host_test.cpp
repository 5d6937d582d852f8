#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "app/features/chat/ai_agent_approval_host.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "common/wait_for_task.h"

// The approval dialog over a real broker: the agent's request waits for the user's answer.
namespace app {
namespace {

class AiAgentApprovalHostTest : public ::testing::Test {
 protected:
  AiAgentApprovalHostTest() {
    window.resize(760, 720);
    window.show();
  }
  QCoro::Task<bool> ask(common::CancelToken cancel = {}) {
    AiAgentToolCall call{QStringLiteral("call-%1").arg(++calls), QStringLiteral("file.write"),
                         common::Json{{"path", "/tmp/a.txt"}, {"overwrite", true}}};
    return broker.request(call, AiAgentToolDefinition{QStringLiteral("file.write"), QStringLiteral("写入文件")}, cancel);
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  AppConfirmDialog* dialog() const {
    return host.openDialog() ? qobject_cast<AppConfirmDialog*>(host.openDialog()->content()) : nullptr;
  }

  QWidget window;
  AiAgentApprovalBroker broker;
  AiAgentApprovalHost host{&window, &broker};
  int calls = 0;
};

TEST_F(AiAgentApprovalHostTest, ApproveAndDenyAnswerTheWaitingCall) {
  for (const bool approve : {true, false}) {
    auto asking = ask();
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->titleLabel()->text(), QStringLiteral("模型请求执行操作"));
    EXPECT_EQ(dialog()->confirmButton()->label(), QStringLiteral("允许执行"));
    QWidget* button = approve ? static_cast<QWidget*>(dialog()->confirmButton()->findChild<ThemePrimaryButton*>())
                              : dialog()->cancelButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(common::waitForTask(std::move(asking)), approve);
    settle();
    EXPECT_EQ(host.openDialog(), nullptr);
  }
}

TEST_F(AiAgentApprovalHostTest, StoppingTheTaskClosesTheDialogAsARefusal) {
  common::CancelToken stop;
  auto asking = ask(stop);
  settle();
  ASSERT_NE(dialog(), nullptr);
  stop.cancel(QStringLiteral("stopped"));
  EXPECT_FALSE(common::waitForTask(std::move(asking)));
  settle();
  EXPECT_EQ(host.openDialog(), nullptr);
  EXPECT_TRUE(AppModalRoute::openRoutes(&window).isEmpty());
}

TEST_F(AiAgentApprovalHostTest, OneDialogAtATimeAndTheBarrierRefuses) {
  auto first = ask();
  settle();
  AppModalRoute* route = host.openDialog();
  ASSERT_NE(route, nullptr);
  EXPECT_FALSE(common::waitForTask(ask())) << "a second request is refused while the first is open";
  EXPECT_EQ(host.openDialog(), route);

  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));  // outside the card
  EXPECT_FALSE(common::waitForTask(std::move(first)));
}

// A capture hides the chat window: the request waits for it and is asked when it is back.
TEST_F(AiAgentApprovalHostTest, ARequestWhileTheWorkspaceIsHiddenWaitsForItToComeBack) {
  window.hide();
  auto waiting = ask();
  settle();
  EXPECT_TRUE(host.hasWaitingRequest());
  EXPECT_EQ(host.openDialog(), nullptr);
  EXPECT_FALSE(common::waitForTask(ask())) << "a second request is refused while one waits";
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 5000));
  QTest::mouseClick(dialog()->confirmButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  EXPECT_TRUE(common::waitForTask(std::move(waiting)));

  common::CancelToken stop;
  window.hide();
  auto stopped = ask(stop);
  settle();
  stop.cancel(QStringLiteral("stopped"));
  EXPECT_FALSE(common::waitForTask(std::move(stopped)));
  EXPECT_FALSE(host.hasWaitingRequest());
  window.show();
  settle();
  EXPECT_EQ(host.openDialog(), nullptr) << "a stopped request opens nothing";
}

// The page goes while its request waits for it to be shown (another tab came to the front): the
// request goes back to the broker and the next page's host asks it.
TEST(AiAgentApprovalHostHandOverTest, ARequestWaitingOnAPageThatGoesIsAskedByTheNextPage) {
  AiAgentApprovalBroker broker;
  auto hidden = std::make_unique<QWidget>();
  auto* host = new AiAgentApprovalHost(hidden.get(), &broker);
  AiAgentToolCall call{QStringLiteral("call-1"), QStringLiteral("translation.translate"), common::Json::object()};
  auto asking = broker.request(call, AiAgentToolDefinition{QStringLiteral("translation.translate"), QStringLiteral("翻译")}, {});
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(host->hasWaitingRequest());
  hidden.reset();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(broker.unheardCount(), 1u);
  EXPECT_EQ(broker.pendingCount(), 1u) << "not refused";

  QWidget next;
  next.resize(760, 720);
  next.show();
  AiAgentApprovalHost nextHost(&next, &broker);
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextHost.openDialog() != nullptr; }, 5000));
  auto* dialog = qobject_cast<AppConfirmDialog*>(nextHost.openDialog()->content());
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->confirmButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  EXPECT_TRUE(common::waitForTask(std::move(asking)));
}

}  // namespace
}  // namespace app
