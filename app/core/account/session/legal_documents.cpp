#include "app/core/account/session/legal_documents.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "app/core/account/session/api_client.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/crypto.h"
#include "common/json_fields.h"

namespace app::account {
namespace {

using common::Json;

QString textOf(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// Built outside the coroutines: GCC 12 miscompiles braced JSON literals inside them.
Json onlineRecord(const QString& id, const QString& revision, const Json& updatedAt, const Json& title,
                  const Json& sections) {
  return Json{{"version", (id + "." + revision).toStdString()},
              {"notice", ""},
              {"status", "published"},
              {"updatedAt", updatedAt},
              {"documents", Json::array({Json{{"id", id.toStdString()}, {"title", title}, {"sections", sections}}})}};
}

Json confirmationRecord(const QString& version, Json urls, Json viewed, const QString& scope, Json documents,
                        Json details) {
  return Json{{"version", version.toStdString()},
              {"source", "online"},
              {"bundledSnapshotVersion", version.toStdString()},
              {"onlineUrls", std::move(urls)},
              {"viewedRevisions", std::move(viewed)},
              {"confirmedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
              {"scope", scope.toStdString()},
              {"documents", std::move(documents)},
              {"details", std::move(details)}};
}

}  // namespace

QString LegalDocuments::version() const { return QString::fromStdString(common::readString(record_, "version")); }

QString LegalDocuments::updatedAt() const { return QString::fromStdString(common::readString(record_, "updatedAt")); }

const Json& LegalDocuments::document(const QString& id) const {
  if (const Json* documents = record_.is_object() ? common::readOptionalArray(record_, "documents") : nullptr)
    for (const Json& document : *documents)
      if (document.is_object() && document.value("id", Json()) == Json(id.toStdString())) return document;
  throw std::out_of_range("no legal document " + id.toStdString());
}

const QList<std::pair<QString, QString>>& LegalDocuments::documentTitles() {
  static const QList<std::pair<QString, QString>> titles{{QString::fromUtf8("terms"), QString::fromUtf8("用户协议")},
                                                         {QString::fromUtf8("privacy"), QString::fromUtf8("隐私政策")}};
  return titles;
}

Json LegalDocuments::markdownSections(const QString& markdown, const QString& title) {
  QString text = markdown;
  text.replace(QString::fromUtf8("\r\n"), QString::fromUtf8("\n"));
  static const QRegularExpression blankLine(QString::fromUtf8("\\n\\s*\\n"));
  Json sections = Json::array();
  for (const QString& raw : text.split(blankLine)) {
    const QString block = raw.trimmed();
    if (block.isEmpty() || block == QString::fromUtf8("# ") + title) continue;
    if (block.startsWith(QString::fromUtf8("## "))) {
      sections.push_back(Json{{"title", block.mid(3).trimmed().toStdString()}, {"paragraphs", Json::array()}});
      continue;
    }
    if (sections.empty()) sections.push_back(Json{{"title", ""}, {"paragraphs", Json::array()}});
    sections.back()["paragraphs"].push_back(block.toStdString());
  }
  return sections;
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
  packaged_.emplace(*record);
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

// The JSON form of an online agreement as a one-document record, and its revision.
std::pair<LegalDocuments, QString> parseOnlineAgreement(const QString& id, const QByteArray& bytes) {
  const auto body = common::parseJson(bytes.toStdString());
  const Json* data = nullptr;
  if (body && body->is_object()) {
    const auto code = body->find("code");
    const auto found = body->find("data");
    if (code != body->end() && code->is_number() && code->get<double>() == 0 && found != body->end() &&
        found->is_object())
      data = &*found;
  }
  if (!data) throw LegalDocumentError(QStringLiteral("协议响应无效"));

  static const QRegularExpression datePattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const auto field = [data](const char* key) { return data->contains(key) ? (*data)[key] : Json(); };
  const Json markdown = field("contentMarkdown"), updatedAt = field("updatedAt"), revision = field("revision"),
             title = field("title");
  const bool contentOk = markdown.is_string() && !textOf(markdown).trimmed().isEmpty() && updatedAt.is_string() &&
                         datePattern.match(textOf(updatedAt)).hasMatch() && revision.is_number_integer() &&
                         revision.get<std::int64_t>() > 0 && title.is_string();
  if (!contentOk) throw LegalDocumentError(QStringLiteral("协议正文无效"));

  const Json sections = LegalDocuments::markdownSections(textOf(markdown), textOf(title));
  if (sections.empty()) throw LegalDocumentError(QStringLiteral("协议正文为空"));
  const QString revisionText = QString::number(revision.get<std::int64_t>());
  return {LegalDocuments(onlineRecord(id, revisionText, updatedAt, title, sections)), revisionText};
}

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
  auto [documents, revision] = parseOnlineAgreement(id, reply.body);
  revisions->insert(id, revision);
  co_return documents;
}

QString LegalDocumentStore::confirmationKey(const QString& scope, const QString& account) {
  return QString::fromUtf8("legal.confirmation.") + scope + "." + common::sha256Hex(account.toUtf8());
}

QCoro::Task<void> LegalDocumentStore::record(QString scope, QString account, Json details) {
  const QString version = load().version();
  Json urls = Json::object(), viewed = Json::object(), documents = Json::array();
  for (const auto& [id, title] : LegalDocuments::documentTitles()) {
    urls[id.toStdString()] = pageUrl(id).toString().toStdString();
    if (viewedRevisions_->contains(id)) viewed[id.toStdString()] = viewedRevisions_->value(id).toStdString();
    documents.push_back(id.toStdString());
  }
  const Json record = confirmationRecord(version, std::move(urls), std::move(viewed), scope, std::move(documents), std::move(details));
  const bool saved =
      co_await prefs_.setString(confirmationKey(scope, account), QString::fromStdString(common::writeJson(record)));
  if (!saved) throw StateError(QString::fromUtf8("无法保存协议确认记录"));
}

}  // namespace app::account
