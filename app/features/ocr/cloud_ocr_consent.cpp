#include "app/features/ocr/cloud_ocr_consent.h"

#include "app/core/foundation/storage/prefs.h"
#include "common/json.h"

namespace app {

namespace {

const QString kConsentKey = QStringLiteral("settings.ocrCloudConsent");

common::Json consentedProviders(const std::optional<QString>& stored) {
  if (!stored) return common::Json::array();
  std::optional<common::Json> list = common::parseJson(stored->toStdString());
  return list && list->is_array() ? *list : common::Json::array();
}

}  // namespace

QCoro::Task<bool> CloudOcrConsent::ensure(QString providerId, QString label) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  common::Json providers = common::Json::array();
  if (prefs_) {
    QString again = kConsentKey;
    const std::optional<QString> latest = co_await prefs_->getString(std::move(again));
    if (!alive.alive()) co_return false;
    providers = consentedProviders(latest);
  }
  for (const common::Json& id : providers)
    if (id.is_string() && QString::fromStdString(id.get<std::string>()) == providerId) co_return true;
  if (!ask_) co_return false;
  QCoro::Task<bool> asking = ask_(providerId, label);
  const bool agreed = co_await std::move(asking);
  if (!agreed || !alive.alive()) co_return false;
  if (prefs_) {
    // Read again: another window may have added a provider while the question was open.
    QString again = kConsentKey;
    const std::optional<QString> latest = co_await prefs_->getString(std::move(again));
    if (!alive.alive()) co_return false;
    providers = consentedProviders(latest);
    providers.push_back(providerId.toStdString());
    QString value = QString::fromStdString(common::writeJson(providers));
    QString target = kConsentKey;
    co_await prefs_->setString(std::move(target), std::move(value));
  }
  co_return true;
}

}  // namespace app
