#include "app/main/local_models_unavailable.h"

#include <QPointer>

#include "app/core/models/roots/models_root.h"
#include "app/main/main_window_services_in_build.h"
#include "app/shared/widgets/app_feedback.h"
#include "common/detached_task.h"
#include "common/exception_text.h"

namespace app {
namespace {

const QString kPath = QStringLiteral("/settings/engines");

void warn(QWidget* page, const QString& message) {
  AppFeedback::of(page).show(message, {.tone = AppFeedbackTone::warning});
}

QCoro::Task<void> chooseAndUse(MainWindowServicesInBuild& services,
                               std::function<QCoro::Task<std::optional<QString>>()> chooseFolder,
                               std::function<AppRouter*()> router, QPointer<QWidget> page) {
  const std::optional<QString> folder = co_await chooseFolder();
  if (!folder || !page) co_return;
  try {
    co_await services.useModelsRoot(*folder);
  } catch (...) {
    if (page) warn(page, QStringLiteral("无法使用这个文件夹：") + common::exceptionText(std::current_exception()));
    co_return;
  }
  AppRouter* shown = router();
  if (page && shown) reopenInPlace(*shown, page, kPath);
}

}  // namespace

PageUnavailableReason localModelsUnavailable(MainWindowServicesInBuild& services,
                                             std::function<QCoro::Task<std::optional<QString>>()> chooseFolder,
                                             std::function<AppRouter*()> router) {
  const std::optional<QString>& unusable = services.unusableModelsRoot();
  if (!unusable) {
    return {QStringLiteral("本地模型尚未启动"), QStringLiteral("程序仍在准备本地模型，请稍后重试。"), QStringLiteral("重试"),
            [&services, router](QWidget* page) {
              AppRouter* shown = router();
              const bool changed = services.modelSettings() || services.unusableModelsRoot();
              if (!changed || !shown || !reopenInPlace(*shown, page, kPath)) warn(page, QStringLiteral("本地模型仍未启动"));
            }};
  }
  const QString where = unusable->isEmpty() ? QStringLiteral("未设置") : QStringLiteral("“%1”").arg(*unusable);
  if (modelRootEnvironmentOverride()) {
    return {QStringLiteral("模型文件夹不可用"),
            QStringLiteral("环境变量 TOLVANE_MODELS_ROOT 指定的模型文件夹 %1 无法保存模型。请更正或删除该变量后重新启动 Tolvane。")
                .arg(where),
            {}, {}};
  }
  return {QStringLiteral("模型文件夹不可用"),
          QStringLiteral("模型文件夹 %1 无法保存模型，本地模型无法下载和运行。请选择一个用于保存模型的文件夹。").arg(where),
          QStringLiteral("选择模型文件夹"), [&services, chooseFolder, router](QWidget* page) {
            common::runDetached(chooseAndUse(services, chooseFolder, router, page), "models",
                                QStringLiteral("models folder choice"));
          }};
}

}  // namespace app
