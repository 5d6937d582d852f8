// The local models page over a real controller: downloads from a loopback server of the test into a
// real models root, cancel, removal with its confirmation (refused while leased), the download
// source and the models-root change with its notices.
#include "app/features/settings/models/engine_model_settings_page.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/settings/models/model_settings_controller.h"
#include "app/core/settings/models/testing/model_download_test_stack.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/features/settings/models/download_progress_row.h"
#include "app/features/settings/models/model_list_row.h"
#include "app/features/settings/models/translation_profile_badge.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/text_block.h"
#include "common/crypto.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::waitForTask;
using testing::click;
using testing::PageWindow;
using Fault = tolvane::test::RangeFileServer::Fault;

const QString kOcr = QStringLiteral("ocr/ppocrv6-small");
const QString kTranslation = QStringLiteral("translation/hy-mt2-1.8b-q4");

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

AppModalRoute* topRoute(QWidget* over) {
  const QList<AppModalRoute*> routes = AppModalRoute::openRoutes(over);
  return routes.isEmpty() ? nullptr : routes.last();
}

QStringList labels(const ModelListRow* row) {
  QStringList out;
  for (const SettingsActionButton* button : row->buttons())
    out << button->params().label + (button->isEnabledButton() ? "" : " (off)");
  return out;
}

TEST(ModelRowButtonsTest, EachStatusOffersItsButtons) {
  const ModelRowActions all{[] {}, [] {}, [] {}, [] {}};
  const ModelRowActions none;
  struct Case {
    ModelItem item;
    const ModelRowActions* actions;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {{.status = ModelStatus::notInstalled}, &none, {"下载"}},
      {{.status = ModelStatus::downloading}, &all, {"取消"}},
      {{.status = ModelStatus::downloading}, &none, {"取消 (off)"}},
      {{.status = ModelStatus::finalizing, .progress = 0.995}, &all, {"校验中 (off)"}},
      {{.status = ModelStatus::uninstalling}, &all, {"卸载中 (off)"}},
      {{.status = ModelStatus::failed, .installed = true}, &all, {"重试卸载"}},
      {{.status = ModelStatus::failed, .installed = false}, &all, {"重试"}},
      {{.status = ModelStatus::installed}, &all, {"卸载"}},
      {{.status = ModelStatus::installed}, &none, {"卸载 (off)"}},
      {{.status = ModelStatus::builtin}, &all, {}},
      // Files without recorded digests: nothing to press that could only be refused.
      {{.status = ModelStatus::notInstalled, .installable = false}, &all, {"不可安装 (off)"}},
      {{.status = ModelStatus::failed, .installed = false, .installable = false}, &all, {"不可安装 (off)"}},
      {{.status = ModelStatus::installed, .installable = false}, &all, {"卸载"}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const SettingsActionButtonParams& params : modelRowButtons(c.item, *c.actions)) {
      const bool enabled = params.enabled.value_or(static_cast<bool>(params.onPressed));
      got << params.label + (enabled ? "" : " (off)");
      EXPECT_EQ(params.height, 36);
    }
    EXPECT_EQ(got, c.expected) << modelStatusName(c.item.status).toStdString();
  }
}

TEST(DownloadProgressRowTest, TextAndBarFollowTheStatus) {
  testing::testApp();
  const ModelItem downloading{.status = ModelStatus::downloading, .progress = 0.37, .remainingSeconds = 75};
  EXPECT_EQ(downloadProgressText(downloading), "已完成 37% · 剩余 63% · 约 1 分 15 秒");
  EXPECT_EQ(DownloadProgressRow(downloading).barValue(), 0.37);
  EXPECT_EQ(downloadProgressText({.status = ModelStatus::finalizing, .progress = 0.995}), "正在校验文件 · 请稍候");
  EXPECT_EQ(downloadProgressText({.status = ModelStatus::uninstalling}), "正在卸载模型文件 · 请稍候");
  EXPECT_FALSE(DownloadProgressRow({.status = ModelStatus::uninstalling}).barValue()) << "loading dots instead";
  const ModelItem failed{.status = ModelStatus::failed, .progress = 0.6};
  EXPECT_EQ(downloadProgressText(failed), "模型下载失败，请重试。");
  EXPECT_EQ(DownloadProgressRow(failed).barValue(), 0.0);
  EXPECT_EQ(downloadProgressText({.status = ModelStatus::failed, .errorMessage = QStringLiteral("磁盘已满")}), "磁盘已满");
}

