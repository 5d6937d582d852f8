#include "app/features/chat/ai_model_menu.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/features/chat/ai_composer_placement.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"
#include "common/detached_task.h"

namespace app {

namespace {

// A provider's row: its name and a right chevron, in the accent colour for the selected provider.
// Pointing at it or tapping it opens its models.
class ProviderRow : public QWidget {
 public:
  ProviderRow(QString label, bool active, std::function<void()> onHover, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), active_(active), onHover_(std::move(onHover)) {
    setFixedHeight(composer_placement::kRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(chromeOf(this).accent);
    const QRect text = rect().adjusted(16, 0, -16 - 16 - 4, 0);
    painter.setFont(appFont(12));
    painter.setPen(active_ ? accent : QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).selectText));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(label_, Qt::ElideRight, text.width()));
    AppIcon(AppGlyph::chevronRight)
        .paint(painter, QRectF(width() - 16 - 16, (height() - 16) / 2.0, 16, 16),
               active_ ? accent : QColor::fromRgba(colorsOf(this).icon.normal));
  }
  void enterEvent(QEnterEvent* event) override {
    onHover_();
    QWidget::enterEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) onHover_();
  }

 private:
  QString label_;
  bool active_;
  std::function<void()> onHover_;
};

}  // namespace

std::vector<AiModelProviderEntry> modelProviderEntries(const AiChatState& state) {
  std::vector<AiModelProviderEntry> entries;
  for (const ConfiguredAiProvider& provider : state.providers) {
    if (!provider.enabled || !provider.credentialReady) continue;
    AiModelProviderEntry entry{provider, {}};
    for (const ConfiguredAiModel& model : provider.models)
      if (model.supportsTextChat()) entry.models.push_back(model);
    if (!entry.models.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

AiModelMenu::AiModelMenu(AiChatController& controller, QWidget* parent)
    : ChatControlButton(QString(), {}, parent), controller_(controller) {
  setObjectName(QStringLiteral("ai-model-menu"));
  setToolTip(QStringLiteral("选择模型"));
  setAccessibleName(QStringLiteral("选择模型"));
  closeTimer_.setSingleShot(true);
  closeTimer_.setInterval(kCloseDelayMs);
  connect(&closeTimer_, &QTimer::timeout, this, &AiModelMenu::close);
  connect(this, &ChatControlButton::clicked, this, [this] { common::runDetached(toggle(), "ai-chat", QStringLiteral("model menu")); });
}

AiModelMenu::~AiModelMenu() {
  if (overlay_) overlay_->closeWith();
}

void AiModelMenu::setState(const AiChatState& state) {
  if (const ConfiguredAiModel* model = state.activeModel()) setLabel(model->name.isEmpty() ? model->id : model->name);
  else setLabel(state.loadingConfiguration ? QStringLiteral("加载模型…") : QStringLiteral("未配置模型"));
}

QCoro::Task<void> AiModelMenu::toggle() {
  if (overlay_ || loading_) {
    close();
    co_return;
  }
  loading_ = true;
  QPointer<AiModelMenu> guard(this);
  auto reloading = controller_.loadConfiguration();
  co_await reloading;
  if (!guard) co_return;
  loading_ = false;
  if (!isVisible()) co_return;
  ChatMenuOverlay* overlay = ChatMenuOverlay::open(this);
  if (!overlay) co_return;
  entries_ = modelProviderEntries(controller_.state());
  const QRect button(mapTo(window(), QPoint(0, 0)), size());
  menuHeight_ = composer_placement::modelMenuHeight(int(entries_.size()));
  menuLeft_ = composer_placement::modelMenuLeft(button, overlay->width());
  menuTop_ = composer_placement::modelMenuTop(button, menuHeight_, overlay->height());
  opacity_ = toolWindowEffectiveOpacity(this);
  cancelClose();
  hoveredProviderId_.reset();
  overlay_ = overlay;
  overlay->onClosed = [guard](std::optional<QString>) {
    if (guard) guard->close();
  };
  buildProviderPanel();
}

void AiModelMenu::close() {
  closeTimer_.stop();
  entries_.clear();
  hoveredProviderId_.reset();
  if (ChatMenuOverlay* overlay = overlay_) {
    overlay_ = nullptr;
    overlay->closeWith();
  }
}

void AiModelMenu::scheduleClose() { closeTimer_.start(); }

void AiModelMenu::cancelClose() { closeTimer_.stop(); }

void AiModelMenu::hoverProvider(const QString& providerId) {
  cancelClose();
  if (hoveredProviderId_ == providerId) return;
  hoveredProviderId_ = providerId;
  buildModelPanel();
}

void AiModelMenu::select(const QString& providerId, const QString& modelId) {
  controller_.setModel(providerId, modelId);
  close();
}

ChatMenuSurface* AiModelMenu::addPanel(const QString& key, const QRect& place) {
  auto* surface = new ChatMenuSurface(opacity_, overlay_);
  surface->setObjectName(key);
  surface->onEnter = [this] { cancelClose(); };
  surface->onExit = [this] { scheduleClose(); };
  surface->setGeometry(place);
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(0);
  surface->show();
  return surface;
}

void AiModelMenu::buildProviderPanel() {
  const AiChatState& state = controller_.state();
  ChatMenuSurface* panel = addPanel(QStringLiteral("ai-model-provider-menu"),
                                    QRect(menuLeft_, menuTop_, composer_placement::kModelPanelWidth, menuHeight_));
  auto* rows = static_cast<QVBoxLayout*>(panel->layout());
  if (entries_.empty()) {
    auto* message = new QLabel(QStringLiteral("没有已启用模型"), panel);
    message->setObjectName(QStringLiteral("ai-model-menu-message"));
    message->setContentsMargins(16, 0, 16, 0);
    message->setFixedHeight(composer_placement::kRowHeight);
    message->setStyleSheet(QStringLiteral("color:%1;font-size:12px")
                               .arg(QColor::fromRgba(ToolWindowPalette::of(themeOf(panel)).menuTextDisabled).name()));
    rows->addWidget(message);
  }
  for (const AiModelProviderEntry& entry : entries_) {
    const QString id = entry.provider.id;
    rows->addWidget(new ProviderRow(entry.provider.name, id == state.providerId, [this, id] { hoverProvider(id); }, panel));
  }
  rows->addStretch(1);
}

// Only the model panel changes with the pointed provider; the provider panel under the pointer stays.
void AiModelMenu::buildModelPanel() {
  if (!overlay_) return;
  if (modelPanel_) modelPanel_->deleteLater();
  const auto hovered = std::ranges::find_if(entries_, [this](const AiModelProviderEntry& e) { return e.provider.id == hoveredProviderId_; });
  if (hovered == entries_.end()) return;
  const int index = int(hovered - entries_.begin());
  const AiModelProviderEntry& entry = *hovered;
  const AiChatState& state = controller_.state();
  const int height = composer_placement::modelMenuHeight(int(entry.models.size()));
  modelPanel_ = addPanel(QStringLiteral("ai-model-submenu"),
                         QRect(composer_placement::modelSubmenuLeft(menuLeft_, overlay_->width()),
                               composer_placement::modelSubmenuTop(index, height, menuTop_, overlay_->height()),
                               composer_placement::kModelPanelWidth, height));
  auto* rows = static_cast<QVBoxLayout*>(modelPanel_->layout());
  for (const ConfiguredAiModel& model : entry.models) {
    const bool selected = entry.provider.id == state.providerId && model.id == state.modelId;
    auto* item = new ChatMenuItem(model.name.isEmpty() ? model.id : model.name, true, selected,
                                  [this, providerId = entry.provider.id, modelId = model.id] { select(providerId, modelId); }, 16,
                                  modelPanel_);
    item->setObjectName(QStringLiteral("ai-model-option-") + model.id);
    rows->addWidget(item);
  }
  rows->addStretch(1);
}

}  // namespace app
