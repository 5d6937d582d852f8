#include "platform/plugins/preferences/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

using Json = PreferenceStore::Json;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "preference_store_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

template <class T>
T awaitResult(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(dir_.isValid());
  }
  QString path() const { return dir_.filePath(PreferenceStore::fileName()); }

  QTemporaryDir dir_;
};

TEST_F(PreferenceStoreTest, EnginesKeepSeparateCopiesUntilReload) {
  PreferenceStore first(path());
  PreferenceStore second(path());
  ASSERT_TRUE(awaitResult(first.setString("settings.language", "zh")));

  EXPECT_EQ(first.getString("settings.language"), QString("zh"));
  EXPECT_EQ(second.getString("settings.language"), std::nullopt);
  EXPECT_FALSE(second.containsKey("settings.language"));

  ASSERT_TRUE(second.reload());
  EXPECT_EQ(second.getString("settings.language"), QString("zh"));
}

TEST_F(PreferenceStoreTest, WritesOfOneEngineNeverDropKeysOfTheOther) {
  PreferenceStore first(path());
  PreferenceStore second(path());
  // Neither copy knows the other's keys; interleave writes without waiting in between.
  std::vector<QFuture<bool>> writes;
  for (int i = 0; i < 40; ++i) {
    writes.push_back(first.setInt(QString("first.%1").arg(i), i));
    writes.push_back(second.setInt(QString("second.%1").arg(i), i));
  }
  writes.push_back(second.remove("first.3"));  // unknown to second's copy, still removed in the file
  for (auto& w : writes) ASSERT_TRUE(awaitResult(w));

  PreferenceStore fresh(path());
  EXPECT_EQ(fresh.keys().size(), 79);
  EXPECT_EQ(fresh.getInt("first.39"), 39);
  EXPECT_EQ(fresh.getInt("second.0"), 0);
  EXPECT_FALSE(fresh.containsKey("first.3"));
  // Each engine's copy still holds only what it wrote or read.
  EXPECT_FALSE(first.containsKey("second.0"));
  EXPECT_TRUE(first.containsKey("first.3"));
}

TEST_F(PreferenceStoreTest, ReloadKeepsWritesStillInFlight) {
  PreferenceStore first(path());
  PreferenceStore second(path());
  ASSERT_TRUE(awaitResult(second.setBool("other", true)));

  QFuture<bool> pending = first.setString("mine", "value");
  ASSERT_TRUE(first.reload());
  EXPECT_EQ(first.getString("mine"), QString("value"));
  EXPECT_EQ(first.getBool("other"), true);
  ASSERT_TRUE(awaitResult(pending));
  ASSERT_TRUE(first.reload());
  EXPECT_EQ(first.getString("mine"), QString("value"));
}

// The same read off the calling thread: the other engine's write shows once it completes, this
// engine's own write in flight stays, and a damaged file keeps the copy.
TEST_F(PreferenceStoreTest, ReloadInBackgroundSeesOtherWritesAndKeepsOwnInFlight) {
  PreferenceStore first(path());
  PreferenceStore second(path());
  ASSERT_TRUE(awaitResult(second.setString("settings.saveDir", "shots")));
  QFuture<bool> pending = first.setString("mine", "value");
  QFuture<bool> reloaded = first.reloadInBackground();
  EXPECT_EQ(first.getString("settings.saveDir"), std::nullopt) << "the copy changes when the read is back";
  ASSERT_TRUE(awaitResult(reloaded));
  EXPECT_EQ(first.getString("settings.saveDir"), QString("shots"));
  EXPECT_EQ(first.getString("mine"), QString("value"));
  ASSERT_TRUE(awaitResult(pending));
  writeBytes(path(), "{ not json");
  EXPECT_FALSE(awaitResult(first.reloadInBackground()));
  EXPECT_EQ(first.getString("settings.saveDir"), QString("shots"));
}

// A store that goes while its writes are still on their way (an engine closing) still answers each
// write's caller, with whether it reached the file: nobody is left waiting on a write for ever.
TEST_F(PreferenceStoreTest, WritesInFlightWhenTheStoreGoesStillAnswerTheirCallers) {
  std::vector<QFuture<bool>> writes;
  {
    PreferenceStore store(path());
    for (int i = 0; i < 20; ++i) writes.push_back(store.setInt(QString("key.%1").arg(i), i));
  }  // no event loop has run since the writes began
  for (const QFuture<bool>& w : writes) {
    ASSERT_TRUE(w.isFinished());
    EXPECT_FALSE(w.isCanceled());
    ASSERT_EQ(w.resultCount(), 1);
    EXPECT_TRUE(w.result());
  }
  PreferenceStore reopened(path());
  EXPECT_EQ(reopened.getInt("key.19"), 19);
}