class EngineModelSettingsPageTest : public ::testing::Test, public ModelDownloadTestStack {
 protected:
  void SetUp() override {
    testing::testApp();
    ASSERT_TRUE(QDir().mkpath(root));
    startDownloads();
  }
  void open(std::vector<LocalModelManifest> manifests, QSize size = {560, 900}) {
    controller = std::make_unique<ModelSettingsController>(ModelSettingsController::Dependencies{
        .registry = registry,
        .downloads = *downloads,
        .prefs = prefs,
        .applicationSupportDirectory = dir.filePath("support"),
        .manifests = std::move(manifests)});
    page = new EngineModelSettingsPage(*controller, [this]() -> QCoro::Task<std::optional<QString>> { co_return picked; });
    window = std::make_unique<PageWindow>(page, size);
    waitForTask(controller->initialRefresh());
    PageWindow::settle();
  }
  LocalModelManifest ocrManifest() const {
    return {QString::fromLatin1(kOcr.toLatin1()), "v-test", {{server.url("/model.onnx"), common::sha256Hex(model), model.size(), "det.onnx", {}}}, "MIT", {"ocr"}};
  }
  LocalModelManifest translationManifest() const {
    return {kTranslation, "v1", {{server.url("/missing.gguf"), QString(64, 'b'), 8, "model.gguf", {}}}, "MIT", {"translation"}};
  }
  ModelListRow* row(const QString& id) { return page->row(id); }
  void press(const QString& id, const QString& label) {
    ModelListRow* target = row(id);
    ASSERT_NE(target, nullptr);
    for (SettingsActionButton* button : target->buttons())
      if (button->params().label == label) return click(button);
    ADD_FAILURE() << "no button " << label.toStdString() << " on " << id.toStdString();
  }
  void answer(bool confirm) {
    ASSERT_TRUE(waitUntil([&] { return topRoute(window->window.get()) != nullptr; }));
    topRoute(window->window.get())->close(QVariant(confirm));
    PageWindow::settle();
  }
  std::optional<QString> stored(const char* key) {
    waitForTask(prefs.reload());
    return waitForTask(prefs.getString(key));
  }

  std::unique_ptr<ModelSettingsController> controller;
  EngineModelSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
  std::optional<QString> picked;
};

TEST_F(EngineModelSettingsPageTest, DownloadCancelAndRemovalFollowTheRow) {
  open({ocrManifest(), translationManifest()});
  EXPECT_EQ(labels(row(kOcr)), QStringList{"下载"});
  EXPECT_EQ(row(kOcr)->progressRow(), nullptr);
  EXPECT_EQ(page->emptyGroupCount(), 1) << "the search group has only its engine";

  // Cancel while the server stalls: back to not installed without an error.
  server.pushFault("/model.onnx", {Fault::stallAfter, 500'000});
  press(kOcr, "下载");
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"取消"}; }));
  ASSERT_NE(row(kOcr)->progressRow(), nullptr);
  EXPECT_TRUE(row(kOcr)->progressRow()->text().startsWith("已完成 ")) << row(kOcr)->progressRow()->text().toStdString();
  press(kOcr, "取消");
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"下载"}; }));
  EXPECT_EQ(controller->state().ocrModels[0].status, ModelStatus::notInstalled);
  EXPECT_FALSE(controller->state().ocrModels[0].errorMessage);

  // The download ends installed, passing "finalizing" on the way.
  bool sawFinalizing = false;
  QObject guard;
  QObject::connect(controller.get(), &ModelSettingsController::stateChanged, &guard, [&](const ModelSettingsState& state) {
    sawFinalizing |= state.ocrModels[0].status == ModelStatus::finalizing;
  });
  press(kOcr, "下载");
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"卸载"}; }));
  EXPECT_TRUE(sawFinalizing);
  EXPECT_TRUE(QFile::exists(registry.modelDir(kOcr) + "/v-test/det.onnx"));

  // Cancelling the confirmation keeps the model; a lease makes the removal fail in the row.
  press(kOcr, "卸载");
  answer(false);
  EXPECT_EQ(labels(row(kOcr)), QStringList{"卸载"});
  ModelLease lease = downloads->acquireLease(registry.modelDir(kOcr) + "/v-test", kOcr);
  press(kOcr, "卸载");
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"重试卸载"}; }));
  EXPECT_EQ(row(kOcr)->progressRow()->text(), "模型正在使用中，暂时无法卸载。");
  lease.release();
  press(kOcr, "重试卸载");
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"下载"}; }));
  EXPECT_FALSE(QFileInfo::exists(registry.modelDir(kOcr)));
}

