#include "app/core/account/session/legal_documents.h"

#include <QDateTime>
#include <QFile>

#include <stdexcept>

#include "app/core/account/session/api_client_wire.h"
#include "app/core/account/session/legal_documents_wire.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/crypto.h"

namespace app::account {
namespace {

using common::Json;

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
Json confirmationRecord(const QString& version, Json urls, Json viewed, const QString& scope, Json documents) {
  return Json{{"version", version.toStdString()},
              {"source", "online"},
              {"bundledSnapshotVersion", version.toStdString()},
              {"onlineUrls", std::move(urls)},
              {"viewedRevisions", std::move(viewed)},
              {"confirmedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
              {"scope", scope.toStdString()},
              {"documents", std::move(documents)},
              {"details", Json::object()}};
}

}  // namespace

const LegalDocument& LegalDocuments::document(const QString& id) const {
  for (const LegalDocument& document : documents)
    if (document.id == id) return document;
  throw std::out_of_range("no legal document " + id.toStdString());
}

const QList<std::pair<QString, QString>>& LegalDocuments::documentTitles() {
  static const QList<std::pair<QString, QString>> titles{{QString::fromUtf8("terms"), QString::fromUtf8("用户协议")},
                                                         {QString::fromUtf8("privacy"), QString::fromUtf8("隐私政策")}};
  return titles;
}

QUrl LegalDocumentStore::defaultServiceBase() {
  QUrl url;
  url.setScheme(QString::fromUtf8("https"));
  url.setHost(ApiClient::serviceHost());
  url.setPort(88);
  return url;
}

ai::AiHttpExchange::Timeouts LegalDocumentStore::defaultTimeouts() {
  using namespace std::chrono_literals;
  return {.connect = 15s, .send = 15s, .receive = 15s};
}

QString LegalDocumentStore::agreementIdentifier(const QString& id) {
  if (id == QLatin1String("terms")) return QString::fromUtf8("5f1c3e0a9b7d4c2e8a6f0b1d3c5e7a90");
  if (id == QLatin1String("privacy")) return QString::fromUtf8("a2d4f6b8c0e1437598b6d2f0e4a6c8b1");
  return QString();
}

LegalDocumentStore::LegalDocumentStore(Prefs& prefs) : LegalDocumentStore(prefs, Config{}) {}

LegalDocumentStore::LegalDocumentStore(Prefs& prefs, Config config)
    : prefs_(prefs), serviceBase_(std::move(config.serviceBase)), assetPath_(std::move(config.assetPath)),
      timeouts_(config.timeouts) {}

const LegalDocuments& LegalDocumentStore::load() {
  if (packaged_) return *packaged_;
  QFile file(assetPath_);
  if (!file.open(QIODevice::ReadOnly)) throw StateError(QString::fromUtf8("无法读取协议文件：") + assetPath_);
  const auto record = common::parseJson(file.readAll().toStdString());
  if (!record || !record->is_object()) throw StateError(QString::fromUtf8("协议文件格式无效：") + assetPath_);
  packaged_ = legalDocumentsFromRecord(*record);
  return *packaged_;
}

QUrl LegalDocumentStore::pageUrl(const QString& id) const {
  const QString identifier = agreementIdentifier(id);
  if (identifier.isEmpty()) return QUrl();
  QUrl url = serviceBase_;
  url.setPath(QString::fromUtf8("/api/public/agreements/") + identifier + QString::fromUtf8("/page"));
  return url;
}

namespace {

ai::AiHttpExchange::Headers jsonAccept() { return {{"Accept", "application/json"}}; }

}  // namespace

QCoro::Task<LegalDocuments> LegalDocumentStore::loadOnline(QString id) {
  const QString identifier = agreementIdentifier(id);
  if (identifier.isEmpty()) throw InvalidArgumentError(QString::fromUtf8("id: no online agreement named ") + id);
  QUrl url = serviceBase_;
  url.setPath(QString::fromUtf8("/api/public/agreements/") + identifier);
  const auto revisions = viewedRevisions_;
  // Read directly, without the sign-in header of the service API client.
  const ai::AiHttpReply reply = co_await ai::fetchHttp("GET", url, jsonAccept(), QByteArray(), timeouts_);
  auto [documents, revision] = readOnlineAgreement(id, reply.body);
  revisions->insert(id, revision);
  co_return documents;
}

QString LegalDocumentStore::confirmationKey(const QString& scope, const QString& account) {
  return QString::fromUtf8("legal.confirmation.") + scope + "." + common::sha256Hex(account.toUtf8());
}

QCoro::Task<void> LegalDocumentStore::record(QString scope, QString account) {
  const QString version = load().version;
  Json urls = Json::object(), viewed = Json::object(), documents = Json::array();
  for (const auto& [id, title] : LegalDocuments::documentTitles()) {
    urls[id.toStdString()] = pageUrl(id).toString().toStdString();
    if (viewedRevisions_->contains(id)) viewed[id.toStdString()] = viewedRevisions_->value(id).toStdString();
    documents.push_back(id.toStdString());
  }
  const Json record = confirmationRecord(version, std::move(urls), std::move(viewed), scope, std::move(documents));
  const bool saved =
      co_await prefs_.setString(confirmationKey(scope, account), QString::fromStdString(common::writeJson(record)));
  if (!saved) throw StateError(QString::fromUtf8("无法保存协议确认记录"));
}

}  // namespace app::account
