#include "app/core/foundation/storage/input_file_rule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace app {
namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

struct InputFileRuleTest : ::testing::Test {
  QTemporaryDir base;
  QString allowed, outside;
  void SetUp() override {
    allowed = base.filePath("shots");
    outside = base.filePath("shots-private");  // shares the allowed folder's name as a prefix
    touch(allowed + "/a.png");
    touch(allowed + "/deep/b.png");
    touch(outside + "/secret.png");
    ASSERT_TRUE(QFile::link(outside + "/secret.png", allowed + "/link.png"));
    ASSERT_TRUE(QFile::link(outside, allowed + "/folder-link"));
    ASSERT_TRUE(QFile::link(allowed + "/a.png", outside + "/back.png"));
  }
};

TEST_F(InputFileRuleTest, ResolvesLinksAndDotsBeforeChecking) {
  const InputFileRule rule(std::vector<QString>{allowed});
  struct Case {
    QString path;
    std::optional<QString> readable;  // none: refused
  };
  const QString a = QFileInfo(allowed + "/a.png").canonicalFilePath();
  const Case cases[] = {
      {allowed + "/a.png", a},
      {allowed + "/deep/b.png", QFileInfo(allowed + "/deep/b.png").canonicalFilePath()},
      {allowed + "/deep/../a.png", a},
      {outside + "/back.png", a},  // a link from elsewhere into the folder reads the folder's file
      {outside + "/secret.png", std::nullopt},
      {allowed + "/link.png", std::nullopt},
      {allowed + "/folder-link/secret.png", std::nullopt},
      {allowed + "/../shots-private/secret.png", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.readable) {
      EXPECT_EQ(rule.vet(c.path), c.readable) << c.path.toStdString();
    } else {
      try {
        rule.vet(c.path);
        ADD_FAILURE() << "allowed: " << c.path.toStdString();
      } catch (const InputFileRefused& e) {
        EXPECT_EQ(e.path(), c.path);
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(c.path));
      }
    }
  }
  EXPECT_EQ(rule.vet(allowed + "/missing.png"), std::nullopt);
  EXPECT_EQ(rule.vet(outside + "/missing.png"), std::nullopt);
}

TEST_F(InputFileRuleTest, ChosenFilesAndFoldersOfOneCheck) {
  std::vector<QString> folders;
  InputFileRule rule([&folders] { return folders; });
  const QString secret = QFileInfo(outside + "/secret.png").canonicalFilePath();
  EXPECT_THROW(rule.vet(secret), InputFileRefused);
  EXPECT_EQ(rule.vet(secret, {outside}), secret);
  EXPECT_THROW(rule.vet(secret), InputFileRefused);
  folders.push_back(outside);  // asked at every check
  EXPECT_EQ(rule.vet(secret), secret);
  folders.clear();
  rule.allowChosenFile(allowed + "/link.png");  // the file the link leads to is the one chosen
  EXPECT_EQ(rule.vet(secret), secret);
  EXPECT_EQ(rule.vet(allowed + "/link.png"), secret);
  EXPECT_THROW(rule.vet(allowed + "/a.png"), InputFileRefused);
}

}  // namespace
}  // namespace app
