// The local model settings: rows of every group, the install-state cache, downloads from a loopback
// server of the test, removal while a model is leased, and the models-root change, all on real
// preference files and model folders.
#include "app/core/settings/models/model_settings_controller.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/settings/models/models_root_texts.h"
#include "app/core/settings/models/testing/model_download_test_stack.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/crypto.h"
#include "common/json.h"
#include "common/wait_for_task.h"
#include "platform/onnx_runtime/ort_api.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::Json;
using common::waitForTask;
using Fault = tolvane::test::RangeFileServer::Fault;

const QString kOcr = QStringLiteral("ocr/ppocrv6-small");
const QString kSearch = QStringLiteral("semantic/test-embedder");

template <class T>
std::string failureOf(QCoro::Task<T> task) {
  try {
    waitForTask(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string noticeOf(QCoro::Task<bool> task) {
  try {
    waitForTask(std::move(task));
  } catch (...) {
    return modelsRootChangeFailureNotice(std::current_exception()).toStdString();
  }
  return kModelsRootChangedNotice.toStdString();
}

class ModelSettingsControllerTest : public ::testing::Test, public ModelDownloadTestStack {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(root));
    startDownloads();
  }
  // Ids made at run time, as the built-in manifests make theirs: a copy destroyed twice shows.
  LocalModelManifest ocrManifest(const QString& digest) const {
    return {QString::fromLatin1(kOcr.toLatin1()), "v-test", {{server.url("/model.onnx"), digest, model.size(), "det.onnx", {}}}, "MIT", {"ocr"}};
  }
  LocalModelManifest searchManifest() const {
    return {kSearch, "v2", {{server.url("/none.onnx"), QString(64, 'a'), 4, "model.onnx", {}}}, "MIT", {"semantic-search"}};
  }
  ModelSettingsController& controller(std::vector<LocalModelManifest> manifests = {}) {
    if (!controller_) {
      if (manifests.empty()) manifests = {ocrManifest(common::sha256Hex(model)), searchManifest()};
      controller_ = std::make_unique<ModelSettingsController>(ModelSettingsController::Dependencies{
          .registry = registry,
          .downloads = *downloads,
          .prefs = Prefs([this] { return &store; }),
          .applicationSupportDirectory = dir.filePath("support"),
          .ocrBroadcast = [this](OcrStatusChange change) -> QCoro::Task<void> {
            sent.push_back(change);
            co_return;
          },
          .manifests = std::move(manifests)});
      QObject::connect(controller_.get(), &ModelSettingsController::stateChanged,
                       [this](const ModelSettingsState& state) {
                         if (!state.ocrModels.empty()) seen.push_back(state.ocrModels.front().status);
                       });
    }
    return *controller_;
  }
  void set(const char* key, const QString& value) { ASSERT_TRUE(waitForTask(prefs.setString(key, value))); }
  std::optional<QString> get(const char* key) {
    waitForTask(prefs.reload());
    return waitForTask(prefs.getString(key));
  }
  const ModelItem& ocrRow() { return controller().state().ocrModels.at(0); }

  std::unique_ptr<ModelSettingsController> controller_;
  std::vector<OcrStatusChange> sent;
  std::vector<ModelStatus> seen;
};

TEST_F(ModelSettingsControllerTest, BuiltInRowsComeInTheirGroupsWithTheirTexts) {
  controller_ = std::make_unique<ModelSettingsController>(ModelSettingsController::Dependencies{
      .registry = registry, .downloads = *downloads, .prefs = prefs, .applicationSupportDirectory = dir.path()});
  const ModelSettingsState& state = controller_->state();
  std::vector<std::pair<QString, QString>> ocr;
  for (const ModelItem& item : state.ocrModels) ocr.emplace_back(item.id, item.name);
  EXPECT_EQ(ocr, (std::vector<std::pair<QString, QString>>{{"ocr/ppocrv6-small", "OCR 标准识别模型"},
                                                           {"ocr/ppocrv5-server", "OCR 中文增强模型"},
                                                           {"ocr/ppocrv6-medium", "OCR 高精识别模型"}}));
  ASSERT_EQ(state.searchModels.size(), 1u);
  EXPECT_EQ(state.searchModels[0].id, "semantic/multilingual-e5-small");
  EXPECT_EQ(state.searchModels[0].meta, "multilingual-e5-small int8 · 约 118 MB · Apache-2.0");
  ASSERT_EQ(state.translationModels.size(), 5u);
  EXPECT_EQ(state.translationModels[0].id, "translation/core/small100-int8");
  EXPECT_TRUE(state.translationModels[0].meta.startsWith("QV-T01 · V1 · ")) << state.translationModels[0].meta.toStdString();
  EXPECT_TRUE(state.translationModels[0].meta.endsWith(" 种语言"));
  for (const ModelItem& item : state.ocrModels) EXPECT_TRUE(item.meta.contains(" · V1 · ")) << item.meta.toStdString();
  // Only the small OCR models have recorded digests: every other row says it cannot be installed.
  std::vector<QString> installable;
  for (const auto* rows : {&state.ocrModels, &state.searchModels, &state.translationModels})
    for (const ModelItem& item : *rows)
      if (item.installable) installable.push_back(item.id);
  EXPECT_EQ(installable, std::vector<QString>{"ocr/ppocrv6-small"});
  EXPECT_EQ(ModelSettingsState::ocrEngine().status, ModelStatus::builtin);
  EXPECT_EQ(ModelSettingsState::ocrEngine().meta, QStringLiteral("ONNX Runtime %1 · 随应用内置").arg(OrtGetApiBase()->GetVersionString()))
      << "the version of the loaded runtime";
  EXPECT_TRUE(ModelSettingsState::searchEngine().effectiveInstalled());

  // After the refresh nothing is installed under the empty root; the source holds an unknown value.
  set("settings.modelDownloadSource", "elsewhere");
  set("translation.qualityProfile", "professional");
  waitForTask(controller_->initialRefresh());
  EXPECT_EQ(controller_->state().downloadSource, ModelDownloadSource::automatic);
  EXPECT_EQ(controller_->state().translationProfile, TranslationQualityProfile::professional);
  EXPECT_EQ(controller_->state().modelsRootPath, QDir(root).absolutePath());
  for (const ModelItem& item : controller_->state().translationModels) EXPECT_EQ(item.status, ModelStatus::notInstalled);

  controller_->setDownloadSource(ModelDownloadSource::domestic);
  EXPECT_EQ(controller_->state().downloadSource, ModelDownloadSource::domestic);
  waitForTask(prefs.setString("test.drain", QString()));
  EXPECT_EQ(get("settings.modelDownloadSource"), "cn");
}

TEST(ModelItemTest, ProgressAndTimeTexts) {
  struct Case {
    double progress;
    int seconds;
    int completed;
    const char* label;
  };
  for (const Case& c : {Case{0.37, 75, 37, "约 1 分 15 秒"}, Case{0.995, 0, 100, "即将完成"}, Case{0.0, 0, 0, "正在计算剩余时间"}, Case{0.004, 45, 0, "约 45 秒"},
                        Case{-0.2, 120, 0, "约 2 分钟"}, Case{1.7, 59, 100, "约 59 秒"}}) {
    const ModelItem item{.progress = c.progress, .remainingSeconds = c.seconds};
    EXPECT_EQ(item.completedPercent(), c.completed) << c.progress;
    EXPECT_EQ(item.remainingPercent(), 100 - c.completed);
    EXPECT_EQ(item.remainingTimeLabel(), QString::fromUtf8(c.label)) << c.seconds;
  }
  EXPECT_FALSE((ModelItem{.status = ModelStatus::failed, .installed = false}).effectiveInstalled());
  EXPECT_TRUE((ModelItem{.status = ModelStatus::failed, .installed = true}).effectiveInstalled());
  EXPECT_TRUE((ModelItem{.status = ModelStatus::uninstalling}).effectiveInstalled());
}

TEST_F(ModelSettingsControllerTest, TheInstallStateCacheIsUsedOnlyForItsRootAndVersions) {
  const std::string rootText = QDir(root).absolutePath().toStdString();
  struct Case {
    const char* what;
    Json document;
    bool trusted;
    std::map<QString, QString> versions;
  };
  const Json good{{"state", "installed"}, {"version", "v1"}};
  const std::vector<Case> cases{
      {"no schema is still used", Json{{"root", rootText}, {"models", {{"a", good}}}}, true, {{"a", "v1"}}},
      {"another root", Json{{"schema", 1}, {"root", "/elsewhere"}, {"models", {{"a", good}}}}, false, {}},
      {"entries that are not installed or carry no text version",
       Json{{"schema", 1},
        {"root", rootText},
        {"models",
         {{"a", {{"state", "failed"}, {"version", "v1"}}}, {"b", {{"state", "installed"}, {"version", 3}}}, {"c", good}}}},
       true,
       {{"c", "v1"}}},
      {"models not an object", Json{{"root", rootText}, {"models", Json::array()}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(kModelInstallStateCacheKey, QString::fromStdString(c.document.dump()));
    ModelInstallStateCache cache(prefs);
    EXPECT_EQ(waitForTask(cache.load(QDir(root).absolutePath())), c.trusted);
    EXPECT_EQ(cache.versions(), c.versions);
  }
  // A cached entry whose version differs from the manifest's shows not installed.
  set(kModelInstallStateCacheKey,
      QString::fromStdString(Json{{"root", rootText}, {"models", {{kOcr.toStdString(), good}}}}.dump()));
  ModelSettingsController& rows = controller();
  bool sawInstalled = false;
  QObject guard;
  QObject::connect(&rows, &ModelSettingsController::stateChanged, &guard,
                   [&](const ModelSettingsState& state) { sawInstalled |= state.ocrModels[0].status == ModelStatus::installed; });
  waitForTask(rows.initialRefresh());
  EXPECT_FALSE(sawInstalled);
  EXPECT_FALSE(rows.state().installStateCacheUnreadable);
}

TEST_F(ModelSettingsControllerTest, AnUnreadableCacheIsReportedAndKeptAside) {
  set(kModelInstallStateCacheKey, "{not json");
  waitForTask(controller().initialRefresh());
  EXPECT_TRUE(controller().state().installStateCacheUnreadable);
  EXPECT_EQ(get(kModelInstallStateCacheUnreadableKey), "{not json");
  const Json rewritten = Json::parse(get(kModelInstallStateCacheKey).value_or("").toStdString());
  EXPECT_EQ(rewritten, (Json{{"schema", 1}, {"root", QDir(root).absolutePath().toStdString()}, {"models", Json::object()}}));
}

TEST_F(ModelSettingsControllerTest, InstallShowsProgressAndFinalizingThenTheCacheRemembersIt) {
  waitForTask(controller().initialRefresh());
  waitForTask(controller().install(ModelGroup::ocr, kOcr));
  EXPECT_EQ(ocrRow().status, ModelStatus::installed);
  EXPECT_EQ(ocrRow().installed, true);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ModelStatus::downloading), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ModelStatus::finalizing), seen.end());
  EXPECT_EQ(sent.back().status, "installed");
  const Json cache = Json::parse(get(kModelInstallStateCacheKey).value_or("").toStdString());
  EXPECT_EQ(cache["models"], (Json{{kOcr.toStdString(), {{"state", "installed"}, {"version", "v-test"}}}}));

  // A new controller over the same root shows the model installed from the cache alone.
  controller_.reset();
  seen.clear();
  ModelSettingsController& next = controller();
  waitForTask(next.initialRefresh());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), ModelStatus::notInstalled) << "the first state comes from the download-source read";
  EXPECT_EQ(ocrRow().status, ModelStatus::installed);

  // Leased: the removal ends in the row as in use; released, it goes and the cache forgets it.
  ModelLease lease = downloads->acquireLease(registry.modelDir(kOcr) + "/v-test", kOcr);
  waitForTask(next.uninstall(ModelGroup::ocr, kOcr));
  EXPECT_EQ(ocrRow().status, ModelStatus::failed);
  EXPECT_EQ(ocrRow().errorCode, "modelInUse");
  EXPECT_EQ(ocrRow().errorMessage, "模型正在使用中，暂时无法卸载。");
  EXPECT_TRUE(ocrRow().effectiveInstalled());
  // A tool window that asks is answered with the code.
  try {
    waitForTask(next.rows(ModelGroup::ocr).uninstallForRequest(kOcr));
    ADD_FAILURE() << "a leased model was reported removed";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "MODEL_IN_USE");
    EXPECT_EQ(e.message(), "模型正在使用中，暂时无法卸载。");
  }
  lease.release();
  waitForTask(next.uninstall(ModelGroup::ocr, kOcr));
  EXPECT_EQ(ocrRow().status, ModelStatus::notInstalled);
  EXPECT_EQ(Json::parse(get(kModelInstallStateCacheKey).value_or("").toStdString())["models"], Json::object());
  EXPECT_EQ(failureOf(next.uninstall(ModelGroup::search, kOcr)), "模型不存在，请刷新列表后重试。");
}

