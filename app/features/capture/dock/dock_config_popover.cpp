#include "app/features/capture/dock/dock_config_popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/dock_catalog.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/features/capture/dock/dock_animated_icon.h"
#include "app/features/capture/dock/dock_config_controls.h"
#include "app/features/capture/dock/workspace_name_dialog.h"
#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

constexpr int kSide = 14;
constexpr int kHeaderHeight = 44;
constexpr QRgb kFooterBand = 0x29000000;

// The header's title, which moves the popover when dragged.
class DragArea : public QWidget {
 public:
  DragArea(const DockConfigPopoverParams& params, QWidget* parent) : QWidget(parent), params_(params) {
    setObjectName(QStringLiteral("capture-dock-config-drag"));
    setCursor(Qt::SizeAllCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("工具栏配置"), this);
    title->setFont(appFont(14, 700));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(DockAnimatedIcon::kColor));
    title->setPalette(palette);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title);
    row->addStretch(1);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    last_ = event->globalPosition();
    dragging_ = true;
    if (params_.onDragStart) params_.onDragStart();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    const QPointF delta = event->globalPosition() - last_;
    last_ = event->globalPosition();
    if (params_.onDragUpdate) params_.onDragUpdate(delta);
  }
  void mouseReleaseEvent(QMouseEvent*) override { end(); }
  void hideEvent(QHideEvent*) override { end(); }  // a drag cut short counts as ended

 private:
  void end() {
    if (!dragging_) return;
    dragging_ = false;
    if (params_.onDragEnd) params_.onDragEnd();
  }

  const DockConfigPopoverParams& params_;
  QPointF last_;
  bool dragging_ = false;
};

// The footer's darker band.
class FooterBand : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.addRoundedRect(QRectF(rect()), 8, 8);
    band.addRect(QRectF(0, 0, width(), 8));  // square on top, rounded with the panel below
    p.fillPath(band.simplified(), QColor::fromRgba(kFooterBand));
  }
};

QWidget* wrapRow(QWidget* parent, QMargins margins, int spacing = 8) {
  auto* row = new QWidget(parent);
  auto* layout = new WrapLayout(spacing, spacing, row);
  layout->setContentsMargins(margins);
  return row;
}

}  // namespace

