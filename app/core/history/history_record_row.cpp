#include "app/core/history/history_record_row.h"

#include <sqlite3.h>

#include <array>
#include <string>

#include <QStringDecoder>

#include "app/core/history/history_errors.h"

namespace app {
namespace {

enum Column : int {
  cId, cParentRecordId, cKind, cTitle, cSourceApp, cSourceFileName, cNote, cWidth, cHeight, cByteSize,
  cOcrStatus, cOcrText, cCorrectedOcrText, cSourceText, cCorrectedSourceText, cTranslatedText,
  cCorrectedTranslationText, cSourceLanguage, cTargetLanguage, cEffectiveModelId, cEffectiveModelVersion,
  cFallbackUsed, cAnnotationsJson, cColorsJson, cModuleStateJson, cContentRevision, cIndexRevision,
  cSemanticStatus, cLifecycleState, cCreatedAt, cUpdatedAt,
};

constexpr const char* kColumnNames[] = {
    "id", "parent_record_id", "kind", "title", "source_app", "source_file_name", "note", "width", "height",
    "byte_size", "ocr_status", "ocr_text", "corrected_ocr_text", "source_text", "corrected_source_text",
    "translated_text", "corrected_translation_text", "source_language", "target_language", "effective_model_id",
    "effective_model_version", "fallback_used", "annotations_json", "colors_json", "module_state_json",
    "content_revision", "index_revision", "semantic_status", "lifecycle_state", "created_at", "updated_at",
};
static_assert(std::size(kColumnNames) == cUpdatedAt + 1);

// Positions resolved once per statement; a column the statement lacks reads as NULL.
class RowReader {
 public:
  explicit RowReader(const SqliteStatement& row) : row_(row), at_(row.columnIndexes(kColumnNames)) {}

  SqlValue value(Column c) const { return row_.value(at_[c]); }
  std::optional<QString> text(Column c) const { return optionalText(value(c), kColumnNames[c]); }
  QString required(Column c) const { return requiredText(value(c), kColumnNames[c]); }
  std::optional<std::int64_t> integer(Column c) const { return optionalInt(value(c), kColumnNames[c]); }

