// The timing ledger on real files in a temporary models root.
#include "app/core/translation/timing/translation_observability_ledger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/translation/timing/translation_ledger_file.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The entries the file holds: a later line of a key replaces the earlier one in its place.
std::vector<Json> reread(const QString& directory) {
  std::vector<Json> entries;
  std::map<std::string, std::size_t> index;
  for (Json& line : TranslationLedgerFile(directory).read(0).lines) {
    const auto [found, inserted] = index.try_emplace(translationLedgerEntryKey(line), entries.size());
    if (inserted) entries.push_back(std::move(line));
    else entries[found->second] = std::move(line);
  }
  return entries;
}

class LedgerTest : public ::testing::Test {
 protected:
  QString directory() const { return root_.filePath(QStringLiteral("diagnostics")); }
  QString path() const { return QDir(directory()).filePath(QStringLiteral("translation-timing.jsonl")); }
  void record(TranslationObservabilityLedger& ledger, const Json& event) { waitForTask(ledger.record(event)); }

  QTemporaryDir root_;
};

TEST_F(LedgerTest, MergesEventsOfOneKeyAndCreatesTheFolder) {
  TranslationObservabilityLedger ledger(directory());
  record(ledger, {{"requestId", "r1"}, {"attemptId", "a"}, {"event", "e"}, {"totalElapsedMs", 5}, {"success", true}});
  record(ledger, {{"requestId", "r1"}, {"attemptId", "a"}, {"event", "e"}, {"totalElapsedMs", nullptr}, {"guardMs", 2}});
  record(ledger, {{"requestId", "r1"}, {"attemptId", ""}, {"success", false}});
  const std::vector<Json> expected{
      {{"requestId", "r1"}, {"attemptId", "a"}, {"event", "e"}, {"totalElapsedMs", nullptr}, {"success", true}, {"guardMs", 2}},
      {{"requestId", "r1"}, {"attemptId", ""}, {"success", false}}};
  EXPECT_EQ(ledger.entries(), expected);
  EXPECT_EQ(reread(directory()), std::vector<Json>(expected)) << readAll(path()).toStdString();
}

TEST_F(LedgerTest, AdmitsOnlyKnownKeysAndPlainValues) {
  TranslationObservabilityLedger ledger(directory());
  Json tokens = Json::array();
  for (int i = 0; i < 40; ++i) tokens.push_back("t" + std::to_string(i));
  record(ledger, {{"requestId", "r"},
                  {"missingCriticalTokens", tokens},
                  {"changedNumericTokens", {"1", 2}},
                  {"stopReason", {"eos"}},
                  {"finalGateResult", {{"ok", true}}},
                  {"residualRepairCount", 3},
                  {"promptTokensPerSecond", std::nan("")},
                  {"generatedTokensPerSecond", 12.5},
                  {"outputUtf8Bytes", 7}});
  ASSERT_EQ(ledger.entries().size(), 1u);
  const Json& entry = ledger.entries().front();
  EXPECT_EQ(entry["missingCriticalTokens"].size(), 32u);
  EXPECT_EQ(entry["missingCriticalTokens"].back(), "t31");
  for (const char* dropped : {"changedNumericTokens", "stopReason", "finalGateResult", "residualRepairCount",
                              "promptTokensPerSecond"})
    EXPECT_FALSE(entry.contains(dropped)) << dropped;
  EXPECT_EQ(entry["generatedTokensPerSecond"], 12.5);
  EXPECT_TRUE(readAll(path()).endsWith("\"outputUtf8Bytes\":7}\n"));
}