DockConfigPopover::DockConfigPopover(DockWorkspaceController& workspaces, DockConfigPopoverParams params,
                                     QWidget* parent)
    : QWidget(parent), workspaces_(workspaces), params_(std::move(params)) {
  setObjectName(QStringLiteral("capture-dock-config"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(kHeaderHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(kSide, 8, 8, 4);
  headerRow->addWidget(new DragArea(params_, header), 1);
  AnimatedIconButtonParams close;
  close.icon = AppGlyph::close;
  close.tooltip = QStringLiteral("关闭");
  close.motion = AppIconMotion::close;
  close.width = close.height = 28;
  close.iconSize = 16;
  close.color = QColor::fromRgba(DockAnimatedIcon::kColor);
  close.hoverColor = QColor::fromRgba(0x1FFFFFFF);
  close.onPressed = [this] { workspaces_.closeConfiguring(); };
  auto* closeButton = new AnimatedIconButton(close, header);
  closeButton->setObjectName(QStringLiteral("capture-dock-config-close"));
  headerRow->addWidget(closeButton);
  column->addWidget(header);

  cardsScroll_ = new QScrollArea(this);
  cardsScroll_->setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the overlay
  cardsScroll_->setFrameShape(QFrame::NoFrame);
  cardsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardsScroll_->setWidgetResizable(true);
  cardsScroll_->setAttribute(Qt::WA_TranslucentBackground);
  cardsScroll_->viewport()->setAutoFillBackground(false);
  connect(&workspaces_, &DockWorkspaceController::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

void DockConfigPopover::rebuild() {
  const DockWorkspaceState& state = workspaces_.state();
  const DockWorkspace active = state.active();
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Taps on the old controls may be what changed the state: they go after their handlers return.
  for (QWidget* old : {presets_, footer_}) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  if (cards_) {
    QWidget* old = cardsScroll_->takeWidget();
    old->hide();
    old->deleteLater();
  }

  presets_ = wrapRow(this, QMargins(kSide, 2, kSide, 10));
  const std::pair<const char*, const char*> presetLabels[] = {
      {"balanced", "常用优先"}, {"annotate", "标注优先"}, {"process", "处理优先"}};
  for (const auto& [presetKey, text] : presetLabels) {
    const QString key = QString::fromLatin1(presetKey);
    const QString label = QString::fromUtf8(text);
    presets_->layout()->addWidget(new DockSmallButton(
        {.label = label, .onTap = [this, key] { workspaces_.selectPreset(key); }, .selected = state.preset == key,
         .compact = true},
        presets_));
  }
  column->insertWidget(1, presets_);

  cards_ = wrapRow(nullptr, QMargins(kSide, 0, kSide, 10));
  cards_->setAttribute(Qt::WA_TranslucentBackground);
  for (const QString& id : DockCatalog::hiddenIds(active.order))
    cards_->layout()->addWidget(new DockItemCard(id, [this, id] { workspaces_.addToFront(id); }, cards_));
  cardsScroll_->setWidget(cards_);
  if (column->indexOf(cardsScroll_) < 0) column->insertWidget(2, cardsScroll_);

  footer_ = new FooterBand(this);
  auto* footerColumn = new QVBoxLayout(footer_);
  footerColumn->setContentsMargins(kSide, 10, kSide, 12);
  footerColumn->setSpacing(10);
  QWidget* chips = wrapRow(footer_, QMargins());
  const std::tuple<const char*, bool, const char*> preferences[] = {{"小图模式", active.compactMode, "compact"},
                                                                    {"保留名称", active.showLabels, "labels"},
                                                                    {"显示快捷键", active.showKeys, "keys"},
                                                                    {"保存历史", active.saveHistory, "history"}};
  for (const auto& [label, value, key] : preferences) {
    const QString name = QString::fromLatin1(key);
    chips->layout()->addWidget(new DockPreferenceChip(
        QString::fromUtf8(label), value, [this, name](bool on) { workspaces_.setPreference(name, on); }, chips));
  }
  footerColumn->addWidget(chips);
  QWidget* buttons = wrapRow(footer_, QMargins());
  buttons->layout()->addWidget(
      new DockSmallButton({.label = QStringLiteral("保存"), .onTap = [this] { save(); }, .primary = true}, buttons));
  buttons->layout()->addWidget(new DockSmallButton({.label = QStringLiteral("另存为"), .onTap = [this] { saveAs(); }}, buttons));
  std::function<void()> remove;
  if (active.name != DockPresets::defaultName()) remove = [this] { deleteActive(); };
  buttons->layout()->addWidget(
      new DockSmallButton({.label = QStringLiteral("删除"), .onTap = std::move(remove), .danger = true}, buttons));
  footerColumn->addWidget(buttons);
  column->addWidget(footer_);

  if (width() > 0) cardsScroll_->setFixedHeight(cardsHeightFor(width()));
  emit contentChanged();
}

int DockConfigPopover::cardsHeightFor(int width) const {
  if (!cards_) return 0;
  return std::min(kCardsMaxHeight, cards_->layout()->heightForWidth(width));
}

int DockConfigPopover::heightForWidth(int width) const {
  auto rowHeight = [width](const QWidget* row) { return row ? row->layout()->totalHeightForWidth(width) : 0; };
  return kHeaderHeight + rowHeight(presets_) + cardsHeightFor(width) + rowHeight(footer_);
}

QSize DockConfigPopover::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 640;
  return {width, heightForWidth(width)};
}

void DockConfigPopover::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cardsScroll_->setFixedHeight(cardsHeightFor(width()));
}

void DockConfigPopover::toast(const QString& message, bool error) {
  if (params_.showToast) params_.showToast(message, error);
}

QCoro::Task<void> DockConfigPopover::save() {
  QPointer<DockConfigPopover> self(this);
  const bool saved = co_await workspaces_.persist();
  if (!self) co_return;
  // A write that did not reach the file is no success.
  if (saved) toast(QStringLiteral("已保存。"), false);
  else toast(QStringLiteral("保存失败，请重试。"), true);
}

QCoro::Task<void> DockConfigPopover::saveAs() {
  QPointer<DockConfigPopover> self(this);
  const QString current = workspaces_.state().active().name;
  const std::optional<QString> name = co_await askWorkspaceName(this, current);
  if (!self || !name) co_return;
  const bool saved = co_await workspaces_.saveAs(*name);
  if (self && saved) toast(QStringLiteral("已另存为。"), false);
}

QCoro::Task<void> DockConfigPopover::deleteActive() {
  QPointer<DockConfigPopover> self(this);
  const bool removed = co_await workspaces_.deleteActive();
  if (!self) co_return;
  if (removed) toast(QStringLiteral("已删除。"), false);
  else toast(QStringLiteral("删除失败，请重试。"), true);
}

}  // namespace app