 private:
  const SqliteStatement& row_;
  const std::vector<int>& at_;
};

// The searchable fields in the order they join the searchable text.
constexpr Column kSearchable[kSearchableFieldCount] = {
    cTitle, cSourceApp, cSourceFileName, cNote, cOcrText, cCorrectedOcrText, cSourceText, cCorrectedSourceText,
    cTranslatedText, cCorrectedTranslationText, cColorsJson,
};

bool isInteger(Column c) {
  switch (c) {
    case cWidth: case cHeight: case cByteSize: case cFallbackUsed: case cContentRevision: case cIndexRevision:
    case cCreatedAt: case cUpdatedAt: return true;
    default: return false;
  }
}

bool isRequired(Column c) { return c == cId || c == cKind || c == cTitle; }

// Where a searchable column stands in the join; none for the others.
std::optional<size_t> searchableIndex(Column c) {
  for (size_t i = 0; i < kSearchableFieldCount; ++i)
    if (kSearchable[i] == c) return i;
  return std::nullopt;
}

}  // namespace

HistoryRecord historyRecordFromRow(const SqliteStatement& row) {
  const RowReader in(row);
  HistoryRecord r;
  r.id = in.required(cId);
  r.parentRecordId = in.text(cParentRecordId);
  const QString kindName = in.required(cKind);
  const auto kind = recordKindNamed(kindName);
  if (!kind) throw HistoryStateError(QStringLiteral("Unknown history record kind in database: ") + kindName);
  r.kind = *kind;
  r.title = in.required(cTitle);
  r.sourceApp = in.text(cSourceApp);
  r.sourceFileName = in.text(cSourceFileName);
  r.note = in.text(cNote);
  r.width = in.integer(cWidth);
  r.height = in.integer(cHeight);
  r.byteSize = in.integer(cByteSize).value_or(0);
  r.ocrStatus = in.text(cOcrStatus).value_or(QStringLiteral("none"));
  r.ocrText = in.text(cOcrText);
  r.correctedOcrText = in.text(cCorrectedOcrText);
  r.sourceText = in.text(cSourceText);
  r.correctedSourceText = in.text(cCorrectedSourceText);
  r.translatedText = in.text(cTranslatedText);
  r.correctedTranslationText = in.text(cCorrectedTranslationText);
  r.sourceLanguage = in.text(cSourceLanguage);
  r.targetLanguage = in.text(cTargetLanguage);
  r.effectiveModelId = in.text(cEffectiveModelId);
  r.effectiveModelVersion = in.text(cEffectiveModelVersion);
  r.fallbackUsed = in.integer(cFallbackUsed).value_or(0) != 0;
  r.annotationsJson = in.text(cAnnotationsJson);
  r.colorsJson = in.text(cColorsJson);
  r.moduleStateJson = in.text(cModuleStateJson);
  r.contentRevision = in.integer(cContentRevision).value_or(1);
  r.indexRevision = in.integer(cIndexRevision).value_or(0);
  r.semanticStatus = in.text(cSemanticStatus).value_or(QStringLiteral("pending"));
  r.lifecycleState = in.text(cLifecycleState).value_or(QStringLiteral("active"));
  r.createdAt = in.integer(cCreatedAt).value_or(0);
  r.updatedAt = in.integer(cUpdatedAt).value_or(0);
  return r;
}

const std::string& historyRowColumns() {
  static const std::string list = [] {
    std::string columns;
    for (const char* name : kColumnNames) columns += std::string(columns.empty() ? "r." : ", r.") + name;
    return columns;
  }();
  return list;
}

namespace {

// The searchable text of non-blank fields given as UTF-8, joined as searchableTextOf joins them:
// decoded straight into one buffer, so a row costs one allocation instead of one per field.
QString searchableTextOfUtf8(const std::array<std::optional<QByteArrayView>, kSearchableFieldCount>& fields) {
  qsizetype capacity = 0;
  for (const auto& field : fields)
    if (field) capacity += field->size() + 1;
  if (capacity == 0) return {};
  // Stateless: each field decodes exactly as QString::fromUtf8 decodes it alone (a leading BOM dropped).
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text(capacity, Qt::Uninitialized);
  QChar* const begin = text.data();
  QChar* out = begin;
  for (const auto& field : fields) {
    if (!field) continue;
    QChar* const mark = out;
    if (out != begin) *out++ = QLatin1Char(' ');
    QChar* const start = out;
    out = decoder.appendToBuffer(out, *field);
    if (QStringView(start, out).trimmed().isEmpty()) out = mark;
  }
  if (out == begin) return {};
  text.truncate(out - begin);
  return text;
}

}  // namespace

// Checks every column's stored type as historyRecordFromRow would, and decodes only what the entry uses.
std::optional<HistorySearchEntry> historySearchEntryFromRow(const SqliteStatement& row, int first) {
  std::optional<QString> id;
  std::optional<HistoryRecordKind> kind;
  std::array<std::optional<QByteArrayView>, kSearchableFieldCount> texts;
  std::optional<std::int64_t> createdAt, contentRevision;
  for (int c = 0; c <= cUpdatedAt; ++c) {
    const Column column = static_cast<Column>(c);
    const int at = first + c;
    const int type = row.columnType(at);
    if (isInteger(column)) {
      if (type != SQLITE_INTEGER && type != SQLITE_NULL) return std::nullopt;
      if (type == SQLITE_NULL || (column != cCreatedAt && column != cContentRevision)) continue;
      (column == cCreatedAt ? createdAt : contentRevision) = std::get<std::int64_t>(row.value(at));
      continue;
    }
    if (type == SQLITE_NULL && isRequired(column)) return std::nullopt;
    if (type != SQLITE_TEXT && type != SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_TEXT) continue;
    if (column == cId) {
      id = QString::fromUtf8(row.knownTextBytes(at));
    } else if (column == cKind) {
      kind = recordKindNamedUtf8(row.knownTextBytes(at));
      if (!kind) return std::nullopt;
    } else if (const std::optional<size_t> i = searchableIndex(column)) {
      texts[*i] = row.knownTextBytes(at);
    }
  }
  QString searchable;
  std::vector<std::uint32_t> colors;
  if (*kind == HistoryRecordKind::color) {
    // The colours' codes join the text: the general join, for the few colour records.
    HistorySearchableFields fields;
    for (size_t i = 0; i < kSearchableFieldCount; ++i)
      if (texts[i]) fields[i] = QString::fromUtf8(*texts[i]);
    colors = colorArgbValuesOf(fields[kSearchableFieldCount - 1]);
    searchable = searchableTextOf(fields, &colors);
  } else {
    searchable = searchableTextOfUtf8(texts);
  }
  return HistorySearchEntry::of(std::move(*id), createdAt.value_or(0), contentRevision.value_or(1), *kind,
                                std::move(searchable), std::move(colors));
}

}  // namespace app
