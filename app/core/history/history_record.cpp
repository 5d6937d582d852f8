#include "app/core/history/history_record.h"

#include <cmath>

#include <QRegularExpression>

#include "common/json_fields.h"

namespace app {

using common::jsonText;
using common::jsonTruncated;
using common::jsonOrNull;

namespace {

using common::Json;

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

bool blank(const std::optional<QString>& text) { return !text || QStringView(*text).trimmed().isEmpty(); }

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

Json HistoryAsset::toJson() const {
  return Json{{"id", id.toStdString()},
              {"recordId", recordId.toStdString()},
              {"locationId", locationId.toStdString()},
              {"role", nameOf(role).toStdString()},
              {"relativePath", relativePath.toStdString()},
              {"sha256", sha256.toStdString()},
              {"byteSize", byteSize},
              {"path", jsonOrNull(path)}};
}

std::optional<HistoryAsset> HistoryAsset::fromJournalJson(const Json& value) { return assetFromJson(value, false); }
std::optional<HistoryAsset> HistoryAsset::fromRecordJson(const Json& value) { return assetFromJson(value, true); }

Json HistoryRecord::toJson() const {
  Json list = Json::array();
  for (const auto& asset : assets) list.push_back(asset.toJson());
  return Json{{"id", id.toStdString()},
              {"parentRecordId", jsonOrNull(parentRecordId)},
              {"kind", nameOf(kind).toStdString()},
              {"title", title.toStdString()},
              {"sourceApp", jsonOrNull(sourceApp)},
              {"sourceFileName", jsonOrNull(sourceFileName)},
              {"note", jsonOrNull(note)},
              {"width", jsonOrNull(width)},
              {"height", jsonOrNull(height)},
              {"byteSize", byteSize},
              {"ocrStatus", ocrStatus.toStdString()},
              {"ocrText", jsonOrNull(ocrText)},
              {"correctedOcrText", jsonOrNull(correctedOcrText)},
              {"sourceText", jsonOrNull(sourceText)},
              {"correctedSourceText", jsonOrNull(correctedSourceText)},
              {"translatedText", jsonOrNull(translatedText)},
              {"correctedTranslationText", jsonOrNull(correctedTranslationText)},
              {"sourceLanguage", jsonOrNull(sourceLanguage)},
              {"targetLanguage", jsonOrNull(targetLanguage)},
              {"effectiveModelId", jsonOrNull(effectiveModelId)},
              {"effectiveModelVersion", jsonOrNull(effectiveModelVersion)},
              {"fallbackUsed", fallbackUsed},
              {"annotationsJson", jsonOrNull(annotationsJson)},
              {"colorsJson", jsonOrNull(colorsJson)},
              {"moduleStateJson", jsonOrNull(moduleStateJson)},
              {"contentRevision", contentRevision},
              {"indexRevision", indexRevision},
              {"semanticStatus", semanticStatus.toStdString()},
              {"lifecycleState", lifecycleState.toStdString()},
              {"createdAt", createdAt},
              {"updatedAt", updatedAt},
              {"assets", list}};
}

std::optional<HistoryRecord> HistoryRecord::fromJson(const Json& value) {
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
      if (auto asset = HistoryAsset::fromRecordJson(element)) r.assets.push_back(std::move(*asset));
    }
  }
  return r;
}

QString HistoryRecord::searchableText() const {
  const std::vector<std::uint32_t> colors = kind == HistoryRecordKind::color ? colorArgbValues() : std::vector<std::uint32_t>{};
  return searchableTextOf({title, sourceApp, sourceFileName, note, ocrText, correctedOcrText, sourceText,
                           correctedSourceText, translatedText, correctedTranslationText, colorsJson},
                          kind == HistoryRecordKind::color ? &colors : nullptr);
}

QString searchableTextOf(const HistorySearchableFields& fields, const std::vector<std::uint32_t>* colors) {
  QString hex;
  if (colors) {
    for (std::uint32_t argb : *colors) {
      if (!hex.isEmpty()) hex += QLatin1Char(' ');
      hex += QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    }
  }
  std::array<const QString*, kSearchableFieldCount + 1> parts{};
  size_t count = 0;
  qsizetype length = 0;
  for (const auto& field : fields) {
    if (blank(field)) continue;
    parts[count++] = &*field;
    length += field->size() + 1;
  }
  if (!hex.isEmpty()) {
    parts[count++] = &hex;
    length += hex.size() + 1;
  }
  if (count == 0) return {};
  if (count == 1) return *parts[0];  // shared, not copied
  // Sized once: the join of many records' texts should not grow each one step by step.
  QString text;
  text.reserve(length);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += QLatin1Char(' ');
    text += *parts[i];
  }
  return text;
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

std::vector<std::uint32_t> HistoryRecord::colorArgbValues() const { return colorArgbValuesOf(colorsJson); }

std::vector<std::uint32_t> colorArgbValuesOf(const std::optional<QString>& colorsJson) {
  if (!colorsJson || colorsJson->isEmpty()) return {};
  const auto parsed = common::parseJson(colorsJson->toStdString());
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::uint32_t> values;
  for (const auto& element : *parsed) {
    if (auto argb = colorArgbOf(element)) values.push_back(*argb);
  }
  return values;
}

QString HistoryRecord::summary() const {
  switch (kind) {
    case HistoryRecordKind::capture:
      return blank(ocrText) && blank(correctedOcrText) ? QStringLiteral("未识别文字") : QStringLiteral("已识别文字");
    case HistoryRecordKind::ocr:
      return blank(correctedOcrText) ? QStringLiteral("识别文字") : QStringLiteral("识别文字 · 已校正");
    case HistoryRecordKind::translation:
      return sourceLanguage.value_or(QStringLiteral("原文")) + QStringLiteral(" → ") +
             targetLanguage.value_or(QStringLiteral("译文"));
    case HistoryRecordKind::annotation:
      return QStringLiteral("可编辑标注对象");
    case HistoryRecordKind::color: {
      const auto count = colorArgbValues().size();
      return count == 0 ? QStringLiteral("暂无颜色样本") : QString::number(count) + QStringLiteral(" 个颜色");
    }
  }
  return {};
}

const HistoryAsset* HistoryRecord::assetWithRole(HistoryAssetRole role) const {
  for (const auto& asset : assets) {
    if (asset.role == role) return &asset;
  }
  return nullptr;
}

}  // namespace app