TEST_F(PreferenceStoreTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
  const QStringList list{"a", "二", ""};
  {
    PreferenceStore store(path());
    std::vector<QFuture<bool>> writes{
        store.setInt("int", 3),
        store.setDouble("double", 3.0),
        store.setDouble("fraction", 0.1),
        store.setInt("big", std::numeric_limits<qint64>::min()),
        store.setBool("flag", false),
        store.setString("text", "😀 \"quoted\"\n"),
        store.setString("empty", ""),
        store.setStringList("list", list),
        store.setStringList("emptyList", {}),
    };
    for (auto& w : writes) ASSERT_TRUE(awaitResult(w));
  }
  PreferenceStore store(path());
  EXPECT_EQ(store.getInt("int"), 3);
  EXPECT_EQ(store.getDouble("int"), std::nullopt);
  EXPECT_EQ(store.getDouble("double"), 3.0);
  EXPECT_EQ(store.getInt("double"), std::nullopt);
  EXPECT_EQ(store.getDouble("fraction"), 0.1);
  EXPECT_EQ(store.getInt("big"), std::numeric_limits<qint64>::min());
  EXPECT_EQ(store.getBool("flag"), false);
  EXPECT_EQ(store.getString("flag"), std::nullopt);
  EXPECT_EQ(store.getString("text"), QString("😀 \"quoted\"\n"));
  EXPECT_EQ(store.getString("empty"), QString(""));
  EXPECT_EQ(store.getStringList("list"), list);
  EXPECT_EQ(store.getStringList("emptyList"), QStringList());
  EXPECT_EQ(store.getString("never.written"), std::nullopt);
  EXPECT_EQ(store.getBool("never.written"), std::nullopt);
  EXPECT_EQ(store.getDouble("never.written"), std::nullopt);
}

TEST_F(PreferenceStoreTest, RefusesNonFiniteDoublesAndEmptyKeys) {
  PreferenceStore store(path());
  EXPECT_FALSE(awaitResult(store.setDouble("x", std::nan(""))));
  EXPECT_FALSE(awaitResult(store.setDouble("x", std::numeric_limits<double>::infinity())));
  EXPECT_FALSE(store.containsKey("x"));
  EXPECT_FALSE(awaitResult(store.setString("", "v")));
  EXPECT_FALSE(store.lastError().isEmpty());
}

TEST_F(PreferenceStoreTest, KeepsEntriesWithoutItsPrefix) {
  writeBytes(path(), R"({"foreign":1,"tolvane.kept":"yes"})");
  PreferenceStore store(path());
  EXPECT_EQ(store.keys(), QStringList{"kept"});
  ASSERT_TRUE(awaitResult(store.setString("added", "v")));
  EXPECT_EQ(readBytes(path()), QByteArray(R"({"foreign":1,"tolvane.kept":"yes","tolvane.added":"v"})"));
}

QStringList setAsideFiles(const QString& folder) {
  return QDir(folder).entryList({PreferenceStore::fileName() + ".damaged-*"}, QDir::Files);
}

QByteArray nestedArrays(int depth) { return "{\"tolvane.deep\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}"; }

TEST_F(PreferenceStoreTest, DamagedFileIsSetAsideAndChangesGoToAFreshFile) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"unterminated", "{\"tolvane.a\": \"unterminated", "not valid JSON"},
      {"array", "[1,2,3]", "not a JSON object"},
      {"binary", "\xff\xfe", "not valid JSON"},
      // About 65,000 levels crashed the load by recursion; brackets inside strings do not count.
      {"deep", nestedArrays(65000), "deeper than 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = dir.filePath(PreferenceStore::fileName());
    writeBytes(file, c.bytes);

    PreferenceStore store(file);
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_TRUE(store.setAsideFile().has_value()) << store.lastError().toStdString();
    EXPECT_TRUE(store.setAsideFile()->reason.contains(c.reason)) << store.setAsideFile()->reason.toStdString();
    EXPECT_EQ(readBytes(store.setAsideFile()->movedTo), c.bytes);
    EXPECT_EQ(setAsideFiles(dir.path()).size(), 1);
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(awaitResult(store.setString("a", "b")));
    EXPECT_EQ(readBytes(file), QByteArray(R"({"tolvane.a":"b"})"));
    // A second engine starting now finds a sound file and nothing to report.
    PreferenceStore next(file);
    EXPECT_FALSE(next.setAsideFile().has_value());
    EXPECT_EQ(next.getString("a"), QString("b"));
  }
}

