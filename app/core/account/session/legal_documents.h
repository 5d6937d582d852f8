#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/coded_failure.h"

namespace app {
class Prefs;
}

namespace app::account {

// An online agreement that could not be read: "协议响应无效", "协议正文无效", "协议正文为空";
// what() is the message.
class LegalDocumentError : public common::CodedFailure {
 public:
  explicit LegalDocumentError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("LEGAL_DOCUMENT_INVALID"), message, nullptr) {}
};

struct LegalSection {
  QString title;
  QStringList paragraphs;
};

struct LegalDocument {
  QString id;
  QString title;
  std::vector<LegalSection> sections;
};

// A documents record: the packaged one, or one online agreement.
struct LegalDocuments {
  QString version;
  QString updatedAt;
  std::vector<LegalDocument> documents;

  // Throws std::out_of_range for an unknown id.
  const LegalDocument& document(const QString& id) const;
  // "terms" = "用户协议", "privacy" = "隐私政策", in this order.
  static const QList<std::pair<QString, QString>>& documentTitles();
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

  // Throws StateError when the asset cannot be read or is no JSON object, common::JsonTypeError
  // when a member has the wrong kind.
  const LegalDocuments& load();
  // The agreement's web page; empty for an unknown id.
  QUrl pageUrl(const QString& id) const;
  // Throws InvalidArgumentError for an unknown id, LegalDocumentError, or ai::AiHttpError.
  QCoro::Task<LegalDocuments> loadOnline(QString id);
  // Throws StateError "无法保存协议确认记录" when the preference store refuses the write.
  QCoro::Task<void> record(QString scope, QString account = QString());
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
