#include "app/app/router/pending_page.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/app/router/app_router.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

// The note: a card with the headline, the remedy under it and the action's button, if any.
class PendingNote : public QWidget {
 public:
  PendingNote(const QString& headline, const QString& remedy) {
    setAccessibleName(headline);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(10);
    auto* title = new TextBlock(headline, appFont(14, 600),
                                [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.emphasis); }, this);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* body = new TextBlock(remedy, appFont(12),
                               [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); }, this);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->setLineHeight(1.5);
    column->addWidget(title);
    column->addWidget(body);
  }
  void addAction(SettingsActionButton* button) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorsScheme& c = colorsOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, 12, 12);
    p.fillPath(outline, QColor::fromRgba(c.bg.card));
    p.setPen(QPen(QColor::fromRgba(c.divider.normal), 1));
    p.drawPath(outline);
  }
};

PageUnavailableReason notBuilt() {
  return {QString::fromUtf8(PendingPage::kNotBuilt), QStringLiteral("它会在后续版本中提供"), {}, {}};
}

}  // namespace

PendingPage::PendingPage(QString title, std::optional<PageUnavailableReason> reason, QWidget* parent)
    : SettingsPageShell(title, {}, {}, nullptr, parent), title_(std::move(title)) {
  setAccessibleName(title_);
  PageUnavailableReason why = reason.value_or(notBuilt());
  headline_ = why.missing;
  remedy_ = why.remedy;
  auto* note = new PendingNote(headline_, remedy_);
  if (!why.actionLabel.isEmpty() && why.action) {
    action_ = new SettingsActionButton(
        {.label = why.actionLabel,
         .onPressed = [this, act = std::move(why.action)] { act(this); },
         .variant = SettingsActionVariant::primary});
    note->addAction(action_);
  }
  static_cast<QVBoxLayout*>(column()->layout())->insertWidget(0, note);
}

bool reopenInPlace(AppRouter& router, const QWidget* page, const QString& path) {
  if (router.currentContext() != page) return false;
  router.pop();
  return router.push(path);
}

}  // namespace app
