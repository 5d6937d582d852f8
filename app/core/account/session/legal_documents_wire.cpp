#include "app/core/account/session/legal_documents_wire.h"

#include <QRegularExpression>

#include "common/json_fields.h"

namespace app::account {
namespace {

using common::Json;

QString textOf(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

LegalSection sectionOf(const Json& section) {
  LegalSection result{common::textOf(section, "title").value_or(QString()), {}};
  for (const QString& paragraph : common::textElements(section, "paragraphs")) result.paragraphs.push_back(paragraph);
  return result;
}

Json onlineRecord(const QString& id, const QString& revision, const Json& updatedAt, const Json& title,
                  const Json& sections) {
  return Json{{"version", (id + "." + revision).toStdString()},
              {"notice", ""},
              {"status", "published"},
              {"updatedAt", updatedAt},
              {"documents", Json::array({Json{{"id", id.toStdString()}, {"title", title}, {"sections", sections}}})}};
}

}  // namespace

LegalDocuments legalDocumentsFromRecord(const Json& record) {
  LegalDocuments documents{common::readText(record, "version"), common::readText(record, "updatedAt"), {}};
  if (const Json* list = common::readOptionalArray(record, "documents")) {
    for (const Json& document : *list) {
      const std::optional<QString> id = document.is_object() ? common::textOf(document, "id") : std::nullopt;
      if (!id) continue;
      LegalDocument& kept = documents.documents.emplace_back(LegalDocument{*id, common::textOf(document, "title").value_or(QString()), {}});
      if (const Json* sections = common::arrayOf(document, "sections"))
        for (const Json& section : *sections)
          if (section.is_object()) kept.sections.push_back(sectionOf(section));
    }
  }
  return documents;
}

Json markdownSections(const QString& markdown, const QString& title) {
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

std::pair<LegalDocuments, QString> readOnlineAgreement(const QString& id, const QByteArray& bytes) {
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

  const Json sections = markdownSections(textOf(markdown), textOf(title));
  if (sections.empty()) throw LegalDocumentError(QStringLiteral("协议正文为空"));
  const QString revisionText = QString::number(revision.get<std::int64_t>());
  return {legalDocumentsFromRecord(onlineRecord(id, revisionText, updatedAt, title, sections)), revisionText};
}

}  // namespace app::account
