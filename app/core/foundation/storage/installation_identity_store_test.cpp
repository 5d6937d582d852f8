#include "app/core/foundation/storage/installation_identity_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/token_store.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::waitForTask;
using Reader = InstallationIdentityStore::IdReader;

Reader fixed(std::optional<QString> value) {
  return [value]() -> QCoro::Task<std::optional<QString>> { co_return value; };
}

class IdentityStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
  QString folder() const { return config.filePath("Tolvane/identity"); }
  QString idFile() const { return folder() + "/installation-id"; }
  void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QString errorOf(InstallationIdentityStore store, Reader secure) {
    try {
      waitForTask(store.resolve(std::move(secure)));
    } catch (const StateError& e) {
      return e.message();
    }
    return {};
  }
  // Earlier builds' files hold plain JSON here; the injected unprotect passes them through
  // and refuses files starting with "!".
  static std::optional<QByteArray> unprotect(const QByteArray& bytes) {
    if (bytes.startsWith('!')) return std::nullopt;
    return bytes;
  }
  void writeLegacy(int ns, const QByteArray& json) {
    const LegacyNamespace& n = InstallationIdentityStore::defaultNamespaces()[ns];
    writeFile(config.filePath(n.company + "/" + n.product + "/" + InstallationIdentityStore::legacyFileName()), json);
  }

  QTemporaryDir config;
};

TEST_F(IdentityStoreTest, ExistingFile) {
  const QString id128(128, 'x');
  const std::pair<QByteArray, QString> cases[] = {
      {"  abc-1 \n", "abc-1"},
      {id128.toUtf8(), id128},
      {" \n\t", "设备标识文件异常，请勿重新生成设备"},
      {QByteArray(129, 'y'), "设备标识文件异常，请勿重新生成设备"},
  };
  for (const auto& [content, expected] : cases) {
    writeFile(idFile(), content);
    InstallationIdentityStore store(folder(), fixed("legacy"));
    if (expected.startsWith(QString::fromUtf8("设备"))) {
      EXPECT_EQ(errorOf(store, fixed("secure")), expected);
    } else {
      EXPECT_EQ(waitForTask(store.resolve(fixed("secure"))), expected);
    }
    EXPECT_EQ(readFile(idFile()), content);  // never rewritten
  }
}

TEST_F(IdentityStoreTest, ChoosesSecureThenLegacyThenNew) {
  InstallationIdentityStore store(folder(), fixed("  legacy-id "));
  EXPECT_EQ(waitForTask(store.resolve(fixed(" secure-id "))), "secure-id");
  EXPECT_EQ(readFile(idFile()), "secure-id\n");
  QFile::remove(idFile());
  EXPECT_EQ(waitForTask(store.resolve(fixed("   "))), "legacy-id");
  QFile::remove(idFile());
  InstallationIdentityStore fresh(folder(), fixed(std::nullopt));
  const QString created = waitForTask(fresh.resolve(fixed(std::nullopt)));
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(created)
                  .hasMatch())
      << created.toStdString();
  EXPECT_EQ(waitForTask(fresh.resolve(fixed("other"))), created);
  EXPECT_TRUE(QFile::exists(folder() + "/installation.lock"));
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList({"installation-id", "installation.lock"}));

  QFile::remove(idFile());
  EXPECT_EQ(errorOf(fresh, fixed(QString(129, 'z'))), "设备标识无效");
  EXPECT_FALSE(QFile::exists(idFile()));
}

TEST_F(IdentityStoreTest, LegacyNamespaces) {
  writeLegacy(0, R"({"auth.installationId":"   "})");
  writeLegacy(1, R"({"auth.installationId":" from-two "})");
  writeLegacy(2, "!protected");
  EXPECT_EQ(InstallationIdentityStore::readLegacy(config.path(), unprotect), " from-two ");
  EXPECT_EQ(InstallationIdentityStore::readNamespaceIds(unprotect), QStringList({"from-two"}));
  // The default unprotect refuses every earlier file.
  EXPECT_THROW(InstallationIdentityStore::readLegacy(config.path(), {}), StateError);
  EXPECT_TRUE(InstallationIdentityStore::readNamespaceIds().isEmpty());

  writeLegacy(0, "{bad json");
  EXPECT_THROW(InstallationIdentityStore::readLegacy(config.path(), unprotect), StateError);
  EXPECT_EQ(InstallationIdentityStore::readNamespaceIds(unprotect), QStringList({"from-two"}));
  writeLegacy(0, "\xff\xfe");
  EXPECT_EQ(InstallationIdentityStore::readNamespaceIds(unprotect), QStringList({"from-two"}));

  // resolve passes over the malformed first namespace and takes the second one's id.
  InstallationIdentityStore store = InstallationIdentityStore::forCurrentUser(unprotect);
  EXPECT_EQ(waitForTask(store.resolve(fixed(std::nullopt))), "from-two");
}

TEST_F(IdentityStoreTest, NoConfigFolder) {
  qputenv("XDG_CONFIG_HOME", "relative/path");
  qputenv("HOME", "");
  EXPECT_THROW(InstallationIdentityStore::forCurrentUser(), StateError);
  try {
    InstallationIdentityStore::forCurrentUser();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "无法定位设备标识存储目录");
  }
}

QProcess* startProbe(const QString& config, const QString& mode) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config);
  p->setProcessEnvironment(env);
  p->start(qEnvironmentVariable("INSTALLATION_ID_PROBE"), {mode});
  return p;
}

TEST_F(IdentityStoreTest, TwoProcessesAgreeOnAFreshProfile) {
  for (int round = 0; round < 3; ++round) {
    QTemporaryDir fresh;
    std::unique_ptr<QProcess> a(startProbe(fresh.path(), "resolve"));
    std::unique_ptr<QProcess> b(startProbe(fresh.path(), "resolve"));
    ASSERT_TRUE(a->waitForFinished(10000) && b->waitForFinished(10000));
    const QByteArray idA = a->readAllStandardOutput().trimmed();
    EXPECT_EQ(a->exitCode(), 0) << a->readAllStandardError().toStdString();
    EXPECT_EQ(idA.size(), 36);
    EXPECT_EQ(idA, b->readAllStandardOutput().trimmed());
  }
}

TEST_F(IdentityStoreTest, AKilledLockHolderDoesNotBlock) {
  std::unique_ptr<QProcess> holder(startProbe(config.path(), "hold"));
  ASSERT_TRUE(holder->waitForReadyRead(10000));
  ASSERT_EQ(holder->readAllStandardOutput().trimmed(), "locked");
  holder->kill();
  ASSERT_TRUE(holder->waitForFinished(10000));
  std::unique_ptr<QProcess> next(startProbe(config.path(), "resolve"));
  ASSERT_TRUE(next->waitForFinished(10000));
  EXPECT_EQ(next->exitCode(), 0);
  EXPECT_EQ(next->readAllStandardOutput().trimmed().size(), 36);
}

}  // namespace
}  // namespace app
