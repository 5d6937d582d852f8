#include "app/shared/widgets/annotation/annotation_style_module.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_pressable.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/glass_backdrop.h"
#include "app/shared/widgets/soft_shadow.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kEdge = 8;
constexpr double kGap = 8;

// The module's button: its label centred with 8 padding, rounded 4, a highlight while pressed.
class ModuleButton : public AnnotationPressable {
 public:
  explicit ModuleButton(std::function<void()> onTap, QWidget* parent) : AnnotationPressable(std::move(onTap), parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
  }
  void setLabel(QWidget* label) {
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
    if (!label) return;
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 0, Qt::AlignCenter);
    label->show();
  }
};

// The soft shadow under a floating drop-down, a sibling below it that takes no pointer input.
class DropdownShadow : public QWidget {
 public:
  static constexpr QRgb kColor = 0x4D000000;
  static constexpr QPointF kOffset{0, 6};
  static constexpr double kBlur = 18;
  static constexpr int kMargin = 40;  // the blur's reach plus the offset

  explicit DropdownShadow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void follow(const QWidget* panel) {
    setGeometry(panel->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin));
    setVisible(panel->isVisible());
    stackUnder(const_cast<QWidget*>(panel));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF panel = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter_.paint(p, panel, 6, QColor::fromRgba(kColor), kOffset, kBlur);
  }

 private:
  BoxShadowPainter painter_;
};

// The floating drop-down of one module: a shadow under it and, on a page with a glass backdrop,
// what lies behind it blurred under the panel's fill.
class FloatingDropdown : public QWidget {
 public:
  FloatingDropdown(QWidget* module, QWidget* root)
      : QWidget(root), shadow_(new DropdownShadow(root)), backdrop_(new GlassBackdropCache(this, kBlurSigma, module)) {
    setAttribute(Qt::WA_TranslucentBackground);
    shadow_->setObjectName(module->objectName() + QStringLiteral("-dropdown-shadow"));
  }
  ~FloatingDropdown() override { delete shadow_; }

 protected:
  bool event(QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide ||
        type == QEvent::ZOrderChange)
      shadow_->follow(this);
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    backdrop_->paint(p, shape);
  }

 private:
  static constexpr double kBlurSigma = 16;
  DropdownShadow* shadow_;
  GlassBackdropCache* backdrop_;
};

}  // namespace

AnnotationDropdownPlacement annotationDropdownPlacement(std::optional<double> maxDropdownHeight,
                                                        std::optional<double> buttonTop, double buttonHeight,
                                                        double windowHeight) {
  if (!maxDropdownHeight) return {false, -kGap, std::nullopt};
  if (!buttonTop) return {false, -kGap, maxDropdownHeight};
  const double wanted = *maxDropdownHeight;
  const double above = std::max(*buttonTop - kGap - kEdge, 0.0);
  const double below = std::max(windowHeight - kEdge - (*buttonTop + buttonHeight) - kGap, 0.0);
  const bool opensBelow = above < wanted && above < below;
  return {opensBelow, opensBelow ? kGap : -kGap, std::min(wanted, opensBelow ? below : above)};
}

