#include "common/log.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(DebugLog, AreaTagAndRedactionHook) {
  EXPECT_EQ(formatLogLine("capture", QStringLiteral("grab done")), QStringLiteral("[capture] grab done"));
  setRedactionHook([](const QString& line) { return QString(line).replace(QStringLiteral("sk-secret"), QStringLiteral("***")); });
  EXPECT_EQ(formatLogLine("ai", QStringLiteral("key=sk-secret")), QStringLiteral("[ai] key=***"));
  debugLog("ai", QStringLiteral("key=sk-secret"));
  setRedactionHook({});
  EXPECT_EQ(formatLogLine("ai", QStringLiteral("key=sk-secret")), QStringLiteral("[ai] key=sk-secret"));
}

}  // namespace
}  // namespace common
