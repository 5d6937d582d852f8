#include "app/main/secret_service_gate.h"

#include <QPointer>

#include "app/app/router/app_router.h"
#include "app/app/router/pending_page.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/shared/widgets/app_feedback.h"
#include "common/detached_task.h"
#include "common/log.h"

namespace app {
namespace {

constexpr const char* kNoStorage = "this program was started without its secure storage plug-in";

QCoro::Task<std::optional<QString>> ask(platform::SecureStorage* storage) {
  if (!storage) co_return QString::fromUtf8(kNoStorage);
  SecureSecretStore secrets(*storage);
  co_return co_await secrets.unreachableReason();
}

}  // namespace

PageUnavailableReason secureStorageMissing(const QString& stored) {
  return {QStringLiteral("未加载安全存储插件"),
          stored + QStringLiteral("保存在系统的 Secret Service 中，但本程序启动时没有加载安全存储插件。"
                                  "请重新安装 Tolvane 后再启动。"),
          {}, {}};
}

SecretServiceGate::SecretServiceGate(platform::SecureStorage* storage, std::function<AppRouter*()> router, QObject* parent)
    : QObject(parent), storage_(storage), router_(std::move(router)) {
  if (!storage_) problem_ = QString::fromUtf8(kNoStorage);
}

void SecretServiceGate::check() {
  common::runDetached([](QPointer<SecretServiceGate> self) -> QCoro::Task<void> {
    std::optional<QString> problem = co_await ask(self->storage_);
    if (!self) co_return;
    if (problem) common::debugLog("secrets", QStringLiteral("the Secret Service does not answer: ") + *problem);
    self->problem_ = std::move(problem);
  }(this), "secrets", QStringLiteral("Secret Service check"));
}

std::function<QWidget*()> SecretServiceGate::page(QString path, QString title, QString stored,
                                                  std::function<QWidget*()> page) {
  return [this, path = std::move(path), title = std::move(title), stored = std::move(stored),
          page = std::move(page)]() -> QWidget* {
    if (!problem_ && page) return page();
    if (!storage_) return new PendingPage(title, secureStorageMissing(stored));
    return new PendingPage(
        title, PageUnavailableReason{
                   QStringLiteral("无法连接系统的 Secret Service"),
                   stored + QStringLiteral("保存在系统的 Secret Service（如 GNOME 密钥环、KeePassXC）中。"
                                           "请启动 Secret Service 并解锁密钥环后重试。"),
                   QStringLiteral("重试"), [this, path](QWidget* shown) { retry(path, shown); }});
  };
}

void SecretServiceGate::retry(const QString& path, QWidget* pendingPage) {
  common::runDetached([](QPointer<SecretServiceGate> self, QString route, QPointer<QWidget> shown) -> QCoro::Task<void> {
    std::optional<QString> problem = co_await ask(self ? self->storage_ : nullptr);
    if (!self || !shown) co_return;
    self->problem_ = std::move(problem);
    AppRouter* router = self->router_ ? self->router_() : nullptr;
    if (self->problem_ || !router || !reopenInPlace(*router, shown, route))
      AppFeedback::of(shown).show(QStringLiteral("仍无法连接 Secret Service"), {.tone = AppFeedbackTone::warning});
  }(this, path, pendingPage), "secrets", QStringLiteral("Secret Service retry"));
}

}  // namespace app
