#include "app/core/foundation/storage/prefs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/foundation/storage/app_errors.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::waitForTask;

class PrefsTest : public ::testing::Test {
 protected:
  QString file() const { return dir.filePath("preferences.json"); }
  QString errorOf(QCoro::Task<void> task) {
    try {
      waitForTask(std::move(task));
    } catch (const StateError& e) {
      return e.message();
    }
    return {};
  }

  QTemporaryDir dir;
};

TEST_F(PrefsTest, AbsentKeysReadAsNothing) {
  platform::PreferenceStore store(file());
  Prefs prefs([&] { return &store; });
  EXPECT_FALSE(waitForTask(prefs.getString("settings.none")).has_value());
  EXPECT_FALSE(waitForTask(prefs.getBool("settings.none")).has_value());
  EXPECT_FALSE(waitForTask(prefs.getDouble("settings.none")).has_value());
  EXPECT_TRUE(waitForTask(prefs.setDouble("settings.x", 0.5)));
  EXPECT_EQ(waitForTask(prefs.getDouble("settings.x")), 0.5);
  EXPECT_EQ(errorOf(prefs.removeChecked("models.pendingRootPath")), "");
  EXPECT_EQ(errorOf(prefs.setStringChecked("models.rootPath", "/m")), "");
  EXPECT_EQ(errorOf(prefs.removeChecked("models.rootPath")), "");
  EXPECT_FALSE(waitForTask(prefs.getString("models.rootPath")).has_value());
}

TEST_F(PrefsTest, FailedWritesAreReported) {
  // A folder where the file should be: it can be neither read nor replaced (a damaged file would
  // be set aside and the write would succeed).
  ASSERT_TRUE(QDir().mkpath(file()));
  platform::PreferenceStore store(file());
  Prefs prefs([&] { return &store; });
  EXPECT_EQ(errorOf(prefs.setStringChecked("models.rootPath", "/m")), "preferenceWriteFailed:models.rootPath");
  EXPECT_FALSE(waitForTask(prefs.setBool("settings.saveHistory", true)));
}

// An engine closing: its store goes while writes wait for their answers, which the store still
// gives, later. The checked forms cannot read back and fail; nothing touches the store once gone.
TEST_F(PrefsTest, WritesWhoseStoreWentBeforeTheAnswerNeverTouchIt) {
  auto store = std::make_unique<platform::PreferenceStore>(file());
  Prefs prefs([&] { return store.get(); });
  EXPECT_EQ(errorOf(prefs.setStringChecked("models.pendingRootPath", "/old")), "");
  QCoro::Task<void> written = prefs.setStringChecked("models.rootPath", "/m");
  QCoro::Task<void> removed = prefs.removeChecked("models.pendingRootPath");
  store.reset();
  EXPECT_EQ(errorOf(std::move(written)), "preferenceStoreUnavailable");
  EXPECT_EQ(errorOf(std::move(removed)), "preferenceStoreUnavailable");
  platform::PreferenceStore reopened(file());
  EXPECT_EQ(reopened.getString("models.rootPath"), "/m") << "the write itself reached the file";
  EXPECT_FALSE(reopened.containsKey("models.pendingRootPath"));

  // A failed plain write is logged with the store's last error, which is gone with it.
  QFile::remove(file());
  ASSERT_TRUE(QDir().mkpath(file()));
  store = std::make_unique<platform::PreferenceStore>(file());
  Prefs failing([&] { return store.get(); });
  QCoro::Task<bool> failed = failing.setBool("settings.saveHistory", true);
  store.reset();
  EXPECT_FALSE(waitForTask(std::move(failed)));
}

TEST_F(PrefsTest, MissingStoreFailsUntilItExists) {
  platform::PreferenceStore store(file());
  platform::PreferenceStore* available = nullptr;
  Prefs prefs([&] { return available; });
  EXPECT_THROW(waitForTask(prefs.getString("k")), StateError);
  available = &store;
  EXPECT_NO_THROW(waitForTask(prefs.getString("k")));
}

TEST_F(PrefsTest, TwoEnginesKeepEachOthersKeys) {
  platform::PreferenceStore storeA(file());
  platform::PreferenceStore storeB(file());
  Prefs a([&] { return &storeA; });
  Prefs b([&] { return &storeB; });
  EXPECT_EQ(errorOf(a.setStringChecked("models.rootPath", "/models")), "");
  EXPECT_TRUE(waitForTask(b.setString("history.rootPath", "/history")));
  // Each engine sees the other's value only after a reload.
  EXPECT_FALSE(waitForTask(b.getString("models.rootPath")).has_value());
  EXPECT_TRUE(waitForTask(a.reload()));
  EXPECT_TRUE(waitForTask(b.reload()));
  EXPECT_EQ(waitForTask(a.getString("history.rootPath")), "/history");
  EXPECT_EQ(waitForTask(b.getString("models.rootPath")), "/models");
  platform::PreferenceStore fresh(file());
  EXPECT_EQ(fresh.getString("models.rootPath"), "/models");
  EXPECT_EQ(fresh.getString("history.rootPath"), "/history");
}

}  // namespace
}  // namespace app
