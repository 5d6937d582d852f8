#include "app/features/capture/pin/pinned_snapshot_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QString actionName(PinnedSnapshotMenuAction action) {
  switch (action) {
    case PinnedSnapshotMenuAction::edit: return QStringLiteral("edit");
    case PinnedSnapshotMenuAction::copy: return QStringLiteral("copy");
    case PinnedSnapshotMenuAction::unpin: return QStringLiteral("unpin");
  }
  return {};
}

// One entry: its label in 12, left-aligned, 0xFFF0F3F9 or the accent while hovered.
class MenuLabel : public QWidget {
 public:
  MenuLabel(QString label, std::function<void()> onChoose, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), onChoose_(std::move(onChoose)) {
    setFixedHeight(PinnedSnapshotMenu::kItemHeight);
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(appFont(12));
    p.setPen(QColor::fromRgba(hovered_ ? controlsOf(this).accent : 0xFFF0F3F9));
    const QRect text = rect().adjusted(16, 0, -16, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(label_, Qt::ElideRight, text.width()));
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChoose_();
  }

 private:
  QString label_;
  std::function<void()> onChoose_;
  bool hovered_ = false;
};

}  // namespace

PinnedSnapshotMenu::PinnedSnapshotMenu(QWidget* area, QPointF corner, Done done)
    : QWidget(area), done_(std::move(done)) {
  setObjectName(QStringLiteral("pinned-snapshot-menu"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, kPadding, 0, kPadding);
  column->setSpacing(0);
  const std::pair<PinnedSnapshotMenuAction, const char*> entries[] = {{PinnedSnapshotMenuAction::edit, "编辑"},
                                                                      {PinnedSnapshotMenuAction::copy, "复制"},
                                                                      {PinnedSnapshotMenuAction::unpin, "取消"}};
  for (const auto& [action, label] : entries) {
    const PinnedSnapshotMenuAction chosen = action;
    auto* item = new MenuLabel(QString::fromUtf8(label), [this, chosen] { choose(chosen); }, this);
    item->setObjectName(QStringLiteral("pinned-snapshot-menu-") + actionName(action));
    column->addWidget(item);
    items_.append(item);
  }
  setGeometry(QRectF(corner, QSizeF(kPinnedSnapshotMenuWidth, kPinnedSnapshotMenuHeight)).toRect());
  qApp->installEventFilter(this);
  show();
  raise();
  setFocus(Qt::PopupFocusReason);
}

PinnedSnapshotMenu::~PinnedSnapshotMenu() { qApp->removeEventFilter(this); }

QWidget* PinnedSnapshotMenu::item(PinnedSnapshotMenuAction action) const { return items_.at(int(action)); }

void PinnedSnapshotMenu::choose(std::optional<PinnedSnapshotMenuAction> action) {
  if (finished_) return;
  finished_ = true;
  qApp->removeEventFilter(this);
  hide();
  Done done = std::move(done_);
  deleteLater();
  if (done) done(action);
}

void PinnedSnapshotMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(path, QColor::fromRgba(0xFF25282E));
  p.setPen(QPen(QColor::fromRgba(0x33FFFFFF), 1));
  p.drawPath(path);
}

bool PinnedSnapshotMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget != this && !isAncestorOf(widget)) {
      // A press beside the menu only closes it.
      choose(std::nullopt);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    choose(std::nullopt);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void PinnedSnapshotMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) choose(std::nullopt);
}

}  // namespace app