TEST_F(ModelSettingsControllerTest, CancelEndsNotInstalledAndAnUnknownDigestIsRefused) {
  server.pushFault("/model.onnx", {Fault::stallAfter, 500'000});
  waitForTask(controller().initialRefresh());
  auto running = controller().install(ModelGroup::ocr, kOcr);
  EXPECT_EQ(ocrRow().status, ModelStatus::downloading);
  EXPECT_EQ(failureOf(controller().uninstall(ModelGroup::ocr, kOcr)), "模型下载尚未完成，暂时无法卸载。");
  std::optional<QCoro::Task<void>> cancelling;
  QTimer::singleShot(300, [this, &cancelling] { cancelling.emplace(controller().cancel(kOcr)); });
  waitForTask(std::move(running));
  ASSERT_TRUE(cancelling);
  waitForTask(std::move(*cancelling));
  EXPECT_EQ(ocrRow().status, ModelStatus::notInstalled);
  EXPECT_FALSE(ocrRow().errorMessage);
  waitForTask(controller().cancel(kOcr));  // nothing runs: at once

  controller_.reset();
  controller({ocrManifest(QString())});
  waitForTask(controller().install(ModelGroup::ocr, kOcr));
  EXPECT_EQ(ocrRow().status, ModelStatus::failed);
  EXPECT_EQ(ocrRow().errorCode, "digestUnknown");
  EXPECT_FALSE(ocrRow().installable) << "the row knows it before the refusal";
  EXPECT_FALSE(QFile::exists(registry.modelDir(kOcr) + "/current.json"));
}

TEST_F(ModelSettingsControllerTest, SearchRowsAreNotSentToToolWindows) {
  waitForTask(controller().initialRefresh());
  waitForTask(controller().install(ModelGroup::search, kSearch));
  EXPECT_EQ(controller().state().searchModels.at(0).status, ModelStatus::failed);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ModelSettingsControllerTest, RootChangeValidatesTheFolderAndRecordsItAsPending) {
  waitForTask(controller().initialRefresh());
  QTemporaryDir full;
  QFile file(full.filePath("keep.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QDir().mkpath(root + "/child"));
  const QString parent = QDir(root).absoluteFilePath("..");
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(full.path())), "目标文件夹必须为空");
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(root + "/child")), "不能选择当前模型根目录的父目录或子目录");
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(parent)), "不能选择当前模型根目录的父目录或子目录");
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(dir.filePath("missing"))), "模型与引擎保存位置不可用，请选择可写文件夹");
  EXPECT_FALSE(get("models.pendingRootPath"));

  QTemporaryDir target;
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(target.path() + " ")), kModelsRootChangedNotice.toStdString());
  EXPECT_EQ(get("models.pendingRootPath"), target.path());
  const ModelSettingsState& state = controller().state();
  EXPECT_EQ(state.modelsRootMigrationStatus, ModelRootMigrationStatus::pending);
  EXPECT_TRUE(state.modelsRootChangePending);
  EXPECT_EQ(modelsRootSubtitle(state), "当前：" + QDir(root).absolutePath() + "\n待切换：" + target.path() +
                                           "\n重启后自动迁移现有模型，无需重新下载。");

  // The root in use again (with a trailing separator): the pending folder goes, the root is written.
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(root + "/")), kModelsRootChangedNotice.toStdString());
  EXPECT_FALSE(get("models.pendingRootPath"));
  EXPECT_EQ(get("models.rootPath"), QDir(root).absolutePath());
  EXPECT_EQ(controller().state().modelsRootMigrationStatus, ModelRootMigrationStatus::idle);
  EXPECT_EQ(modelsRootSubtitle(controller().state()), "当前：" + QDir(root).absolutePath());

  // Paths differ by case on Linux: another folder, not the root.
  const QString upper = dir.filePath("MODELS");
  ASSERT_TRUE(QDir().mkpath(upper));
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(upper)), kModelsRootChangedNotice.toStdString());
  EXPECT_EQ(get("models.pendingRootPath"), upper);
  waitForTask(controller().cancelModelsRootMigration());
  EXPECT_FALSE(get("models.pendingRootPath"));
  EXPECT_FALSE(controller().state().pendingModelsRootPath);

  // A failed move without a pending folder: retry changes nothing.
  waitForTask(controller().retryModelsRootMigration());
  EXPECT_EQ(controller().state().modelsRootMigrationStatus, ModelRootMigrationStatus::idle);

  qputenv("TOLVANE_MODELS_ROOT", target.path().toUtf8());
  EXPECT_EQ(failureOf(controller().setModelsRootPath(target.path())), "模型保存位置由 TOLVANE_MODELS_ROOT 环境配置接管");
  EXPECT_EQ(noticeOf(controller().setModelsRootPath(target.path())), "模型与引擎保存位置设置失败");
  qunsetenv("TOLVANE_MODELS_ROOT");
}

TEST(ModelsRootTextsTest, SubtitleShowsTheMoveAndItsProgress) {
  ModelSettingsState state;
  EXPECT_EQ(modelsRootSubtitle(state), "当前：应用数据/Tolvane/models");
  state.modelsRootPath = "/m";
  state.modelsRootMigrationStatus = ModelRootMigrationStatus::copying;
  state.modelsRootMigrationProgress = 0.426;
  EXPECT_EQ(modelsRootSubtitle(state), "当前：/m\n正在迁移模型与引擎资源。 43%");
  state.modelsRootMigrationStatus = ModelRootMigrationStatus::completed;
  EXPECT_EQ(modelsRootSubtitle(state), "当前：/m");
  for (auto status : {ModelRootMigrationStatus::copying, ModelRootMigrationStatus::verifying,
                      ModelRootMigrationStatus::promoted, ModelRootMigrationStatus::cleanupPending,
                      ModelRootMigrationStatus::environmentOverride})
    EXPECT_TRUE(modelsRootChangeLocked(status));
  EXPECT_FALSE(modelsRootChangeLocked(ModelRootMigrationStatus::failed));
}

}  // namespace
}  // namespace app
