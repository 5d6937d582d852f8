#include "app/core/ai/catalog/cloud_credential_store.h"

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/secure_secret_store.h"

namespace app {

namespace {

bool keptAsIs(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// Injective: "_" always starts an escape, and "." (the separator) is escaped too.
QString encoded(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (keptAsIs(c)) out += c;
    else out += QLatin1Char('_') + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
  return out;
}

// Ids made of letters, digits, "-", "_" and "." were stored under themselves by earlier versions;
// only those may take over a secret stored that way, since any other id's old name was shared.
std::optional<QString> earlierName(const QString& prefix, const QString& providerId, const QString& suffix) {
  if (encoded(providerId) == providerId) return std::nullopt;
  for (QChar c : providerId)
    if (!keptAsIs(c) && c != QLatin1Char('_') && c != QLatin1Char('.')) return std::nullopt;
  return prefix + providerId + suffix;
}

// The callers above resume from here in the same call: one check covers them.
void ensureOpen(const common::Lifetime::Guard& store, const QString& name) {
  if (!store.alive()) throw StateError(QStringLiteral("credential access to %1 ended: the store was closed").arg(name));
}

const QString kApiKey = QStringLiteral("apiKey");
const QString kSecretPrefix = QStringLiteral("settings.ai.secret.");
const QString kLegacyPrefix = QStringLiteral("settings.ai.apiKey.");

}  // namespace

QString CloudCredentialStore::secretKeyFor(const QString& providerId, const QString& fieldId) {
  return kSecretPrefix + encoded(providerId) + QLatin1Char('.') + encoded(fieldId);
}

QString CloudCredentialStore::legacyApiKeyKeyFor(const QString& providerId) { return kLegacyPrefix + encoded(providerId); }

QCoro::Task<std::optional<QString>> CloudCredentialStore::secureRead(QString name, Freshness freshness) {
  if (cache_ && freshness == Freshness::cached)
    if (const auto hit = cache_->find(name)) co_return *hit;
  const common::Lifetime::Guard alive = lifetime_.guard();
  std::optional<QString> value = co_await secrets_.read(name);
  ensureOpen(alive, name);
  if (cache_) cache_->store(name, value);
  co_return value;
}

QCoro::Task<void> CloudCredentialStore::secureWrite(QString name, QString value) {
  if (cache_) cache_->invalidate(name);
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await secrets_.write(name, value);
  ensureOpen(alive, name);
  if (cache_) cache_->store(name, value);
}

QCoro::Task<void> CloudCredentialStore::secureRemove(QString name) {
  if (cache_) cache_->invalidate(name);
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await secrets_.remove(name);
  ensureOpen(alive, name);
  if (cache_) cache_->store(name, std::nullopt);
}

QCoro::Task<std::optional<QString>> CloudCredentialStore::read(QString providerId, QString fieldId, Freshness freshness) {
  const QString current = secretKeyFor(providerId, fieldId);
  std::optional<QString> value = co_await secureRead(current, freshness);
  if (value && !value->isEmpty()) co_return value;
  // Names earlier versions wrote: the same field under the old encoding, then the legacy key name.
  std::vector<QString> earlier;
  if (const auto old = earlierName(kSecretPrefix, providerId, QLatin1Char('.') + fieldId)) earlier.push_back(*old);
  if (fieldId == kApiKey) {
    earlier.push_back(legacyApiKeyKeyFor(providerId));
    if (const auto old = earlierName(kLegacyPrefix, providerId, QString())) earlier.push_back(*old);
  }
  for (const QString& name : earlier) {
    std::optional<QString> found = co_await secureRead(name, freshness);
    if (!found || found->isEmpty()) continue;
    co_await secureWrite(current, *found);
    co_return found;
  }
  co_return value;
}

QCoro::Task<std::optional<QString>> CloudCredentialStore::readApiKey(QString providerId) {
  return read(std::move(providerId), kApiKey, Freshness::fresh);
}

QCoro::Task<std::map<QString, QString>> CloudCredentialStore::readFields(QString providerId,
                                                                         std::vector<CloudCredentialField> fields,
                                                                         Freshness freshness) {
  std::map<QString, QString> values;
  for (const CloudCredentialField& field : fields) {
    const std::optional<QString> value = co_await read(providerId, field.id, freshness);
    if (value && !value->isEmpty()) values[field.id] = *value;
  }
  co_return values;
}

QCoro::Task<bool> CloudCredentialStore::credentialReady(QString providerId, std::vector<CloudCredentialField> fields,
                                                        Freshness freshness) {
  const std::map<QString, QString> values = co_await readFields(providerId, fields, freshness);
  for (const CloudCredentialField& field : fields) {
    if (!field.required) continue;
    const auto found = values.find(field.id);
    if (found == values.end() || found->second.trimmed().isEmpty()) co_return false;
  }
  co_return true;
}

QCoro::Task<void> CloudCredentialStore::write(QString providerId, QString fieldId, QString value) {
  const QString trimmed = value.trimmed();
  if (trimmed.isEmpty()) {
    co_await remove(providerId, fieldId);
    co_return;
  }
  co_await secureWrite(secretKeyFor(providerId, fieldId), trimmed);
  if (fieldId == kApiKey) co_await secureWrite(legacyApiKeyKeyFor(providerId), trimmed);
}

QCoro::Task<void> CloudCredentialStore::writeApiKey(QString providerId, QString key) {
  return write(std::move(providerId), kApiKey, std::move(key));
}

QCoro::Task<void> CloudCredentialStore::remove(QString providerId, QString fieldId) {
  co_await secureRemove(secretKeyFor(providerId, fieldId));
  if (const auto old = earlierName(kSecretPrefix, providerId, QLatin1Char('.') + fieldId)) co_await secureRemove(*old);
  if (fieldId != kApiKey) co_return;
  co_await secureRemove(legacyApiKeyKeyFor(providerId));
  if (const auto old = earlierName(kLegacyPrefix, providerId, QString())) co_await secureRemove(*old);
}

}  // namespace app
