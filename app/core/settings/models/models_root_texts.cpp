#include "app/core/settings/models/models_root_texts.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "app/core/models/roots/model_root_migration_journal.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

QString modelsRootSubtitle(const ModelSettingsState& state) {
  QStringList lines;
  lines << QStringLiteral("当前：") +
               (state.modelsRootPath.isEmpty() ? QStringLiteral("应用数据/Tolvane/models") : state.modelsRootPath);
  if (state.pendingModelsRootPath && !state.pendingModelsRootPath->isEmpty())
    lines << QStringLiteral("待切换：") + *state.pendingModelsRootPath;
  const ModelRootMigrationStatus status = state.modelsRootMigrationStatus;
  if (status != ModelRootMigrationStatus::idle && status != ModelRootMigrationStatus::completed) {
    QString line = userMessage(status);
    if (const auto progress = state.modelsRootMigrationProgress)
      line += QStringLiteral(" %1%").arg(std::clamp(static_cast<int>(std::lround(*progress * 100)), 0, 100));
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

bool modelsRootChangeLocked(ModelRootMigrationStatus status) {
  using S = ModelRootMigrationStatus;
  // Under the environment's root a change can only be refused, so the button does not offer it.
  return status == S::copying || status == S::verifying || status == S::promoted || status == S::cleanupPending ||
         status == S::environmentOverride;
}

QString modelsRootChangeFailureNotice(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DirectoryValidationException&) {
    return QStringLiteral("模型与引擎保存位置不可用，请选择可写文件夹");
  } catch (const ModelRootMigrationException& e) {
    using F = ModelRootMigrationFailure;
    switch (e.failure()) {
      case F::invalidNesting: return QStringLiteral("不能选择当前模型根目录的父目录或子目录");
      case F::targetNotEmpty: return QStringLiteral("目标文件夹必须为空");
      case F::sourceIsLink:
      case F::targetIsLink: return QStringLiteral("不支持通过符号链接或联接目录迁移");
      case F::unsafeRoot: return QStringLiteral("不能使用磁盘根目录作为模型保存位置");
      case F::diskSpaceInsufficient: return QStringLiteral("目标磁盘空间不足，请清理空间后重试");
      default: return QStringLiteral("模型与引擎保存位置校验失败");
    }
  } catch (...) {
    common::debugLog("models", QStringLiteral("unable to change root: ") + common::exceptionText(error));
    return QStringLiteral("模型与引擎保存位置设置失败");
  }
}

}  // namespace app
