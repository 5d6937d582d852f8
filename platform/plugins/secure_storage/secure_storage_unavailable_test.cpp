// Registered with a D-Bus session address that leads nowhere.
#include "platform/plugins/secure_storage/secure_storage.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

bool libsecretLoaded() { return ::dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

TEST(SecureStorageWithoutService, EveryCallFailsWithAClearErrorAndNoFallback) {
  SecureStorage storage;
  // A store is made with every engine: libsecret comes with its first call, not with the store.
  EXPECT_FALSE(libsecretLoaded());
  for (QFuture<SecureStorageResult> call : {storage.write("k", "secret"), storage.read("k"), storage.remove("k")}) {
    call.waitForFinished();
    const SecureStorageResult result = call.result();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, std::nullopt);
    EXPECT_TRUE(result.error.contains("Secret Service")) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("\"k\"")) << result.error.toStdString();
  }
  EXPECT_TRUE(libsecretLoaded());
}

}  // namespace
}  // namespace platform
