#include "app/shared/widgets/settings_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shared/widgets/animated_icon_tile.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

SettingsRow::SettingsRow(SettingsRowParams params, QWidget* trailing, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), trailing_(trailing) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 12, 0, params_.showDivider ? 13 : 12);
  row->setSpacing(0);
  if (!params_.icon.isNull()) {
    tile_ = new AnimatedIconTile(params_.icon, params_.iconMotion, 36, 18, std::nullopt, this);
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    row->addSpacing(12);
  }
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  title_ = new TextBlock(params_.title, appFont(14),
                         [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.primary); }, this);
  subtitle_ = new TextBlock(params_.subtitle, appFont(12),
                            [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.secondary); }, this);
  subtitleGap_ = new QWidget(this);
  subtitleGap_->setFixedHeight(2);
  // Centred by stretches, not by an alignment: an aligned layout is given its one-line height, so
  // a subtitle that wraps would paint over the next row.
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(subtitleGap_);
  texts->addWidget(subtitle_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  if (trailing_) {
    row->addSpacing(12);
    trailing_->setParent(this);
    row->addWidget(trailing_, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  setSubtitle(params_.subtitle);
}

void SettingsRow::setSubtitle(const QString& subtitle) {
  params_.subtitle = subtitle;
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  subtitleGap_->setVisible(!subtitle.isEmpty());
}

void SettingsRow::paintEvent(QPaintEvent*) {
  if (!params_.showDivider) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(colorsOf(this).bg.muted));
}

}  // namespace app
