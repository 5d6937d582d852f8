#include "app/features/settings/models/download_progress_row.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

QString downloadProgressText(const ModelItem& item) {
  switch (item.status) {
    case ModelStatus::failed:
      return item.errorMessage && !item.errorMessage->isEmpty() ? *item.errorMessage : QStringLiteral("模型下载失败，请重试。");
    case ModelStatus::finalizing: return QStringLiteral("正在校验文件 · 请稍候");
    case ModelStatus::uninstalling: return QStringLiteral("正在卸载模型文件 · 请稍候");
    default:
      return QStringLiteral("已完成 %1% · 剩余 %2% · %3")
          .arg(item.completedPercent())
          .arg(item.remainingPercent())
          .arg(item.remainingTimeLabel());
  }
}

// A 6 px track with fully rounded ends.
class DownloadProgressRow::Bar : public QWidget {
 public:
  Bar(double value, bool failed, QWidget* parent) : QWidget(parent), value_(std::clamp(value, 0.0, 1.0)), failed_(failed) {
    setFixedHeight(6);
  }
  double value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorsScheme& colors = colorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colors.bg.muted));
    painter.drawRoundedRect(track, radius, radius);
    if (value_ <= 0) return;
    QRectF filled = track;
    filled.setWidth(std::max(track.height(), track.width() * value_));
    painter.setBrush(QColor::fromRgba(failed_ ? colors.brand.danger : colors.brand.primary));
    painter.drawRoundedRect(filled, radius, radius);
  }

 private:
  double value_;
  bool failed_;
};

DownloadProgressRow::DownloadProgressRow(const ModelItem& item, QWidget* parent) : QWidget(parent) {
  const bool failed = item.status == ModelStatus::failed;
  text_ = new TextBlock(downloadProgressText(item), appFont(12), [failed](const QWidget* w) {
    const AppColorsScheme& colors = colorsOf(w);
    return QColor::fromRgba(failed ? colors.brand.dangerText : colors.text.secondary);
  });
  text_->setWrap(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(text_);
  if (item.status == ModelStatus::uninstalling) {
    dots_ = new AppLoadingDots(std::nullopt, 6, 4, 12);
    layout->addWidget(dots_, 0, Qt::AlignLeft);
  } else {
    bar_ = new Bar(failed ? 0.0 : item.progress, failed, this);
    layout->addWidget(bar_);
  }
}

QString DownloadProgressRow::text() const { return text_->text(); }

std::optional<double> DownloadProgressRow::barValue() const {
  return bar_ ? std::optional(bar_->value()) : std::nullopt;
}

}  // namespace app
