#include "app/features/settings/ai/ai_settings_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/features/settings/ai/ai_editor_controls.h"
#include "app/features/settings/ai/ai_provider_editor_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

QString acknowledgementKey(const QString& providerId, CloudCapability capability) {
  return providerId + QLatin1Char(':') + capabilityName(capability);
}

}  // namespace

AiProviderRow::AiProviderRow(const AiProvider& provider, std::function<void()> onOpen, std::function<void()> onToggle,
                             QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), enabled_(provider.enabled) {
  setObjectName(QStringLiteral("ai-provider-row-") + provider.id);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(12);
  auto* text = new QVBoxLayout;
  text->setSpacing(6);
  const QString name = provider.name.trimmed();
  const bool enabled = provider.enabled;
  name_ = new TextBlock(name.isEmpty() ? CloudProviderCatalog::forId(provider.presetId).displayName : name, appFont(15, 600),
                        [enabled](const QWidget* w) {
                          return rgb(enabled ? colorsOf(w).text.primary : colorsOf(w).text.hint);
                        });
  name_->setWrap(false);
  text->addWidget(name_);
  for (CloudCapability c : configuredApplications(provider)) badges_ << applicationLabel(c);
  if (badges_.isEmpty()) badges_ << QStringLiteral("未配置功能");
  auto* badgeBox = new QWidget;
  auto* flow = new WrapLayout(6, 6, badgeBox);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& b : badges_) flow->addWidget(new SettingsStatusBadge(b, SettingsStatusKind::neutral));
  text->addWidget(badgeBox);
  row->addLayout(text, 1);
  switch_ = new AppSwitch(provider.enabled, [onToggle = std::move(onToggle)](bool) { onToggle(); });
  row->addWidget(switch_);
  row->addWidget(new AppIconView(AppGlyph::chevronRight, QSize(18, 18), QColor(0x8a, 0x8f, 0x98)));
}

QString AiProviderRow::displayName() const { return name_->text(); }

void AiProviderRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& c = colorsOf(this);
  p.setPen(QPen(rgb(c.divider.normal), 1));
  p.setBrush(rgb(c.bg.card));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void AiProviderRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
}

AiSettingsPage::AiSettingsPage(AiSettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);

  add_ = new SettingsActionButton(
      {QStringLiteral("添加云端供应商"), [this] { addProvider(); }, SettingsActionVariant::secondary, AppGlyph::add, 48});
  auto* addBox = new QWidget;
  auto* addColumn = new QVBoxLayout(addBox);
  addColumn->setContentsMargins(0, 8, 0, 12);
  addColumn->addWidget(add_);
  dots_ = new AppLoadingDots();
  auto* rows = new QWidget;
  rowsColumn_ = new QVBoxLayout(rows);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(10);
  const auto muted = [](const QWidget* w) { return rgb(colorsOf(w).text.secondary); };
  feedback_ = new TextBlock(QString(), appFont(12), muted);
  feedback_->setAlignment(Qt::AlignCenter);
  readFailure_ = new TextBlock(QString(), appFont(13), [](const QWidget* w) { return rgb(colorsOf(w).brand.dangerText); });
  readFailure_->setObjectName(QStringLiteral("ai-settings-read-failure"));
  list_ = new SettingsPageShell(QStringLiteral("云端模型设置"), {addBox, readFailure_, dots_, rows, feedback_});
  stack_->addWidget(list_);

  if (services_.controller) {
    connect(services_.controller, &AiSettingsController::stateChanged, this, &AiSettingsPage::apply);
    services_.controller->start();
    apply(services_.controller->state());
  }
}

QString AiSettingsPage::feedbackText() const { return feedback_->isVisible() ? feedback_->text() : QString(); }

QString AiSettingsPage::readFailureText() const { return readFailure_->isVisibleTo(list_) ? readFailure_->text() : QString(); }

void AiSettingsPage::apply(const AiSettingsState& state) {
  dots_->setVisible(state.isLoading);
  while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  rows_.clear();
  if (!state.isLoading) {
    for (const AiProvider& provider : state.providers) {
      const QString id = provider.id;
      auto* row = new AiProviderRow(provider, [this, id] { openProvider(id); }, [this, id] { toggleProvider(id); });
      rows_ << row;
      rowsColumn_->addWidget(row);
    }
  }
  feedback_->setText(state.feedback);
  feedback_->setVisible(!state.feedback.isEmpty());
  readFailure_->setText(state.readFailure.isEmpty() ? QString() : QString::fromUtf8(kUnreadableListMessage));
  readFailure_->setVisible(!state.readFailure.isEmpty());
}

void AiSettingsPage::openEditor(AiProvider provider, bool creating) {
  if (editor_) return;
  editor_ = new AiProviderEditorPage(std::move(provider), creating, services_);
  stack_->addWidget(editor_);
  stack_->setCurrentWidget(editor_);
  connect(editor_, &AiProviderEditorPage::closed, this, [this] {
    stack_->setCurrentWidget(list_);
    stack_->removeWidget(editor_);
    editor_->deleteLater();
    editor_ = nullptr;
  }, Qt::QueuedConnection);
}

void AiSettingsPage::addProvider() {
  const std::int64_t now = services_.nowMicros ? services_.nowMicros() : QDateTime::currentMSecsSinceEpoch() * 1000;
  openEditor(providerFromPreset(CloudProviderCatalog::customPreset(), now), true);
}

void AiSettingsPage::openProvider(const QString& providerId) {
  if (!services_.controller) return;
  if (const AiProvider* provider = services_.controller->state().provider(providerId)) openEditor(*provider, false);
}

QCoro::Task<void> AiSettingsPage::toggleProvider(QString providerId) {
  if (!services_.controller) co_return;
  const AiProvider* found = services_.controller->state().provider(providerId);
  if (!found) co_return;
  if (!found->enabled) {
    QList<CloudCapability> asked;
    for (CloudCapability c : configuredApplications(*found))
      if ((c == CloudCapability::ocr || c == CloudCapability::translation) &&
          !services_.acknowledgements->contains(acknowledgementKey(providerId, c)))
        asked << c;
    if (!asked.isEmpty()) {
      QPointer<AiSettingsPage> self(this);
      const std::optional<bool> agreed = co_await showCloudPrivacyDialog(this);
      if (!self) co_return;
      if (!agreed.value_or(false)) {
        apply(services_.controller->state());  // the switch stays off
        if (isVisible())
          AppFeedback::of(this).show(QStringLiteral("已取消启用云端能力，图片或文本不会上传"), {.tone = AppFeedbackTone::warning});
        co_return;
      }
      for (CloudCapability c : asked) services_.acknowledgements->insert(acknowledgementKey(providerId, c));
    }
  }
  co_await services_.controller->toggleProvider(providerId);
}

}  // namespace app
