#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/json.h"

namespace app {
class Prefs;
}

namespace app::account {

// An online agreement that could not be read: "协议响应无效", "协议正文无效", "协议正文为空".
class LegalDocumentError : public std::runtime_error {
 public:
  explicit LegalDocumentError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A documents record: {"version", "updatedAt", "documents": [{"id", "title", "sections"}]}.
class LegalDocuments {
 public:
  explicit LegalDocuments(common::Json record) : record_(std::move(record)) {}
  const common::Json& record() const { return record_; }
  // Throw common::JsonTypeError when the member is not a text; document() throws
  // std::out_of_range for an unknown id.
  QString version() const;
  QString updatedAt() const;
  const common::Json& document(const QString& id) const;

  // "terms" = "用户协议", "privacy" = "隐私政策", in this order.
  static const QList<std::pair<QString, QString>>& documentTitles();
  // The markdown of an online agreement as sections [{"title", "paragraphs"}]; empty when none.
  static common::Json markdownSections(const QString& markdown, const QString& title);

 private:
  common::Json record_;
};

// The engine's legal documents: the packaged record (read once), the agreements read online in
// this run and the consent records in the preference store.
struct LegalDocumentStoreConfig;

class LegalDocumentStore {
 public:
  using Config = LegalDocumentStoreConfig;
  static QUrl defaultServiceBase();
  static ai::AiHttpExchange::Timeouts defaultTimeouts();
  // The fixed agreement identifier of "terms" or "privacy"; empty for any other id.
  static QString agreementIdentifier(const QString& id);

  explicit LegalDocumentStore(Prefs& prefs);
  LegalDocumentStore(Prefs& prefs, Config config);

  // Throws StateError when the asset cannot be read or is no JSON object.
  const LegalDocuments& load();
  // The agreement's web page; empty for an unknown id.
  QUrl pageUrl(const QString& id) const;
  // Throws InvalidArgumentError for an unknown id, LegalDocumentError, or ai::AiHttpError.
  QCoro::Task<LegalDocuments> loadOnline(QString id);
  // Throws StateError "无法保存协议确认记录" when the preference store refuses the write.
  QCoro::Task<void> record(QString scope, QString account = QString(), common::Json details = common::Json::object());
  static QString confirmationKey(const QString& scope, const QString& account);

 private:
  Prefs& prefs_;
  QUrl serviceBase_;
  QString assetPath_;
  ai::AiHttpExchange::Timeouts timeouts_;
  std::optional<LegalDocuments> packaged_;
  std::shared_ptr<QHash<QString, QString>> viewedRevisions_ = std::make_shared<QHash<QString, QString>>();
};

struct LegalDocumentStoreConfig {
  QUrl serviceBase = LegalDocumentStore::defaultServiceBase();  // scheme, host and port of the service
  QString assetPath = QStringLiteral(":/assets/legal/documents.json");
  ai::AiHttpExchange::Timeouts timeouts = LegalDocumentStore::defaultTimeouts();
};

}  // namespace app::account
