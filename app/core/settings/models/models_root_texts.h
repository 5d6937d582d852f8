#pragma once

#include <exception>

#include <QString>

#include "app/core/settings/models/model_settings_state.h"

namespace app {

// The root row's subtitle: "当前：…", then "待切换：…" while a folder is pending, then the move's
// status sentence with its progress ("… 43%") for every status but idle and completed.
QString modelsRootSubtitle(const ModelSettingsState& state);

// While a move is under way, or the environment names the root, it cannot be changed here.
bool modelsRootChangeLocked(ModelRootMigrationStatus status);

// The error notice of a failed change of the models root; the general one is also logged.
QString modelsRootChangeFailureNotice(const std::exception_ptr& error);

inline const QString kModelsRootChangedNotice = QStringLiteral("模型与引擎保存位置已保存，重启应用后迁移并生效");

}  // namespace app
