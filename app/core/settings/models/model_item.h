#pragma once

#include <optional>

#include <QString>

namespace app {

enum class ModelGroup { ocr, search, translation };

enum class ModelStatus { notInstalled, downloading, finalizing, uninstalling, installed, failed, builtin };

// The name a status travels under to other windows ("notInstalled", "finalizing", ...).
QString modelStatusName(ModelStatus status);

enum class ModelIcon { documentScanner, sparkle, translate, chip };

// One row of the local models page: a downloadable model or a built-in engine.
struct ModelItem {
  QString id;
  QString name;
  QString meta;
  ModelIcon icon = ModelIcon::chip;
  ModelStatus status = ModelStatus::notInstalled;
  double progress = 0;
  int remainingSeconds = 0;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  std::optional<bool> installed;  // none: installed while installed, built in or being removed
  // Every file has a recorded digest; otherwise an install is always refused, and none is offered.
  bool installable = true;

  bool effectiveInstalled() const;
  // progress x 100 rounded half away from zero, within 0..100.
  int completedPercent() const;
  int remainingPercent() const { return 100 - completedPercent(); }
  // "即将完成", "约 45 秒", "约 2 分钟", "约 1 分 15 秒".
  QString remainingTimeLabel() const;
};

}  // namespace app
