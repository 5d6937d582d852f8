// Registered with a D-Bus session address that leads nowhere.
#include "platform/plugins/secure_storage/secure_storage.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SecureStorageWithoutService, EveryCallFailsWithAClearErrorAndNoFallback) {
  SecureStorage storage;
  for (QFuture<SecureStorageResult> call : {storage.write("k", "secret"), storage.read("k"), storage.remove("k")}) {
    call.waitForFinished();
    const SecureStorageResult result = call.result();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, std::nullopt);
    EXPECT_TRUE(result.error.contains("Secret Service")) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("\"k\"")) << result.error.toStdString();
  }
}

}  // namespace
}  // namespace platform
