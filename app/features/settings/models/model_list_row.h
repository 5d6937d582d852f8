#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "app/core/settings/models/model_item.h"
#include "app/shared/widgets/settings_action_button.h"

namespace app {

class DownloadProgressRow;
class TranslationProfileBadge;

// What a row may do; an absent action leaves its button disabled (or, for uninstall, turns a
// failed removal into a retry of the download).
struct ModelRowActions {
  std::function<void()> download;
  std::function<void()> uninstall;
  std::function<void()> cancel;
  std::function<void()> retry;
};

// The buttons of a row for its status: "卸载中", "取消", "校验中", "重试卸载", "重试", "下载",
// "卸载", or none for a built-in engine.
std::vector<SettingsActionButtonParams> modelRowButtons(const ModelItem& item, const ModelRowActions& actions);

// One model or engine: its icon tile, name, optional profile badge and caption, its buttons, and
// the progress line while it downloads, checks, is removed or failed.
class ModelListRow : public QWidget {
  Q_OBJECT

 public:
  ModelListRow(const ModelItem& item, TranslationProfileBadge* badge, ModelRowActions actions, QWidget* parent = nullptr);

  const QString& modelId() const { return id_; }
  const std::vector<SettingsActionButton*>& buttons() const { return buttons_; }
  DownloadProgressRow* progressRow() const { return progress_; }
  TranslationProfileBadge* badge() const { return badge_; }

 private:
  QString id_;
  std::vector<SettingsActionButton*> buttons_;
  DownloadProgressRow* progress_ = nullptr;
  TranslationProfileBadge* badge_;
};

}  // namespace app