TEST_F(LedgerTest, IgnoresEventsWithoutAUsableRequestId) {
  TranslationObservabilityLedger ledger(directory());
  record(ledger, {{"requestId", "  "}, {"success", true}});
  record(ledger, {{"requestId", "\u3000\t\u00a0"}, {"success", true}});  // Unicode blanks
  record(ledger, {{"requestId", 5}, {"success", true}});
  record(ledger, {{"success", true}});
  waitForTask(ledger.recordTranslationEvent(QStringLiteral(" \t"), QStringLiteral("dock_clicked"), Json::object()));
  EXPECT_TRUE(ledger.entries().empty());
  EXPECT_FALSE(QFile::exists(path()));
  record(ledger, {{"requestId", "\u3000请求"}, {"success", true}});
  EXPECT_EQ(ledger.entries().size(), 1u) << "a text beyond ASCII is content";
}

TEST_F(LedgerTest, SkipsBadLinesAndAppendsWithoutRewritingEarlierOnes) {
  const QByteArray earlier =
      "{\"requestId\":\"old\",\"attemptId\":\"x\",\"event\":\"e\",\"success\":true}\n"
      "this is not json\n"
      "[1,2]\n"
      "{\"requestId\":\"\",\"success\":true}\n"
      "{\"requestId\":\"old2\",\"unknownKey\":1,\"guardMs\":4}\n";
  writeAll(path(), earlier);
  TranslationObservabilityLedger ledger(directory());
  record(ledger, {{"requestId", "old"}, {"attemptId", "x"}, {"event", "e"}, {"guardMs", 9}});
  const std::vector<Json> expected{
      {{"requestId", "old"}, {"attemptId", "x"}, {"event", "e"}, {"success", true}, {"guardMs", 9}},
      {{"requestId", "old2"}, {"guardMs", 4}}};
  EXPECT_EQ(ledger.entries(), expected);
  EXPECT_TRUE(readAll(path()).startsWith(earlier)) << "an update is appended, the earlier lines stay";
  const std::vector<Json> fileEntries = [&] {
    TranslationObservabilityLedger fresh(directory());
    record(fresh, {{"requestId", "new"}});
    return fresh.entries();
  }();
  ASSERT_EQ(fileEntries.size(), 3u);
  EXPECT_EQ(fileEntries[0], expected[0]);
}

