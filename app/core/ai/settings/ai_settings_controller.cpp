#include "app/core/ai/settings/ai_settings_controller.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

AiSettingsState AiSettingsState::initial() {
  AiSettingsState state;
  state.providers = {defaultAiProvider()};
  state.activeProviderId = state.providers.front().id;
  return state;
}

const AiProvider* AiSettingsState::provider(const QString& id) const {
  for (const AiProvider& p : providers)
    if (p.id == id) return &p;
  return nullptr;
}

AiProvider defaultAiProvider() {
  AiProvider p;
  p.id = QStringLiteral("minimax");
  p.name = QStringLiteral("MiniMax");
  p.baseUrl = QStringLiteral("https://api.minimaxi.com/v1/chat/completions");
  p.model = QStringLiteral("MiniMax-M3");
  AiModel m;
  m.id = QStringLiteral("MiniMax-M3");
  m.name = QStringLiteral("MiniMax M3");
  p.models = {m};
  p.regionId = QStringLiteral("custom");
  p.capabilities = {CloudCapability::aiChat};
  return p;
}

bool isKeySafeBaseUrl(const QString& baseUrl) {
  return ai::AiHttpExchange::isAllowedUrl(QUrl(baseUrl.trimmed(), QUrl::StrictMode));
}

std::optional<QString> validateAiProviderDraft(const AiProvider& draft) {
  const QUrl url(draft.baseUrl.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty() ||
      !url.userInfo().isEmpty())
    return QStringLiteral("Base URL 必须是无凭据的 http/https 地址");
  if (draft.name.trimmed().isEmpty()) return QStringLiteral("名称不能为空");
  bool retired = isLegacyCloudModelId(draft.model);
  for (const AiModel& m : draft.models) retired = retired || isLegacyCloudModelId(m.id);
  if (retired) return QStringLiteral("TextTranslate 已退市，请改用腾讯 TokenHub 模型");
  if (draft.timeoutSeconds < 5 || draft.timeoutSeconds > 120) return QStringLiteral("超时时间必须在 5-120 秒之间");
  return std::nullopt;
}

AiSettingsController::AiSettingsController(RepositorySource repository, std::chrono::milliseconds feedbackDuration,
                                           QObject* parent)
    : QObject(parent), repository_(std::move(repository)), writes_(this) {
  feedbackTimer_.setSingleShot(true);
  feedbackTimer_.setInterval(feedbackDuration);
}

void AiSettingsController::start() {
  if (started_) return;
  started_ = true;
  load();
}

void AiSettingsController::setState(AiSettingsState state) {
  state_ = std::move(state);
  emit stateChanged(state_);
}

