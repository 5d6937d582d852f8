#include "app/features/chat/ai_context_usage_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/chat/session/ai_context_usage_display.h"
#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_composer_placement.h"
#include "app/shared/widgets/banded_paint.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

// The composer's pop-ups are dark in every theme.
constexpr QRgb kOrange = 0xFFF97316;
constexpr QRgb kAmber = 0xFFF59E0B;

QColor shareColor(AiContextShareColor color, const QWidget* widget) {
  const AppColorsScheme& colors = colorsOf(widget);
  switch (color) {
    case AiContextShareColor::accent: return QColor::fromRgba(chromeOf(widget).accent);
    case AiContextShareColor::orange: return QColor::fromRgba(kOrange);
    case AiContextShareColor::iconGrey: return QColor::fromRgba(colors.icon.normal);
    case AiContextShareColor::green: return QColor::fromRgba(colors.brand.success);
    case AiContextShareColor::muted: return QColor::fromRgba(colors.text.hint);
    case AiContextShareColor::amber: return QColor::fromRgba(kAmber);
  }
  return {};
}

QLabel* textLabel(const QString& text, int size, bool semiBold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                           .arg(QColor::fromRgba(ToolWindowPalette::of(themeOf(parent)).selectText).name())
                           .arg(size)
                           .arg(semiBold ? QStringLiteral("font-weight:600") : QString()));
  return label;
}

// The filled share of the window over the surface colour.
class UsageBar : public QWidget {
 public:
  UsageBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) { setFixedHeight(5); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = QColor::fromRgba(colorsOf(this).bg.surface);
    track.setAlphaF(track.alphaF() * toolWindowEffectiveOpacity(this));
    painter.setBrush(track);
    painter.drawRoundedRect(rect(), 2.5, 2.5);
    if (fraction_ <= 0) return;
    painter.setBrush(QColor::fromRgba(chromeOf(this).accent));
    painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 2.5, 2.5);
  }

 private:
  double fraction_;
};

class ShareDot : public QWidget {
 public:
  ShareDot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(8, 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(rect(), 2, 2);
  }

 private:
  QColor color_;
};

}  // namespace

QString contextUsageLine(const AiContextUsage& usage) {
  return formatTokenCount(usage.usedTokens) + QStringLiteral(" / ") + formatTokenCount(usage.contextWindow) +
         QStringLiteral(" · ") + (usage.reportedByProvider ? QStringLiteral("实测") : QStringLiteral("估算"));
}

AiContextSummary::AiContextSummary(const AiContextUsage& usage, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-context-summary"));
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  QLabel* title = textLabel(QStringLiteral("上下文窗口"), 13, true, this);
  title->setMinimumWidth(0);
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QLabel* percent = textLabel(usage.percentLabel(), 13, true, this);
  percent->setObjectName(QStringLiteral("ai-context-summary-percent"));
  titleRow->addWidget(title, 1);
  titleRow->addWidget(percent);
  column->addLayout(titleRow);
  column->addSpacing(3);
  QLabel* line = textLabel(contextUsageLine(usage), 10, false, this);
  line->setObjectName(QStringLiteral("ai-context-summary-line"));
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(line);
  column->addSpacing(8);
  column->addWidget(new UsageBar(usage.percent() / 100.0, this));
  column->addSpacing(12);

  for (const AiContextShareRow& share : contextShareRows(usage)) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    row->addWidget(new ShareDot(shareColor(share.color, this), this));
    row->addSpacing(8);
    row->addWidget(textLabel(share.label, 12, false, this), 1);
    QLabel* value = textLabel(share.share, 12, false, this);
    value->setObjectName(QStringLiteral("ai-context-share"));
    row->addWidget(value);
    column->addLayout(row);
  }
  column->addStretch(1);
}

AiContextUsageIndicator::AiContextUsageIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-context-usage-trigger"));
  setFixedSize(28, 32);
  setCursor(Qt::PointingHandCursor);
}

void AiContextUsageIndicator::setUsage(const AiContextUsage& usage) {
  usage_ = usage;
  update();
}

void AiContextUsageIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), QSizeF(16, 16));
  QColor track = QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).selectText);
  track.setAlphaF(0.5 * toolWindowEffectiveOpacity(this));
  const double ratio = contextUsageRatio(usage_);
  const QColor arc = isContextUsageCritical(usage_) ? QColor::fromRgba(colorsOf(this).brand.danger)
                                                     : QColor::fromRgba(chromeOf(this).accent);
  // A translucent antialiased ring gives several spans a row: drawn in bands, off Qt's paint threads.
  paintInBands(painter, QRectF(rect()), [&] {
    painter.setPen(QPen(track, 2.5));
    painter.drawEllipse(ring);
    if (ratio <= 0) return;
    painter.setPen(QPen(arc, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Clockwise from twelve o'clock; Qt angles are in sixteenths of a degree.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(ratio * 360 * 16));
  });
}

void AiContextUsageIndicator::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openSummary();
}

// The context menu's pop-up holds only the summary: it offers no entries to choose.
void AiContextUsageIndicator::openSummary() {
  if (popup_) popup_->closeWith();
  ChatMenuOverlay* overlay = ChatMenuOverlay::open(this);
  if (!overlay) return;
  popup_ = overlay;
  auto* surface = new ChatMenuSurface(toolWindowEffectiveOpacity(this), overlay);
  surface->setObjectName(QStringLiteral("ai-context-popup"));
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(14, 12, 14, 10);
  auto* summary = new AiContextSummary(usage_, surface);
  summary->setFixedSize(AiContextSummary::kWidth - 28, AiContextSummary::kHeight);
  layout->addWidget(summary);
  layout->addStretch(1);
  const int height = composer_placement::selectMenuHeight(0, true, overlay->height());
  const QRect button(mapTo(window(), QPoint(0, 0)), size());
  surface->setGeometry(QRect(composer_placement::selectMenu(button, AiContextSummary::kWidth, height, false, overlay->size()),
                             QSize(AiContextSummary::kWidth, height)));
  surface->show();
}

}  // namespace app