TEST_F(PreferenceStoreTest, DepthLimitCountsOnlyStructure) {
  writeBytes(path(), nestedArrays(PreferenceFile::kMaxNestingDepth - 1));
  EXPECT_TRUE(PreferenceFile(path()).read().ok);
  writeBytes(path(), nestedArrays(PreferenceFile::kMaxNestingDepth));
  EXPECT_TRUE(PreferenceFile(path()).read().damaged);
  writeBytes(path(), "{\"tolvane.text\":\"" + QByteArray(5000, '[') + "\\\"{\"}");
  EXPECT_TRUE(PreferenceFile(path()).read().ok);
}

TEST_F(PreferenceStoreTest, FileDamagedAfterLoadIsSetAsideByTheNextWrite) {
  PreferenceStore store(path());
  ASSERT_TRUE(awaitResult(store.setString("a", "1")));
  writeBytes(path(), "{garbage");
  QString movedTo;
  QObject::connect(&store, &PreferenceStore::fileSetAside, [&](const QString& to, const QString&) { movedTo = to; });

  ASSERT_TRUE(awaitResult(store.setString("b", "2")));
  EXPECT_FALSE(movedTo.isEmpty());
  EXPECT_EQ(readBytes(movedTo), QByteArray("{garbage"));
  EXPECT_EQ(readBytes(path()), QByteArray(R"({"tolvane.b":"2"})"));
}

TEST_F(PreferenceStoreTest, UnreadableFileIsNotSetAside) {
  ASSERT_TRUE(QDir().mkpath(path()));  // exists but cannot be read as a file
  PreferenceStore store(path());
  EXPECT_FALSE(store.setAsideFile().has_value());
  EXPECT_TRUE(store.lastError().contains("cannot read")) << store.lastError().toStdString();
  EXPECT_TRUE(setAsideFiles(dir_.path()).isEmpty());
  EXPECT_FALSE(awaitResult(store.setString("a", "b")));
  EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(PreferenceStoreTest, MissingFolderIsCreatedOnFirstWrite) {
  const QString nested = dir_.filePath("a/b/") + PreferenceStore::fileName();
  PreferenceStore store(nested);
  EXPECT_TRUE(store.lastError().isEmpty());
  ASSERT_TRUE(awaitResult(store.setBool("flag", true)));
  EXPECT_TRUE(QFile::exists(nested));
  // Owner only, whatever the umask.
  EXPECT_EQ((QFileInfo(nested).permissions() & 0x0077).toInt(), 0);
  EXPECT_EQ((QFileInfo(dir_.filePath("a/b")).permissions() & 0x0077).toInt(), 0);
}

TEST_F(PreferenceStoreTest, DeeplyNestedJsonTextIsSetAsideAndTheRestKept) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string shallow = "{\"a\":[[1]],\"t\":\"" + std::string(5000, '[') + "\"}";
  Json file = {{"tolvane.shortcuts", deep}, {"tolvane.style", shallow}, {"tolvane.n", 3}, {"other", deep}};
  writeBytes(path(), QByteArray::fromStdString(file.dump()));

  PreferenceStore store(path());
  ASSERT_TRUE(store.setAsideValues()) << store.lastError().toStdString();
  EXPECT_EQ(store.setAsideValues()->reason, "tolvane.shortcuts nested deeper than 256 levels");
  EXPECT_FALSE(store.getString("shortcuts"));  // the setting starts on its default
  EXPECT_EQ(store.getString("style"), QString::fromStdString(shallow));
  EXPECT_EQ(store.getInt("n"), 3);
  const Json moved = Json::parse(readBytes(store.setAsideValues()->movedTo).toStdString());
  EXPECT_EQ(moved, Json({{"tolvane.shortcuts", deep}}));  // nothing lost
  EXPECT_EQ((QFileInfo(store.setAsideValues()->movedTo).permissions() & 0x0077).toInt(), 0);
  const Json kept = Json::parse(readBytes(path()).toStdString());
  EXPECT_FALSE(kept.contains("tolvane.shortcuts"));
  EXPECT_EQ(kept["other"], deep);  // entries of others are not ours to judge

  PreferenceStore next(path());  // the next start finds nothing more to set aside
  EXPECT_FALSE(next.setAsideValues());
}

TEST_F(PreferenceStoreTest, ARewriteMakesAReadableFilePrivate) {
  writeBytes(path(), R"({"tolvane.a":"1","other":true})");
  ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  PreferenceStore store(path());
  ASSERT_TRUE(awaitResult(store.setString("b", "2")));
  EXPECT_EQ((QFileInfo(path()).permissions() & 0x0077).toInt(), 0);
  EXPECT_EQ(readBytes(path()), QByteArray(R"({"tolvane.a":"1","other":true,"tolvane.b":"2"})"));
}

}  // namespace
}  // namespace platform
