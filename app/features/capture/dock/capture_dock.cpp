#include "app/features/capture/dock/capture_dock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/core/capture/dock_catalog.h"
#include "app/features/capture/dock/dock_animated_icon.h"
#include "app/features/capture/dock/dock_button.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kPaddingX = 8;
constexpr double kFixedSeparator = 7;
constexpr double kGlyphSize = 18;
const QStringList kUndoRedo{QStringLiteral("undo"), QStringLiteral("redo")};
const QStringList kOutputs{QStringLiteral("pin-desktop"), QStringLiteral("next-step"), QStringLiteral("copy"),
                           QStringLiteral("save"), QStringLiteral("close")};

// The items whose hint is the user's binding instead of the catalogue's.
std::optional<QString> boundAction(const QString& id) {
  static const std::pair<const char*, const char*> actions[] = {
      {"copy", "capture.copy"}, {"save", "capture.save"},       {"translate", "capture.translate"},
      {"ai", "capture.ai"},     {"pin-desktop", "capture.pin"}, {"close", "capture.cancel"}};
  for (const auto& [item, action] : actions)
    if (id == QLatin1String(item)) return QString::fromLatin1(action);
  return std::nullopt;
}

int verticalPadding(bool compact) { return compact ? 5 : 8; }

// The thin line between groups of fixed items.
class FixedSeparator : public QWidget {
 public:
  FixedSeparator(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setFixedSize(int(kFixedSeparator), compact ? 31 : 62);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const double length = compact_ ? 16 : 30;
    p.fillRect(QRectF(width() / 2.0 - 0.5, (height() - length) / 2, 1, length), QColor::fromRgba(0x38FFFFFF));
  }

 private:
  bool compact_;
};

// Sideways with the wheel: the row has no vertical room to scroll.
// It never takes the keyboard, which belongs to the overlay (a click on an item would).
class DockRowScroll : public QScrollArea {
 public:
  explicit DockRowScroll(QWidget* parent) : QScrollArea(parent) { setFocusPolicy(Qt::NoFocus); }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
  }
};

}  // namespace

DockMoreButton::DockMoreButton(QWidget* parent) : DockTile(parent), icon_(DockAnimatedIcon::moreIcon()) {
  setObjectName(QStringLiteral("capture-dock-more"));
  setAccessibleName(QStringLiteral("更多"));
  setCursor(Qt::PointingHandCursor);
  setMotion(AppIconMotion::pop);
  setFixedSize(DockButton::boxSize(false, false));
}

void DockMoreButton::set(bool compact, bool active, bool showLabels, int hiddenCount) {
  compact_ = compact;
  active_ = active;
  showLabels_ = showLabels;
  hiddenCount_ = hiddenCount;
  setFixedSize(DockButton::boxSize(compact, false));
  update();
}

void DockMoreButton::paintTile(QPainter& p) {
  const QSizeF box = size();
  if (active_) DockItemBoxLayout::paintHighlight(p, rect());
  DockAnimatedIcon::paint(p, icon_, AppIconMotion::pop, motionValue(), DockItemBoxLayout::glyphBox(box, compact_),
                          kGlyphSize, DockIconProfile{});
  if (compact_) return;
  DockItemBoxLayout::paintTexts(p, box, showLabels_ ? QStringLiteral("更多") : QString(), QString());
  if (hiddenCount_ <= 0) return;
  const QString text = QStringLiteral("+") + QString::number(hiddenCount_);
  const QFont font = appFont(9, 600);
  const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
  const QRectF pill(box.width() - textWidth - 10 - 2, 2, textWidth + 10, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(chromeOf(this).accent));
  p.drawRoundedRect(pill, 7, 7);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, text);
}

double CaptureDock::compactWidthFor(const DockWorkspace& workspace) {
  double width = 18;
  for (const QString& id : workspace.order) width += DockCatalog::isDivider(id) ? 8 : 31;
  return width + 31 + 7 + 62 + 7 + 155;
}

double CaptureDock::normalWidthFor(const DockWorkspace& workspace) {
  double width = 18;
  for (const QString& id : workspace.order) {
    const std::optional<DockItemDefinition> item = DockCatalog::itemFor(id);
    if (item) width += item->kind == DockItemKind::separator ? 10 : 56;
  }
  return width + 56 + 7 + 112 + 7 + 280;
}