AnnotationStyleModule::AnnotationStyleModule(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
  setObjectName(id_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  divider_ = new AnnotationStyleDivider(this);
  button_ = new ModuleButton({}, this);
  row->addWidget(divider_, 0, Qt::AlignVCenter);
  row->addWidget(button_, 0, Qt::AlignVCenter);
}

AnnotationStyleModule::~AnnotationStyleModule() { removeFloating(); }

QRgb AnnotationStyleModule::labelColor() const {
  return config_.isOpen ? chromeOf(this).accent : AnnotationChrome::of(this).text;
}

void AnnotationStyleModule::setConfig(AnnotationStyleModuleConfig config) {
  QWidget* oldLabel = config_.label;
  AnnotationStyleDropdown* oldDropdown = config_.dropdown;
  config_ = std::move(config);
  auto* button = static_cast<ModuleButton*>(button_);
  button->setOnTap(config_.onTap);
  button->setLabel(config_.label);
  button->setFixedHeight(int(config_.height));
  divider_->setVisible(config_.showDivider);
  // Later: a tap inside them may be what rebuilt the bar.
  if (oldLabel && oldLabel != config_.label) {
    oldLabel->hide();
    oldLabel->deleteLater();
  }
  if (config_.dropdown) {
    // Kept hidden under the module until it floats.
    config_.dropdown->setParent(this);
    config_.dropdown->hide();
    config_.dropdown->setHeightLimit(std::nullopt);
  }
  if (floating_ && config_.dropdown) {
    // Rebuilt in place: the open panel takes the new content.
    config_.dropdown->setParent(floating_);
    config_.dropdown->show();
  }
  if (oldDropdown && oldDropdown != config_.dropdown) {
    oldDropdown->hide();
    oldDropdown->deleteLater();
  }
  update();
  syncOverlay();
}

void AnnotationStyleModule::syncOverlay() {
  watchAncestors();
  if (floating_) placeFloating();
  if (syncQueued_) return;
  syncQueued_ = true;
  // After the frame in which isOpen changed.
  QTimer::singleShot(0, this, [this] {
    syncQueued_ = false;
    if (config_.isOpen && isVisible()) showFloating();
    else removeFloating();
  });
}

void AnnotationStyleModule::showFloating() {
  if (!config_.dropdown) return;
  QWidget* root = window();
  if (!floating_) {
    floating_ = new FloatingDropdown(this, root);
    floating_->setObjectName(id_ + QStringLiteral("-dropdown"));
  }
  if (config_.dropdown->parentWidget() != floating_) config_.dropdown->setParent(floating_);
  config_.dropdown->show();
  placeFloating();
  floating_->show();
  floating_->raise();
}

void AnnotationStyleModule::removeFloating() {
  if (!floating_) return;
  if (config_.dropdown && config_.dropdown->parentWidget() == floating_) {
    config_.dropdown->hide();
    config_.dropdown->setParent(this);
    config_.dropdown->hide();
  }
  delete floating_;
  floating_ = nullptr;
}

AnnotationDropdownPlacement AnnotationStyleModule::placement() const {
  const QWidget* root = window();
  std::optional<double> top;
  if (button_->isVisible() && root) top = button_->mapTo(root, QPoint(0, 0)).y();
  return annotationDropdownPlacement(config_.maxDropdownHeight, top, button_->height(), root ? root->height() : 0);
}

void AnnotationStyleModule::placeFloating() {
  if (!floating_ || !config_.dropdown) return;
  QWidget* root = window();
  const AnnotationDropdownPlacement where = placement();
  config_.dropdown->setHeightLimit(where.maxHeight);
  const QSize panel(config_.dropdown->width(), config_.dropdown->sizeHint().height());
  config_.dropdown->setGeometry(QRect(QPoint(0, 0), panel));
  const QPoint buttonTopLeft = button_->mapTo(root, QPoint(0, 0));
  // Centred on the window's middle; vertically attached to the button.
  const int x = root->width() / 2 - panel.width() / 2;
  const int y = where.below ? buttonTopLeft.y() + button_->height() + int(where.gap)
                            : buttonTopLeft.y() + int(where.gap) - panel.height();
  floating_->setGeometry(QRect(QPoint(x, y), panel));
  floating_->setVisible(button_->isVisible());
  floating_->raise();
}

void AnnotationStyleModule::watchAncestors() {
  // Anything between the button and the window moving or resizing moves the button.
  QList<QPointer<QObject>> next;
  for (QWidget* up = this; up; up = up->parentWidget()) {
    next.append(up);
    if (up->isWindow()) break;
  }
  for (const QPointer<QObject>& old : watched_)
    if (old && !next.contains(old)) old->removeEventFilter(this);
  for (const QPointer<QObject>& now : next)
    if (!watched_.contains(now)) now->installEventFilter(this);
  watched_ = next;
}

bool AnnotationStyleModule::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (floating_ && (type == QEvent::Move || type == QEvent::Resize)) {
    placeFloating();
    // Once more after the layout that follows a window change has run.
    if (watched == window()) QTimer::singleShot(0, this, [this] { placeFloating(); });
  }
  // After the hide, not inside it: Qt is still walking the window's children, the drop-down among them.
  if (type == QEvent::Hide && watched == this) QTimer::singleShot(0, this, [this] { removeFloating(); });
  if (type == QEvent::Show && watched == this && config_.isOpen) syncOverlay();
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
