#include "app/core/history/history_record_messages.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

#include "common/json_fields.h"

namespace app {

using common::Json;
using common::jsonOrNull;
using common::jsonText;
using common::jsonTruncated;

namespace {

std::optional<HistoryAsset> assetFromJson(const Json& value, bool withPath) {
  if (!value.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const auto id = text("id");
  const auto recordId = text("recordId");
  const auto locationId = text("locationId");
  const auto relativePath = text("relativePath");
  const auto roleName = text("role");
  const auto role = roleName ? assetRoleNamed(*roleName) : std::nullopt;
  if (!id || !recordId || !locationId || !relativePath || !role) return std::nullopt;
  HistoryAsset asset;
  asset.id = *id;
  asset.recordId = *recordId;
  asset.locationId = *locationId;
  asset.role = *role;
  asset.relativePath = *relativePath;
  asset.sha256 = jsonText(value, "sha256").value_or(QString());
  asset.byteSize = jsonTruncated(value, "byteSize").value_or(0);
  if (withPath) asset.path = jsonText(value, "path");
  return asset;
}

std::optional<std::uint32_t> hexArgb(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
  static const QRegularExpression pattern(QStringLiteral("^(?:[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  if (text.size() == 6) text.prepend(QStringLiteral("FF"));
  return text.toUInt(nullptr, 16);
}

}  // namespace

Json historyJson(const HistoryAsset& asset) {
  return Json{{"id", asset.id.toStdString()},
              {"recordId", asset.recordId.toStdString()},
              {"locationId", asset.locationId.toStdString()},
              {"role", nameOf(asset.role).toStdString()},
              {"relativePath", asset.relativePath.toStdString()},
              {"sha256", asset.sha256.toStdString()},
              {"byteSize", asset.byteSize},
              {"path", jsonOrNull(asset.path)}};
}

std::optional<HistoryAsset> historyAssetFromJournalJson(const Json& value) { return assetFromJson(value, false); }
std::optional<HistoryAsset> historyAssetFromRecordJson(const Json& value) { return assetFromJson(value, true); }

Json historyJson(const HistoryRecord& r) {
  Json list = Json::array();
  for (const auto& asset : r.assets) list.push_back(historyJson(asset));
  return Json{{"id", r.id.toStdString()},
              {"parentRecordId", jsonOrNull(r.parentRecordId)},
              {"kind", nameOf(r.kind).toStdString()},
              {"title", r.title.toStdString()},
              {"sourceApp", jsonOrNull(r.sourceApp)},
              {"sourceFileName", jsonOrNull(r.sourceFileName)},
              {"note", jsonOrNull(r.note)},
              {"width", jsonOrNull(r.width)},
              {"height", jsonOrNull(r.height)},
              {"byteSize", r.byteSize},
              {"ocrStatus", r.ocrStatus.toStdString()},
              {"ocrText", jsonOrNull(r.ocrText)},
              {"correctedOcrText", jsonOrNull(r.correctedOcrText)},
              {"sourceText", jsonOrNull(r.sourceText)},
              {"correctedSourceText", jsonOrNull(r.correctedSourceText)},
              {"translatedText", jsonOrNull(r.translatedText)},
              {"correctedTranslationText", jsonOrNull(r.correctedTranslationText)},
              {"sourceLanguage", jsonOrNull(r.sourceLanguage)},
              {"targetLanguage", jsonOrNull(r.targetLanguage)},
              {"effectiveModelId", jsonOrNull(r.effectiveModelId)},
              {"effectiveModelVersion", jsonOrNull(r.effectiveModelVersion)},
              {"fallbackUsed", r.fallbackUsed},
              {"annotationsJson", jsonOrNull(r.annotationsJson)},
              {"colorsJson", jsonOrNull(r.colorsJson)},
              {"moduleStateJson", jsonOrNull(r.moduleStateJson)},
              {"contentRevision", r.contentRevision},
              {"indexRevision", r.indexRevision},
              {"semanticStatus", r.semanticStatus.toStdString()},
              {"lifecycleState", r.lifecycleState.toStdString()},
              {"createdAt", r.createdAt},
              {"updatedAt", r.updatedAt},
              {"assets", list}};
}

std::optional<HistoryRecord> historyRecordFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto idIt = value.find("id");
  const auto titleIt = value.find("title");
  const auto kindIt = value.find("kind");
  if (idIt == value.end() || !idIt->is_string() || titleIt == value.end() || !titleIt->is_string() ||
      kindIt == value.end() || !kindIt->is_string()) {
    return std::nullopt;
  }
  const auto kind = recordKindNamed(QString::fromStdString(kindIt->get<std::string>()));
  if (!kind) return std::nullopt;
  HistoryRecord r;
  r.id = QString::fromStdString(idIt->get<std::string>());
  r.kind = *kind;
  r.title = QString::fromStdString(titleIt->get<std::string>());
  r.parentRecordId = jsonText(value, "parentRecordId");
  r.sourceApp = jsonText(value, "sourceApp");
  r.sourceFileName = jsonText(value, "sourceFileName");
  r.note = jsonText(value, "note");
  r.width = jsonTruncated(value, "width");
  r.height = jsonTruncated(value, "height");
  r.byteSize = jsonTruncated(value, "byteSize").value_or(0);
  r.ocrStatus = jsonText(value, "ocrStatus").value_or(QStringLiteral("none"));
  r.ocrText = jsonText(value, "ocrText");
  r.correctedOcrText = jsonText(value, "correctedOcrText");
  r.sourceText = jsonText(value, "sourceText");
  r.correctedSourceText = jsonText(value, "correctedSourceText");
  r.translatedText = jsonText(value, "translatedText");
  r.correctedTranslationText = jsonText(value, "correctedTranslationText");
  r.sourceLanguage = jsonText(value, "sourceLanguage");
  r.targetLanguage = jsonText(value, "targetLanguage");
  r.effectiveModelId = jsonText(value, "effectiveModelId");
  r.effectiveModelVersion = jsonText(value, "effectiveModelVersion");
  const auto fallback = value.find("fallbackUsed");
  r.fallbackUsed = fallback != value.end() &&
                   ((fallback->is_boolean() && fallback->get<bool>()) ||
                    (fallback->is_number() && fallback->get<double>() == 1.0));
  r.annotationsJson = jsonText(value, "annotationsJson");
  r.colorsJson = jsonText(value, "colorsJson");
  r.moduleStateJson = jsonText(value, "moduleStateJson");
  r.contentRevision = jsonTruncated(value, "contentRevision").value_or(1);
  r.indexRevision = jsonTruncated(value, "indexRevision").value_or(0);
  r.semanticStatus = jsonText(value, "semanticStatus").value_or(QStringLiteral("pending"));
  r.lifecycleState = jsonText(value, "lifecycleState").value_or(QStringLiteral("active"));
  r.createdAt = jsonTruncated(value, "createdAt").value_or(0);
  r.updatedAt = jsonTruncated(value, "updatedAt").value_or(0);
  const auto assetsIt = value.find("assets");
  if (assetsIt != value.end() && !assetsIt->is_null()) {
    if (!assetsIt->is_array()) throw common::JsonTypeError("assets", "array", common::jsonTypeName(*assetsIt));
    for (const auto& element : *assetsIt) {
      if (auto asset = historyAssetFromRecordJson(element)) r.assets.push_back(std::move(*asset));
    }
  }
  return r;
}

std::optional<std::uint32_t> colorArgbOf(const Json& element) {
  if (!element.is_object()) return hexArgb(element);
  const auto argb = element.find("argb");
  if (argb != element.end()) {
    if (argb->is_number()) {
      const double d = argb->is_number_float() ? argb->get<double>() : 0.0;
      if (argb->is_number_float() && !std::isfinite(d)) return std::nullopt;
      const std::int64_t whole = argb->is_number_integer()
                                     ? (argb->is_number_unsigned() ? static_cast<std::int64_t>(argb->get<std::uint64_t>())
                                                                   : argb->get<std::int64_t>())
                                     : (std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0);
      return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole) & 0xFFFFFFFFu);
    }
    if (argb->is_string()) {
      const QString text = QString::fromStdString(argb->get<std::string>()).trimmed();
      bool ok = false;
      const qlonglong parsed = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                   ? text.mid(2).toLongLong(&ok, 16)
                                   : text.toLongLong(&ok, 10);
      if (ok) return static_cast<std::uint32_t>(static_cast<qulonglong>(parsed) & 0xFFFFFFFFu);
    }
  }
  const auto hex = element.find("hex");
  return hex == element.end() ? std::nullopt : hexArgb(*hex);
}

Json historyJson(const HistoryQuery& q) {
  return Json{{"mode", nameOf(q.mode).toStdString()},
              {"range", nameOf(q.range).toStdString()},
              {"kind", q.kind ? Json(nameOf(*q.kind).toStdString()) : Json(nullptr)},
              {"text", q.text.toStdString()},
              {"pageSize", q.pageSize},
              {"cursorCreatedAt", jsonOrNull(q.cursorCreatedAt)},
              {"cursorId", jsonOrNull(q.cursorId)}};
}

HistoryQuery historyQueryFromJson(const Json& value) {
  HistoryQuery q;
  if (!value.is_object()) return q;
  const auto name = [&](const char* key) {
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  q.mode = searchModeNamed(name("mode")).value_or(HistorySearchMode::smart);
  q.range = dateRangeNamed(name("range")).value_or(HistoryDateRange::all);
  q.kind = recordKindNamed(name("kind"));
  q.text = name("text");
  if (const auto size = jsonTruncated(value, "pageSize")) {
    q.pageSize = static_cast<int>(std::clamp<std::int64_t>(*size, 1, 60));
  }
  q.cursorCreatedAt = jsonTruncated(value, "cursorCreatedAt");
  q.cursorId = jsonText(value, "cursorId");
  return q;
}

Json historyJson(const HistoryIndexProgress& p) {
  return Json{{"phase", nameOf(p.phase).toStdString()},
              {"total", p.total},
              {"completed", p.completed},
              {"failed", p.failed},
              {"message", jsonOrNull(p.message)}};
}

HistoryIndexProgress historyIndexProgressFromJson(const Json& value) {
  HistoryIndexProgress p;
  if (!value.is_object()) return p;
  const auto phase = value.find("phase");
  if (phase != value.end() && phase->is_string()) {
    p.phase = indexPhaseNamed(QString::fromStdString(phase->get<std::string>())).value_or(HistoryIndexPhase::idle);
  }
  p.total = jsonTruncated(value, "total").value_or(0);
  p.completed = jsonTruncated(value, "completed").value_or(0);
  p.failed = jsonTruncated(value, "failed").value_or(0);
  p.message = jsonText(value, "message");
  return p;
}

Json historyJson(const HistoryQueryResult& result) {
  Json list = Json::array();
  for (const auto& record : result.records) list.push_back(historyJson(record));
  return Json{{"records", list},
              {"total", result.total},
              {"nextCursorCreatedAt", jsonOrNull(result.nextCursorCreatedAt)},
              {"nextCursorId", jsonOrNull(result.nextCursorId)},
              {"semanticReady", result.semanticReady},
              {"unindexedCount", result.unindexedCount},
              {"indexProgress", historyJson(result.indexProgress)},
              {"message", jsonOrNull(result.message)}};
}

HistoryQueryResult historyQueryResultFromJson(const Json& value) {
  HistoryQueryResult r;
  if (!value.is_object()) return r;
  const auto records = value.find("records");
  if (records != value.end() && !records->is_null()) {
    if (!records->is_array()) throw common::JsonTypeError("records", "array", common::jsonTypeName(*records));
    for (const auto& element : *records) {
      if (auto record = historyRecordFromJson(element)) r.records.push_back(std::move(*record));
    }
  }
  r.total = jsonTruncated(value, "total").value_or(static_cast<std::int64_t>(r.records.size()));
  r.nextCursorCreatedAt = jsonTruncated(value, "nextCursorCreatedAt");
  r.nextCursorId = jsonText(value, "nextCursorId");
  const auto ready = value.find("semanticReady");
  r.semanticReady = ready != value.end() && ready->is_boolean() && ready->get<bool>();
  r.unindexedCount = jsonTruncated(value, "unindexedCount").value_or(0);
  const auto progress = value.find("indexProgress");
  if (progress != value.end()) r.indexProgress = historyIndexProgressFromJson(*progress);
  r.message = jsonText(value, "message");
  return r;
}

Json historyJson(const HistoryRevisionConflict& conflict) {
  return Json{{"code", HistoryRevisionConflict::kCode},
              {"recordId", conflict.recordId().toStdString()},
              {"expectedRevision", conflict.expectedRevision()},
              {"actualRevision", conflict.actualRevision()},
              {"message", HistoryRevisionConflict::message().toStdString()}};
}

Json historyJson(const HistoryAssetUnavailable& unavailable) {
  const std::string roleName = nameOf(unavailable.role).toStdString();
  return Json{{"code", "HistoryAssetUnavailable"},
              {"recordId", unavailable.recordId.toStdString()},
              {"assetId", unavailable.assetId ? Json(unavailable.assetId->toStdString()) : Json()},
              {"role", roleName},
              {"message", "历史记录的受控" + roleName + "文件不可用"}};
}

}  // namespace app
