// The palette engine's close and the store link, against a fake host side of each channel.
#include "app/core/foundation/channel/app_distribution.h"

#include <gtest/gtest.h>


#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/channel/color_palette_window_lifecycle.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {
namespace {

using common::waitForTask;

class ChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::BinaryMessenger::link(hostSide, appSide); }
  platform::BinaryMessenger hostSide, appSide;
};

TEST_F(ChannelsTest, PaletteCloseSendsCloseAndPassesTheRefusalOn) {
  platform::MethodChannel host(hostSide, ColorPaletteWindowLifecycle::channelName());
  std::vector<QString> methods;
  bool registered = false;
  host.setMethodCallHandler([&](const platform::MethodCall& call, platform::MethodReply reply) {
    methods.push_back(call.method);
    if (registered) return reply.success();
    reply.error("PALETTE_NOT_REGISTERED", "This engine has no palette.");
  });
  ColorPaletteWindowLifecycle palette(appSide);
  try {
    waitForTask(palette.close());
    FAIL() << "an unregistered palette must get the host's refusal";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "PALETTE_NOT_REGISTERED");
  }
  registered = true;
  waitForTask(palette.close());
  EXPECT_EQ(methods, (std::vector<QString>{"close", "close"}));
}

TEST_F(ChannelsTest, StoreLinkAndItsFailure) {
  WindowsWindowLifecycle lifecycle(appSide);
  std::vector<QUrl> opened;
  bool launches = true;
  AppDistribution distribution(
      lifecycle,
      [&](const QUrl& url) {
        opened.push_back(url);
        return platform::UrlLaunchResult{launches, launches ? QString() : QStringLiteral("refused")};
      },
      "9NTOLVANE");
  EXPECT_EQ(distribution.productPageLink().toString(), "ms-windows-store://pdp/?ProductId=9NTOLVANE");
  distribution.openStore();
  launches = false;
  try {
    distribution.openStore();
    FAIL() << "a link that does not open must fail";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "无法打开 Microsoft Store，请从商店库检查更新");
  }
  EXPECT_EQ(opened.size(), 2u);
  // The real launcher refuses the store scheme on this system, which reads as the same failure.
  platform::UrlLauncher launcher;
  AppDistribution real(lifecycle, [&](const QUrl& url) { return launcher.launch(url); }, "9NTOLVANE");
  EXPECT_THROW(real.openStore(), StateError);
}

TEST_F(ChannelsTest, StorePackageWithoutTheChannelIsFalse) {
  WindowsWindowLifecycle lifecycle(appSide);
  AppDistribution distribution(lifecycle, {}, "x");
  EXPECT_FALSE(waitForTask(distribution.isStorePackage()));
}

}  // namespace
}  // namespace app
