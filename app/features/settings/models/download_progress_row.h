#pragma once

#include <QWidget>

#include "app/core/settings/models/model_item.h"

namespace app {

class AppLoadingDots;
class TextBlock;

// "已完成 37% · 剩余 63% · 约 1 分 15 秒", "正在校验文件 · 请稍候", "正在卸载模型文件 · 请稍候" or the
// failure's message ("模型下载失败，请重试。" when it has none).
QString downloadProgressText(const ModelItem& item);

// The line under a row that downloads, checks, is removed or failed: its text and a bar (loading
// dots while the model is removed).
class DownloadProgressRow : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadProgressRow(const ModelItem& item, QWidget* parent = nullptr);

  QString text() const;
  // What the bar shows, 0 to 1 (0 when failed); none while the loading dots stand in.
  std::optional<double> barValue() const;

 private:
  class Bar;
  TextBlock* text_;
  Bar* bar_ = nullptr;
  AppLoadingDots* dots_ = nullptr;
};

}  // namespace app
