#include "app/features/chat/ai_history_color_cards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/features/chat/chat_controls.h"
#include "app/shared/color_value_card/color_value_card.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/view_environment.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {
namespace {

constexpr int kCardWidth = 154;
constexpr int kStep = kCardWidth + 8;

}  // namespace

AiHistoryColorCards::AiHistoryColorCards(std::vector<AiHistoryColor> colors, AiHistoryColorPresenter presenter,
                                         QWidget* parent)
    : QWidget(parent), colors_(std::move(colors)), presenter_(std::move(presenter)) {
  setObjectName(QStringLiteral("ai-history-color-results"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(6);
  const bool several = colors_.size() >= 2;
  if (several) {
    auto* pager = new QHBoxLayout;
    QToolButton* back = chatIconButton(AppGlyph::chevronLeft, QStringLiteral("上一张色卡"), this);
    QToolButton* forward = chatIconButton(AppGlyph::chevronRight, QStringLiteral("下一张色卡"), this);
    connect(back, &QToolButton::clicked, this, [this] { move(-1); });
    connect(forward, &QToolButton::clicked, this, [this] { move(1); });
    pager->addWidget(back);
    pager->addWidget(new QLabel(QString::number(colors_.size()) + QStringLiteral(" 张色卡"), this));
    pager->addWidget(forward);
    pager->addStretch(1);
    column->addLayout(pager);
  }
  list_ = new QScrollArea(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFixedHeight(200);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setWidgetResizable(true);
  list_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
  auto* cards = new QWidget;
  auto* row = new QHBoxLayout(cards);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  QPointer<AiHistoryColorCards> guard(this);
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    const AiHistoryColor& color = colors_[i];
    auto* card = new QWidget(cards);
    card->setFixedWidth(kCardWidth);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(4);
    auto* title = new QLabel(card);
    title->setText(title->fontMetrics().elidedText(color.title, Qt::ElideRight, kCardWidth));
    title->setToolTip(color.title);
    cardColumn->addWidget(title);
    ColorValueCardParams params;
    params.id = cardId(color);
    params.colors = {QRgb(quint32(color.argb))};
    params.onCopy = [guard](const QString& value) {
      QGuiApplication::clipboard()->setText(value);
      if (guard) AppFeedback::of(guard).show(QStringLiteral("已复制 ") + value);
    };
    if (several) params.displayNumber = int(i) + 1;
    cardColumn->addWidget(new ColorValueCard(std::move(params), card));
    QToolButton* open = chatTextButton(QStringLiteral("查看历史"), card);
    open->setEnabled(bool(presenter_));
    connect(open, &QToolButton::clicked, this, [this, color] { present(color); });
    cardColumn->addWidget(open, 0, Qt::AlignLeft);
    row->addWidget(card);
  }
  row->addStretch(1);
  list_->setWidget(cards);
  column->addWidget(list_);
  scroll_ = new QVariantAnimation(this);
  scroll_->setDuration(180);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { list_->horizontalScrollBar()->setValue(value.toInt()); });
}

QString AiHistoryColorCards::cardId(const AiHistoryColor& color) {
  return QStringLiteral("ai-%1-%2").arg(color.recordId).arg(color.argb);
}

int AiHistoryColorCards::scrollOffset() const { return list_->horizontalScrollBar()->value(); }

void AiHistoryColorCards::move(int direction) {
  QScrollBar* bar = list_->horizontalScrollBar();
  const int target = std::clamp(bar->value() + direction * kStep, 0, std::max(0, bar->maximum()));
  scroll_->stop();
  if (animationsDisabledFor(this)) {
    bar->setValue(target);
    return;
  }
  scroll_->setStartValue(bar->value());
  scroll_->setEndValue(target);
  scroll_->start();
}

QCoro::Task<void> AiHistoryColorCards::present(AiHistoryColor color) {
  if (!presenter_) co_return;
  QPointer<AiHistoryColorCards> guard(this);
  std::exception_ptr error;
  auto presenting = presenter_(color);
  try {
    co_await presenting;
  } catch (...) {
    error = std::current_exception();
  }
  if (!error || !guard) co_return;
  common::debugLog("ai-chat", QStringLiteral("history presenter failed: ") + common::exceptionText(error));
  AppFeedback::of(guard).show(QStringLiteral("历史记录打开失败，请重试"), {.tone = AppFeedbackTone::error});
}

}  // namespace app
