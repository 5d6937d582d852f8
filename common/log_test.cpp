#include "common/log.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// The hook is process-wide and installed once, so this one test owns it in this program.
TEST(DebugLog, AreaTagAndOneRedactionHookForTheProcess) {
  EXPECT_EQ(formatLogLine("capture", QStringLiteral("grab done")), QStringLiteral("[capture] grab done"));
  EXPECT_EQ(formatLogLine("ai", QStringLiteral("key=sk-secret")), QStringLiteral("[ai] key=sk-secret"));
  EXPECT_FALSE(installRedactionHook({}));
  ASSERT_TRUE(installRedactionHook(
      [](const QString& line) { return QString(line).replace(QStringLiteral("sk-secret"), QStringLiteral("***")); }));
  EXPECT_EQ(formatLogLine("ai", QStringLiteral("key=sk-secret")), QStringLiteral("[ai] key=***"));
  debugLog("ai", QStringLiteral("key=sk-secret"));
  // A later engine cannot replace or remove it.
  EXPECT_FALSE(installRedactionHook([](const QString& line) { return line; }));
  EXPECT_EQ(redact(QStringLiteral("key=sk-secret")), QStringLiteral("key=***"));
}

}  // namespace
}  // namespace common
