#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/settings/ai_provider.h"
#include "common/serial_queue.h"

namespace app {

class AiSettingsRepository;

struct AiSettingsState {
  std::vector<AiProvider> providers;
  QString activeProviderId;
  bool isLoading = true;
  bool isSaving = false;
  QString feedback;
  int keyRevision = 0;
  // Why the stored list could not be read; while set nothing is written, so the stored text stays.
  QString readFailure;

  static AiSettingsState initial();
  // The first provider with this id, or nullptr.
  const AiProvider* provider(const QString& id) const;
};

// Shown while loading and kept when loading fails.
AiProvider defaultAiProvider();

// The first rule a draft breaks, with its message.
std::optional<QString> validateAiProviderDraft(const AiProvider& draft);
// A key travels only over https, or to a loopback host.
bool isKeySafeBaseUrl(const QString& baseUrl);
inline constexpr const char* kInsecureKeyUrlMessage = "带 API Key 的 Base URL 必须使用 https（本机地址除外）";
// The Secret Service refused a credential or its keyring prompt was cancelled.
inline constexpr const char* kCredentialsNotSavedMessage =
    "凭证未能保存到系统密钥环（Secret Service 拒绝或已取消），填写的内容仍保留；请解锁或创建密钥环后再保存";
inline constexpr const char* kUnreadableListMessage = "已保存的云端供应商配置无法读取，原内容已保留；修复前不会保存任何更改";

// The providers of the settings screens: one load, switches, draft saves with their key, and short
// feedback messages. Every write, switch or draft, runs through one queue and saves the state
// current when it runs, so neither loses the other.
class AiSettingsController : public QObject {
  Q_OBJECT

 public:
  using RepositorySource = std::function<AiSettingsRepository&()>;

  explicit AiSettingsController(RepositorySource repository,
                                std::chrono::milliseconds feedbackDuration = std::chrono::seconds(3),
                                QObject* parent = nullptr);

  const AiSettingsState& state() const { return state_; }

  // Starts the one load (not awaited); later calls do nothing.
  void start();
  QCoro::Task<void> toggleProvider(QString providerId);
  QCoro::Task<bool> saveProviderDraft(AiProvider draft, QString apiKey);
  std::optional<QString> validateProvider(const AiProvider& draft) const { return validateAiProviderDraft(draft); }

 signals:
  void stateChanged(const AiSettingsState& state);

 private:
  QCoro::Task<void> load();
  void setState(AiSettingsState state);
  void replaceProvider(const AiProvider& provider);
  void showFeedback(const QString& message);
  void clearFeedback();

  RepositorySource repository_;
  AiSettingsState state_ = AiSettingsState::initial();
  common::SerialQueue writes_;
  QTimer feedbackTimer_;
  bool started_ = false;
};

}  // namespace app