TEST_F(LedgerTest, SetsAnUnreadableFileAsideUnderATimeStampedName) {
  QDir().mkpath(path());  // a folder where the file should be cannot be read as one
  common::ManualClock clock(1'765'843'200'000'000);  // 2025-12-16 00:00:00 UTC
  TranslationObservabilityLedger ledger(directory(), TranslationObservabilityLedger::kDefaultRotationBytes, clock);
  record(ledger, {{"requestId", "r"}});
  EXPECT_TRUE(QFileInfo(QDir(directory()).filePath(QStringLiteral("translation-timing.unreadable-20251216T000000000Z.jsonl")))
                  .isDir());
  EXPECT_EQ(readAll(path()), "{\"requestId\":\"r\"}\n");
}

TEST_F(LedgerTest, TheFirstLoadRemovesTemporaryFilesAKilledCompactionLeft) {
  writeAll(path(), "{\"requestId\":\"a\"}\n");
  const QString left = QDir(directory()).filePath(QStringLiteral(".translation-timing.jsonl.tmp-Ab3dE6gH"));
  const QString other = QDir(directory()).filePath(QStringLiteral("notes.tmp-keep"));
  writeAll(left, "{\"requestId\":\"half");
  writeAll(other, "x");
  TranslationObservabilityLedger ledger(directory());
  record(ledger, {{"requestId", "b"}});
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(QFileInfo::exists(other)) << "only the ledger's own temporaries";
  EXPECT_EQ(readAll(path()), "{\"requestId\":\"a\"}\n{\"requestId\":\"b\"}\n");
}

TEST_F(LedgerTest, RepairsATornLastLineWithAFullRewrite) {
  writeAll(path(), "{\"requestId\":\"a\",\"guardMs\":1}\n{\"requestId\":\"b\",\"gua");
  TranslationObservabilityLedger ledger(directory());
  record(ledger, {{"requestId", "c"}});
  EXPECT_EQ(readAll(path()), "{\"requestId\":\"a\",\"guardMs\":1}\n{\"requestId\":\"c\"}\n");
}

TEST_F(LedgerTest, CompactsUpdatesAndRotatesAFullFile) {
  TranslationObservabilityLedger ledger(directory(), 2'000);
  for (int i = 0; i < 100; ++i) record(ledger, {{"requestId", "same"}, {"totalElapsedMs", i}});
  EXPECT_LE(readAll(path()).size(), 2'000);
  ASSERT_EQ(reread(directory()).size(), 1u);
  EXPECT_EQ(reread(directory()).front()["totalElapsedMs"], 99);
  EXPECT_FALSE(QFile::exists(ledger.file().rotatedPath()));

  for (int i = 0; i < 100; ++i) record(ledger, {{"requestId", "r" + std::to_string(i)}, {"totalElapsedMs", i}});
  EXPECT_TRUE(QFile::exists(ledger.file().rotatedPath()));
  EXPECT_LE(readAll(path()).size(), 2'000);
  const std::vector<Json> current = reread(directory());
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back()["requestId"], "r99");
  EXPECT_EQ(current.size(), ledger.entries().size()) << "memory holds what the current file holds";
}

TEST_F(LedgerTest, ConcurrentRecordsShareWritesAndAllComplete) {
  TranslationObservabilityLedger ledger(directory());
  std::vector<QCoro::Task<void>> tasks;
  for (int i = 0; i < 50; ++i) tasks.push_back(ledger.record({{"requestId", "r" + std::to_string(i)}}));
  for (auto& task : tasks) waitForTask(std::move(task));
  const std::vector<Json> entries = reread(directory());
  ASSERT_EQ(entries.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(entries[i]["requestId"], "r" + std::to_string(i)) << "records keep their order";
}

TEST_F(LedgerTest, AFailedWriteFailsItsRecordAndTheNextWriteCarriesIt) {
  writeAll(root_.filePath(QStringLiteral("blocked")), "a file, not a folder");
  const QString blocked = root_.filePath(QStringLiteral("blocked/diagnostics"));
  TranslationObservabilityLedger ledger(blocked);
  EXPECT_THROW(record(ledger, {{"requestId", "r"}}), LedgerWriteError);
  EXPECT_THROW(record(ledger, {{"requestId", "s"}}), LedgerWriteError) << "each write is tried";
  EXPECT_EQ(ledger.entries().size(), 2u);
}

TEST_F(LedgerTest, EventWritersFillTheirDefaults) {
  TranslationObservabilityLedger ledger(directory());
  waitForTask(ledger.recordTranslationEvent(QStringLiteral("d1"), QStringLiteral("dock_clicked"), Json::object()));
  waitForTask(ledger.recordTranslationEvent(QStringLiteral("d1"), QStringLiteral("ocr_completed"),
                                            {{"attemptId", "d1:ocr"}, {"success", true}}));
  waitForTask(ledger.recordTranslationRendered(QStringLiteral("d1"), {{"ocrServiceMs", 12}, {"other", 1}}));
  ASSERT_EQ(ledger.entries().size(), 3u);
  EXPECT_EQ(ledger.entries()[0], (Json{{"requestId", "d1"}, {"attemptId", "d1:dock_clicked"}, {"event", "dock_clicked"}}));
  EXPECT_EQ(ledger.entries()[1]["attemptId"], "d1:ocr");
  const Json& rendered = ledger.entries()[2];
  EXPECT_EQ(rendered["attemptId"], "d1:rendered");
  EXPECT_EQ(rendered["ocrServiceMs"], 12);
  EXPECT_TRUE(rendered.contains("dockOcrClickToTranslationRenderedMs"));
  EXPECT_TRUE(rendered["dockOcrClickToTranslationRenderedMs"].is_null());
  EXPECT_EQ(rendered.size(), 13u);
}

}  // namespace
}  // namespace app