TEST_F(EngineModelSettingsPageTest, TranslationRowsCarryTheirProfileAndNoRemovalUntilInstalled) {
  open({ocrManifest(), translationManifest()});
  ModelListRow* translation = row(kTranslation);
  ASSERT_NE(translation, nullptr);
  ASSERT_NE(translation->badge(), nullptr);
  EXPECT_EQ(translation->badge()->text(), "常规");
  EXPECT_EQ(translation->badge()->toolTip(), "查看支持语言");
  EXPECT_EQ(translation->badge()->accessibleName(), "查看常规模型支持语言");
  // Its file is not on the server: the download fails and offers a retry, not a removal.
  press(kTranslation, "下载");
  ASSERT_TRUE(waitUntil([&] { return row(kTranslation) && labels(row(kTranslation)) == QStringList{"重试"}; }));
  EXPECT_FALSE(row(kTranslation)->progressRow()->text().isEmpty());
}

TEST_F(EngineModelSettingsPageTest, ThePageStaysWhereItWasScrolledWhileItsRowsChange) {
  open({ocrManifest(), translationManifest()}, {560, 320});
  QScrollBar* scroll = page->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 100) << "the page must scroll in this window";
  scroll->setValue(scroll->maximum());
  const int end = scroll->value();
  // Progress of a download far down the page rebuilds its rows many times.
  server.pushFault("/model.onnx", {Fault::stallAfter, 500'000});
  press(kOcr, "下载");
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"取消"}; }));
  // As after a click: the pressed button holds the focus.
  QApplication::setActiveWindow(window->window.get());
  row(kOcr)->buttons().front()->setFocus();
  ASSERT_TRUE(row(kOcr)->buttons().front()->hasFocus());
  page->sourceTabs()->params().onChanged("domestic");
  PageWindow::settle();
  EXPECT_GE(scroll->value(), end) << "the page jumped back to its top";
  press(kOcr, "取消");
  ASSERT_TRUE(waitUntil([&] { return row(kOcr) && labels(row(kOcr)) == QStringList{"下载"}; }));
}

TEST_F(EngineModelSettingsPageTest, TheSourceTabsStoreTheChoice) {
  open({ocrManifest()});
  EXPECT_EQ(page->sourceTabs()->params().selected, "auto");
  page->sourceTabs()->params().onChanged("domestic");
  PageWindow::settle();
  EXPECT_EQ(page->sourceTabs()->params().selected, "domestic");
  waitForTask(prefs.setString("test.drain", QString()));
  EXPECT_EQ(stored("settings.modelDownloadSource"), "cn");
}

TEST_F(EngineModelSettingsPageTest, ChangingTheRootShowsItsNoticesAndThePendingFolder) {
  open({ocrManifest()});
  auto rootButtons = [&] {
    QStringList out;
    for (const SettingsActionButton* button : page->rootButtons()) out << button->params().label;
    return out;
  };
  EXPECT_EQ(rootButtons(), QStringList{"更改"});
  QTemporaryDir full;
  QFile file(full.filePath("keep.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QDir().mkpath(root + "/inner"));
  QTemporaryDir empty;
  struct Case {
    QString folder;
    const char* notice;
    AppFeedbackTone tone;
  };
  for (const Case& c : {Case{full.path(), "目标文件夹必须为空", AppFeedbackTone::error},
                        Case{root + "/inner", "不能选择当前模型根目录的父目录或子目录", AppFeedbackTone::error},
                        Case{empty.path(), "模型与引擎保存位置已保存，重启应用后迁移并生效", AppFeedbackTone::success}}) {
    picked = c.folder;
    waitForTask(page->changeModelsRoot());
    EXPECT_EQ(window->notice(), QString::fromUtf8(c.notice)) << c.folder.toStdString();
    EXPECT_EQ(window->tone(), c.tone);
  }
  PageWindow::settle();
  EXPECT_EQ(stored("models.pendingRootPath"), empty.path());
  EXPECT_EQ(page->rootSubtitle(),
            "当前：" + QDir(root).absolutePath() + "\n待切换：" + empty.path() + "\n重启后自动迁移现有模型，无需重新下载。");
  EXPECT_EQ(rootButtons(), (QStringList{"取消", "更改"}));
  click(page->rootButtons().first());
  ASSERT_TRUE(waitUntil([&] { return rootButtons() == QStringList{"更改"}; }));
  EXPECT_FALSE(stored("models.pendingRootPath"));
}

TEST_F(EngineModelSettingsPageTest, AnUnreadableInstallCacheIsShownAndKept) {
  ASSERT_TRUE(waitForTask(prefs.setString("models.installStateCache.v1", "[broken")));
  open({ocrManifest()});
  EXPECT_TRUE(page->statusText().contains("模型安装状态缓存无法读取")) << page->statusText().toStdString();
  EXPECT_EQ(stored("models.installStateCache.v1.unreadable"), "[broken");
}

}  // namespace
}  // namespace app
