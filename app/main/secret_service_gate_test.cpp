#include "app/main/secret_service_gate.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/app/router/pending_page.h"

namespace app {
namespace {

// Without the storage plug-in no retry can help: the page names the missing plug-in and offers no button.
TEST(SecretServiceGateTest, WithoutTheStoragePluginAPageSaysSoAndOffersNoAction) {
  SecretServiceGate gate(nullptr, [] { return nullptr; });
  bool built = false;
  const auto page = gate.page(QStringLiteral("/settings/ai"), QStringLiteral("云端模型"),
                              QStringLiteral("云端模型的 API 密钥"), [&built]() -> QWidget* {
                                built = true;
                                return nullptr;
                              });
  std::unique_ptr<QWidget> shown(page());
  auto* pending = qobject_cast<PendingPage*>(shown.get());
  ASSERT_NE(pending, nullptr);
  EXPECT_FALSE(built);
  EXPECT_EQ(pending->headline(), QStringLiteral("未加载安全存储插件"));
  EXPECT_TRUE(pending->remedy().startsWith(QStringLiteral("云端模型的 API 密钥"))) << pending->remedy().toStdString();
  EXPECT_TRUE(pending->remedy().contains(QStringLiteral("重新安装"))) << "it says what to do";
  EXPECT_EQ(pending->actionButton(), nullptr);
}

}  // namespace
}  // namespace app
