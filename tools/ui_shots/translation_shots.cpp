#include "tools/ui_shots/translation_shots.h"

#include <QTemporaryDir>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/foundation_message_names.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/translation/translation_capabilities_dialog.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_test_gateway.h"
#include "app/features/translation/translation_window_page.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "common/wait_for_task.h"
#include "tools/ui_shots/text_picture.h"

namespace app {

using common::Json;

namespace {

QString look(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

void closeAll(QWidget* window) {
  for (AppModalRoute* route : AppModalRoute::openRoutes(window)) route->close();
  testing::PageWindow::settle();
}

}  // namespace

void translationShots(const std::function<void(QWidget*, const QString&)>& save) {
  QTemporaryDir folder;
  const QString path = saveTextPicture(folder, QStringLiteral("季度报告"), QStringLiteral("第二行 2026"));
  for (bool dark : {false, true}) {
    testing::ScriptedMainWindow main;
    main.installDefaults();
    main.registry.add(kOcrRecognizeRequested,
                      MessageRegistry::replyWith(Json{{"ok", true}, {"text", "季度报告\n第二行 2026"}}));
    main.models.push_back(Json{{"modelId", "translation/translategemma-4b-q4-k-m"}, {"installed", false},
                               {"downloadState", "downloading"}, {"progress", 0.42}, {"remainingSeconds", 12}});
    ai::testing::MemoryKeys keys;
    TranslationGateway gateway(main.call(), &keys);
    TranslationControllerDependencies c;
    c.gateway = &gateway;
    TranslationController controller(std::move(c));
    common::waitForTask(controller.initialized());
    TranslationWindowPageDependencies d;
    d.controller = &controller;
    auto window = std::make_unique<testing::PageWindow>(new TranslationWindowPage(std::move(d)), QSize(820, 440), dark);
    applyQtTheme(window->window.get(), window->window.env->theme());
    ToolInput input;
    input.assetId = "picture";
    input.kind = ToolInputKind::screenshot;
    input.path = path;
    input.revision = 1;
    input.width = 640;
    input.height = 200;
    common::waitForTask(controller.acceptInput(input));
    common::waitForTask(controller.translate());
    testing::settle(200);
    save(window->window.get(), "translation-result-" + look(dark) + ".png");

    auto* page = window->feedback->findChild<TranslationWindowPage*>();
    window->window->resize(820, 240);
    window->feedback->resize(820, 240);
    testing::settle(100);
    save(window->window.get(), "translation-compact-" + look(dark) + ".png");
    window->window->resize(820, 440);
    window->feedback->resize(820, 440);
    testing::settle(100);

    common::waitForTask(page->openModelPicker());
    testing::settle(200);
    save(window->window.get(), "translation-model-picker-" + look(dark) + ".png");
    closeAll(window->window.get());
    showTranslationCapabilitiesDialog(page, *TranslationModelCatalog::specForModelId("translation/hy-mt2-7b-q4"));
    testing::settle(200);
    save(window->window.get(), "translation-capabilities-" + look(dark) + ".png");
    closeAll(window->window.get());

    // A failed translation's notice, at the window's usual and at its smallest size.
    main.answer = [](const Json&) -> Json {
      throw ChannelError(QStringLiteral("TRANSLATION_FAILED"), QStringLiteral("本地翻译模型加载失败：显存不足，请改用 CPU 或更小的模型"));
    };
    for (QSize size : {QSize(820, 440), QSize(548, 378)}) {
      window->window->resize(size);
      window->feedback->resize(size);
      testing::settle(100);
      common::waitForTask(controller.translate());
      testing::settle(300);
      save(window->window.get(), QStringLiteral("translation-failed-%1-%2.png").arg(size.width()).arg(look(dark)));
    }
    // A provider's refusal: two lines and the details button, in the smallest window.
    AppFeedback::showInToolWindow(page, QStringLiteral("供应商拒绝了翻译请求，请检查模型和请求参数\n错误码：HTTP 502"),
                                  AppFeedbackTone::error, std::chrono::seconds(8), QStringLiteral("查看详情"), [] {});
    save(window->window.get(), "translation-failed-two-lines-" + look(dark) + ".png");
  }
}

}  // namespace app
