#include "common/uuid.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace common {
namespace {

TEST(UuidV4, FormatVersionAndVariant) {
  const QRegularExpression shape(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = uuidV4();
    EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200);
}

}  // namespace
}  // namespace common