QCoro::Task<void> AiSettingsController::load() {
  QPointer<AiSettingsController> self(this);
  std::optional<AiSettingsSnapshot> snapshot;
  QString failure;
  bool damaged = false;
  try {
    snapshot = co_await repository_().load();
  } catch (const AiProviderListDamaged& e) {
    damaged = true;
    failure = QString::fromStdString(e.what());
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (!self) co_return;
  AiSettingsState next = state_;
  next.isLoading = false;
  if (!snapshot) {
    common::debugLog("ai-settings", QStringLiteral("provider list not loaded: ") + failure);
    next.readFailure = failure;
    setState(std::move(next));
    showFeedback(damaged ? QString::fromUtf8(kUnreadableListMessage) : QStringLiteral("本地配置读取失败，已使用默认供应商"));
    co_return;
  }
  next.providers = std::move(snapshot->providers);
  if (next.providers.empty()) next.activeProviderId.clear();
  else if (!next.provider(snapshot->activeProviderId)) next.activeProviderId = next.providers.front().id;
  else next.activeProviderId = snapshot->activeProviderId;
  setState(std::move(next));
}

void AiSettingsController::replaceProvider(const AiProvider& provider) {
  clearFeedback();
  AiSettingsState next = state_;
  for (AiProvider& p : next.providers)
    if (p.id == provider.id) p = provider;
  setState(std::move(next));
}

QCoro::Task<void> AiSettingsController::toggleProvider(QString providerId) {
  const AiProvider* found = state_.provider(providerId);
  if (!found || state_.isLoading) co_return;
  if (!state_.readFailure.isEmpty()) {
    showFeedback(QString::fromUtf8(kUnreadableListMessage));
    co_return;
  }
  AiProvider flipped = *found;
  flipped.enabled = !flipped.enabled;
  replaceProvider(flipped);
  QPointer<AiSettingsController> self(this);
  try {
    co_await writes_.run([this]() -> QCoro::Task<void> {
      co_await repository_().save(state_.providers, state_.activeProviderId);
    });
  } catch (...) {
    const QString text = common::exceptionText(std::current_exception());
    if (self) showFeedback(QStringLiteral("开关状态保存失败：") + text);
  }
}

QCoro::Task<bool> AiSettingsController::saveProviderDraft(AiProvider draft, QString apiKey) {
  if (const std::optional<QString> message = validateProvider(draft)) {
    showFeedback(*message);
    co_return false;
  }
  const QString key = apiKey.trimmed();
  if ((!key.isEmpty() || draft.hasKey || draft.credentialReady) && !isKeySafeBaseUrl(draft.baseUrl)) {
    showFeedback(QString::fromUtf8(kInsecureKeyUrlMessage));
    co_return false;
  }
  if (state_.isLoading) {
    // Saving now would write the list over providers not read yet.
    showFeedback(QStringLiteral("正在读取本地配置，请稍后再保存"));
    co_return false;
  }
  if (!state_.readFailure.isEmpty()) {
    showFeedback(QString::fromUtf8(kUnreadableListMessage));
    co_return false;
  }
  if (!state_.provider(draft.id)) {
    for (const AiProvider& p : state_.providers) {
      if (p.name == draft.name) {
        showFeedback(QStringLiteral("显示名称已存在，请换一个名称"));
        co_return false;
      }
    }
  }
  clearFeedback();
  {
    AiSettingsState saving = state_;
    saving.isSaving = true;
    setState(std::move(saving));
  }
  QPointer<AiSettingsController> self(this);
  bool created = false;
  bool keyRefused = false;
  try {
    // The settings window may close while the keyring or the store is busy: nothing of the
    // controller is touched after a wait that outlived it.
    co_await writes_.run([this, &self, &draft, &key, &created, &keyRefused]() -> QCoro::Task<void> {
      if (!key.isEmpty()) {
        try {
          co_await repository_().writeApiKey(draft.id, key);
        } catch (...) {
          keyRefused = true;
          throw;
        }
      }
      if (!self) co_return;
      AiProvider stored = draft;
      stored.hasKey = draft.hasKey || !key.isEmpty();
      stored.credentialReady = draft.credentialReady || !key.isEmpty();
      std::vector<AiProvider> providers = state_.providers;
      QString active = state_.activeProviderId;
      auto existing = std::find_if(providers.begin(), providers.end(), [&](const AiProvider& p) { return p.id == draft.id; });
      created = existing == providers.end();
      if (created) {
        providers.push_back(stored);
        active = stored.id;
      } else {
        *existing = stored;
      }
      co_await repository_().save(providers, active);
      if (!self) co_return;
      AiSettingsState next = state_;
      next.providers = std::move(providers);
      next.activeProviderId = std::move(active);
      next.isSaving = false;
      ++next.keyRevision;
      setState(std::move(next));
    });
  } catch (...) {
    const QString text = common::exceptionText(std::current_exception());
    if (!self) co_return false;
    AiSettingsState next = state_;
    next.isSaving = false;
    setState(std::move(next));
    if (keyRefused) common::debugLog("ai-settings", QStringLiteral("API key not saved: ") + text);
    showFeedback(keyRefused ? QString::fromUtf8(kCredentialsNotSavedMessage) : QStringLiteral("保存失败：") + text);
    co_return false;
  }
  if (!self) co_return true;
  // Only a key that was written is reported as saved.
  if (key.isEmpty()) showFeedback(QStringLiteral("已保存"));
  else showFeedback(created ? QStringLiteral("API Key 已添加") : QStringLiteral("API Key 已保存"));
  co_return true;
}

void AiSettingsController::showFeedback(const QString& message) {
  feedbackTimer_.stop();
  feedbackTimer_.disconnect(this);
  AiSettingsState next = state_;
  next.feedback = message;
  setState(std::move(next));
  connect(&feedbackTimer_, &QTimer::timeout, this, [this, message] {
    if (state_.feedback == message) {
      AiSettingsState cleared = state_;
      cleared.feedback.clear();
      setState(std::move(cleared));
    }
  });
  feedbackTimer_.start();
}

void AiSettingsController::clearFeedback() {
  feedbackTimer_.stop();
  if (state_.feedback.isEmpty()) return;
  AiSettingsState next = state_;
  next.feedback.clear();
  setState(std::move(next));
}

}  // namespace app