CaptureDock::CaptureDock(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("capture-dock"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(int(kPaddingX), verticalPadding(false), int(kPaddingX), verticalPadding(false));
  scroll_ = new DockRowScroll(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll_);
}

DockButton* CaptureDock::item(const QString& id) const {
  for (DockButton* button : workspaceItems_ + fixedItems_)
    if (button->state().definition.id == id) return button;
  return nullptr;
}

QList<DockButton*> CaptureDock::workspaceItems() const { return workspaceItems_; }

void CaptureDock::setParams(CaptureDockParams params) {
  params_ = std::move(params);
  QStringList ids;
  for (const QString& id : params_.workspace.order)
    if (DockCatalog::itemFor(id)) ids.append(id);  // an unknown id takes no space
  if (ids != builtIds_ || builtCompact_ != params_.workspace.compactMode) {
    builtIds_ = ids;
    builtCompact_ = params_.workspace.compactMode;
    rebuild();
  }
  updateItems();
}

void CaptureDock::rebuild() {
  const bool compact = params_.workspace.compactMode;
  layout()->setContentsMargins(int(kPaddingX), verticalPadding(compact), int(kPaddingX), verticalPadding(compact));
  if (row_) {
    // A tap on one of these items may be what asked for the rebuild: they go after it returns.
    QWidget* old = scroll_->takeWidget();
    old->hide();
    old->deleteLater();
  }
  workspaceItems_.clear();
  fixedItems_.clear();
  row_ = new QWidget;
  row_->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  auto addButton = [&](QList<DockButton*>& into) {
    auto* button = new DockButton(row_);
    row->addWidget(button);
    into.append(button);
    return button;
  };
  for (int i = 0; i < builtIds_.size(); ++i) addButton(workspaceItems_);
  more_ = new DockMoreButton(row_);
  more_->setOnTap([this] {
    if (params_.onMore) params_.onMore();
  });
  row->addWidget(more_);
  row->addWidget(new FixedSeparator(compact, row_));
  for (int i = 0; i < kUndoRedo.size(); ++i) addButton(fixedItems_);
  row->addWidget(new FixedSeparator(compact, row_));
  for (int i = 0; i < kOutputs.size(); ++i) addButton(fixedItems_);
  row->addStretch(1);
  scroll_->setWidget(row_);
}

void CaptureDock::updateItems() {
  const DockWorkspace& w = params_.workspace;
  auto definitionOf = [this](const QString& id) {
    DockItemDefinition definition = *DockCatalog::itemFor(id);
    if (const std::optional<QString> action = boundAction(id))
      definition = definition.withShortcut(params_.shortcutFor ? params_.shortcutFor(*action) : std::nullopt);
    return definition;
  };
  auto tap = [this](const QString& id) {
    return [this, id] {
      if (params_.onItemTap) params_.onItemTap(id);
    };
  };
  for (int i = 0; i < workspaceItems_.size(); ++i) {
    const QString id = builtIds_[i];
    DockButton* button = workspaceItems_[i];
    button->setState({definitionOf(id), params_.activeToolId == id, params_.configuring, w.compactMode, w.showLabels,
                      w.showKeys, true});
    button->setOnTap(tap(id));
    button->setOnAccept([this, id](const QString& dropped) {
      if (params_.onDrop) params_.onDrop(dropped, id);
    });
  }
  const QStringList fixed = kUndoRedo + kOutputs;
  for (int i = 0; i < fixedItems_.size(); ++i) {
    const QString& id = fixed[i];
    const bool enabled = id != QLatin1String("next-step") || params_.nextStepEnabled;
    // Never configuring: fixed items are neither dragged nor drop targets.
    fixedItems_[i]->setState({definitionOf(id), false, false, w.compactMode, w.showLabels, w.showKeys, enabled});
    fixedItems_[i]->setOnTap(tap(id));
  }
  more_->set(w.compactMode, params_.configuring, w.showLabels, int(DockCatalog::hiddenIds(w.order).size()));
}

}  // namespace app
