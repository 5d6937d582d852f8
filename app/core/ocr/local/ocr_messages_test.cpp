// The main window's OCR model choice.
#include "app/core/ocr/local/ocr_messages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/foundation/storage/prefs.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

TEST(OcrMessagesTest, SelectionStoresTheChoiceAndBroadcastsOnlyItsIds) {
  QTemporaryDir folder;
  platform::PreferenceStore store(folder.filePath("preferences.json"));
  Prefs prefs([&] { return &store; });
  std::vector<OcrStatusChange> broadcasts;
  const OcrStatusBroadcast broadcast = [&broadcasts](OcrStatusChange change) -> QCoro::Task<void> {
    broadcasts.push_back(change);
    co_return;
  };
  try {
    waitForTask(selectOcrModel(prefs, broadcast, "fast-zh"));
    ADD_FAILURE() << "older ids are not migrated here";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "未知 OCR 模型");
  }
  waitForTask(selectOcrModel(prefs, broadcast, "high-accuracy"));
  EXPECT_EQ(store.getString("settings.ocrModel"), "high-accuracy");
  ASSERT_EQ(broadcasts.size(), 1u);
  const OcrStatusChange& change = broadcasts[0];
  EXPECT_EQ(change.selectionId, "high-accuracy");
  EXPECT_EQ(change.pipelineId, "ocr/ppocrv6-medium");
  for (const Json* value : {&change.status, &change.downloadState, &change.installed, &change.progress,
                            &change.remainingSeconds, &change.errorCode, &change.errorMessage, &change.models}) {
    EXPECT_TRUE(value->is_null());
  }
}

}  // namespace
}  // namespace app
