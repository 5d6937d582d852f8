#include "common/coded_failure.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// A family with its own what() text, as several app failures keep one.
class PlainTextFailure : public CodedFailure {
 public:
  explicit PlainTextFailure(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("plainText"), message, Json{{"field", "path"}}) {}
};

TEST(CodedFailure, CarriesCodeMessageAndDetails) {
  const CodedFailure bare(QStringLiteral("badArgs"), QStringLiteral("没有图片路径"));
  EXPECT_EQ(bare.code(), "badArgs");
  EXPECT_EQ(bare.message(), QStringLiteral("没有图片路径"));
  EXPECT_TRUE(bare.details().is_null());
  EXPECT_EQ(std::string(bare.what()), "badArgs: 没有图片路径");

  const CodedFailure detailed(QStringLiteral("badArgs"), QStringLiteral("no path"), Json{{"field", "imagePath"}});
  EXPECT_EQ(detailed.details()["field"], "imagePath");
}

TEST(CodedFailure, AFamilyMayKeepItsOwnText) {
  try {
    throw PlainTextFailure(QStringLiteral("no such file"));
  } catch (const CodedFailure& failure) {
    EXPECT_STREQ(failure.what(), "no such file");
    EXPECT_EQ(failure.code(), "plainText");
    EXPECT_EQ(failure.message(), "no such file");
    EXPECT_EQ(failure.details()["field"], "path");
  }
}

}  // namespace
}  // namespace common
