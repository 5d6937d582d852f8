#include "app/core/models/registry/model_pointer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace app {
namespace {

QByteArray pointer(const char* version) { return QByteArray("{\"version\":\"") + version + "\",\"id\":\"ocr/x\"}"; }

class ModelPointerTest : public ::testing::Test {
 protected:
  void put(const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  std::optional<QByteArray> read(const char* name) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }
  QTemporaryDir dir;
};

TEST_F(ModelPointerTest, RecoveryTable) {
  struct Case {
    const char* name;
    std::optional<QByteArray> current, temporary, backup;
    std::optional<QByteArray> expectCurrent, expectTemporary, expectBackup;
  };
  const QByteArray broken = "[1,2]";
  const Case cases[] = {
      {"tmp valid and bak present", std::nullopt, pointer("2"), pointer("1"), pointer("2"), std::nullopt, std::nullopt},
      {"bak only", std::nullopt, std::nullopt, pointer("1"), pointer("1"), std::nullopt, std::nullopt},
      {"broken current, valid bak", broken, std::nullopt, pointer("1"), pointer("1"), std::nullopt, std::nullopt},
      {"valid current drops leftovers", pointer("3"), pointer("4"), pointer("2"), pointer("3"), std::nullopt,
       std::nullopt},
      {"all broken are left alone", broken, QByteArray("{\"version\":\"\"}"), QByteArray("nope"), broken,
       QByteArray("{\"version\":\"\"}"), QByteArray("nope")},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    for (const char* name : {"current.json", "current.json.tmp", "current.json.bak"}) QFile::remove(dir.filePath(name));
    if (c.current) put("current.json", *c.current);
    if (c.temporary) put("current.json.tmp", *c.temporary);
    if (c.backup) put("current.json.bak", *c.backup);
    recoverModelPointer(dir.path());
    EXPECT_EQ(read("current.json"), c.expectCurrent) << c.name;
    EXPECT_EQ(read("current.json.tmp"), c.expectTemporary) << c.name;
    EXPECT_EQ(read("current.json.bak"), c.expectBackup) << c.name;
  }
}

TEST_F(ModelPointerTest, SwitchWritesTheCompactPointerAndLeavesNoSiblings) {
  switchModelPointer(dir.path(), "1.0", "ocr/ppocrv6-small");
  switchModelPointer(dir.path(), "2.0", "ocr/ppocrv6-small");
  EXPECT_EQ(read("current.json"), QByteArray(R"({"version":"2.0","id":"ocr/ppocrv6-small"})"));
  EXPECT_FALSE(read("current.json.tmp"));
  EXPECT_FALSE(read("current.json.bak"));
  EXPECT_TRUE(isValidModelPointerFile(dir.filePath("current.json")));
}

TEST_F(ModelPointerTest, FailedSwitchKeepsThePreviousPointer) {
  switchModelPointer(dir.path(), "1.0", "ocr/x");
  // A folder in the way of the temporary file makes the first step fail.
  ASSERT_TRUE(QDir(dir.path()).mkdir("current.json.tmp"));
  EXPECT_THROW(switchModelPointer(dir.path(), "2.0", "ocr/x"), ModelPointerError);
  EXPECT_EQ(read("current.json"), QByteArray(R"({"version":"1.0","id":"ocr/x"})"));
}

TEST(ModelFolderName, SlashesBecomeUnderscores) {
  EXPECT_EQ(modelFolderName("ocr/ppocrv6-small"), "ocr_ppocrv6-small");
  EXPECT_EQ(modelFolderName("translation/core/small100-int8"), "translation_core_small100-int8");
}

}  // namespace
}  // namespace app
