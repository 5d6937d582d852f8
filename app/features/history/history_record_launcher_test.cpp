// The launcher over a real history service: records archived with real files, then reopened.
#include "app/features/history/history_record_launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { service = testing::startedHistory(dir.path()); }
  void TearDown() override { service->dispose(); }
  HistoryRecord archive(HistoryRecordKind kind, std::function<void(HistoryRecord&)> edit = {}) {
    HistoryArchiveInput input;
    input.draft.fields = testing::sampleRecord(QString(), 1000, kind);
    input.draft.fields.title = QStringLiteral("样本");
    input.draft.fields.width = 40;
    input.draft.fields.height = 30;
    if (edit) edit(input.draft.fields);
    input.originalBytes = testing::pngBytes(40, 30);
    input.operationKind = QStringLiteral("archive");
    return waitForTask(service->archive(input));
  }

  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
};

std::string oneMark() {
  Mark mark;
  mark.id = QStringLiteral("mark-1");
  mark.rect = QRectF(2, 2, 20, 10);
  mark.style = defaultMarkStyle(MarkType::rect);
  return Json::array({overlayMarkToJson(mark)}).dump();
}

TEST_F(LauncherTest, ACaptureOpensInTheEditorWithItsOriginalAndMarks) {
  const HistoryRecord record = archive(HistoryRecordKind::capture, [](HistoryRecord& r) {
    r.annotationsJson = QString::fromStdString(oneMark());
    r.moduleStateJson = QStringLiteral(R"({"zoom":2,"input":{"path":"/gone.png"}})");
  });
  HistoryRecordLauncher launcher(*service);
  const ToolTransfer transfer = waitForTask(launcher.buildTransfer(record.id));
  EXPECT_EQ(transfer.target, DesktopWindowKind::annotationEditor);
  EXPECT_EQ(transfer.transferId, "history-" + record.id + "-1");
  EXPECT_EQ(transfer.sourceLabel, QStringLiteral("历史记录 · 样本"));
  ASSERT_TRUE(transfer.input);
  EXPECT_TRUE(QFile::exists(transfer.input->path));
  EXPECT_TRUE(transfer.input->path.startsWith(dir.path()));
  EXPECT_EQ(transfer.input->width, 40);
  const Json& payload = transfer.modulePayload;
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"record", "moduleState", "annotationsJson"}));
  EXPECT_EQ(payload["annotationsJson"], oneMark());
  EXPECT_EQ(payload["moduleState"]["zoom"], 2);
  EXPECT_EQ(payload["moduleState"]["input"]["path"], transfer.input->path.toStdString());
  EXPECT_EQ(payload["moduleState"]["originalInput"], payload["moduleState"]["input"]);
  EXPECT_EQ(payload["moduleState"]["history"]["recordId"], record.id.toStdString());
  EXPECT_EQ(waitForTask(launcher.buildTransfer(record.id)).transferId, transfer.transferId);
}

TEST_F(LauncherTest, AMissingOriginalIsNamedAndTheStaleInputDropped) {
  const HistoryRecord record = archive(HistoryRecordKind::ocr, [](HistoryRecord& r) {
    r.ocrText = QStringLiteral("recognised");
    r.correctedOcrText = QString();
    r.moduleStateJson = QStringLiteral(R"({"input":{"path":"/gone.png"},"originalInput":{}})");
  });
  const HistoryRecord stored = waitForTask(service->requireRecord(record.id));
  for (const auto& asset : stored.assets) {
    if (asset.role == HistoryAssetRole::original) QFile::remove(*service->assetStore()->resolveOwned(asset));
  }
  const ToolTransfer transfer = waitForTask(HistoryRecordLauncher(*service).buildTransfer(record.id));
  EXPECT_EQ(transfer.target, DesktopWindowKind::ocr);
  EXPECT_EQ(transfer.text, QString());  // the corrected text, though empty
  EXPECT_FALSE(transfer.input);
  const Json& state = transfer.modulePayload["moduleState"];
  EXPECT_FALSE(state.contains("input"));
  EXPECT_FALSE(state.contains("originalInput"));
  EXPECT_EQ(transfer.modulePayload["historyAssetError"]["code"], "HistoryAssetUnavailable");
  EXPECT_EQ(transfer.modulePayload["historyAssetError"]["message"], "历史记录的受控original文件不可用");
}

TEST_F(LauncherTest, ColoursGoToThePaletteUnchangedAndUnknownIdsFail) {
  HistoryRecord colour = testing::sampleRecord(QStringLiteral("c1"), 5, HistoryRecordKind::color);
  colour.colorsJson = QStringLiteral(R"([{"argb":4281545523}])");
  const ToolTransfer transfer = HistoryRecordLauncher::transferFor(colour, {});
  EXPECT_EQ(transfer.target, DesktopWindowKind::colorPalette);
  EXPECT_EQ(transfer.modulePayload["colorsJson"], R"([{"argb":4281545523}])");
  EXPECT_FALSE(transfer.modulePayload.contains("historyAssetError"));  // it lists no source image
  const HistoryToolContext link{QStringLiteral("c1"), 1, true};
  EXPECT_EQ(transfer.modulePayload["moduleState"], (Json{{"history", toJson(link)}}));
  try {
    waitForTask(HistoryRecordLauncher(*service).buildTransfer(QStringLiteral("nope")));
    ADD_FAILURE() << "an unknown record must fail";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "History record not found: nope");
  }
}

}  // namespace
}  // namespace app
