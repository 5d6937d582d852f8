#include "app/core/history/history_record_row.h"

#include <sqlite3.h>

#include <string>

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
  RowReader(const SqliteStatement& row, bool searchOnly)
      : row_(row), at_(row.columnIndexes(kColumnNames)), searchOnly_(searchOnly) {}

  SqlValue value(Column c) const { return row_.value(at_[c]); }
  std::optional<QString> text(Column c) const { return optionalText(value(c), kColumnNames[c]); }
  QString required(Column c) const { return requiredText(value(c), kColumnNames[c]); }
  std::optional<std::int64_t> integer(Column c) const { return optionalInt(value(c), kColumnNames[c]); }

  // A text no search reads: decoded for a whole record; for a search entry only its type is checked.
  std::optional<QString> unsearched(Column c) const {
    if (!searchOnly_) return text(c);
    const int type = at_[c] < 0 ? SQLITE_NULL : row_.columnType(at_[c]);
    if (type != SQLITE_TEXT && type != SQLITE_NULL)
      throw std::runtime_error(std::string("column ") + kColumnNames[c] + " is not text");
    return std::nullopt;
  }

 private:
  const SqliteStatement& row_;
  const std::vector<int>& at_;
  const bool searchOnly_;
};

HistoryRecord readRecord(const SqliteStatement& row, bool searchOnly) {
  const RowReader in(row, searchOnly);
  HistoryRecord r;
  r.id = in.required(cId);
  r.parentRecordId = in.unsearched(cParentRecordId);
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
  r.ocrStatus = in.unsearched(cOcrStatus).value_or(QStringLiteral("none"));
  r.ocrText = in.text(cOcrText);
  r.correctedOcrText = in.text(cCorrectedOcrText);
  r.sourceText = in.text(cSourceText);
  r.correctedSourceText = in.text(cCorrectedSourceText);
  r.translatedText = in.text(cTranslatedText);
  r.correctedTranslationText = in.text(cCorrectedTranslationText);
  r.sourceLanguage = in.unsearched(cSourceLanguage);
  r.targetLanguage = in.unsearched(cTargetLanguage);
  r.effectiveModelId = in.unsearched(cEffectiveModelId);
  r.effectiveModelVersion = in.unsearched(cEffectiveModelVersion);
  r.fallbackUsed = in.integer(cFallbackUsed).value_or(0) != 0;
  r.annotationsJson = in.unsearched(cAnnotationsJson);
  r.colorsJson = in.text(cColorsJson);
  r.moduleStateJson = in.unsearched(cModuleStateJson);
  r.contentRevision = in.integer(cContentRevision).value_or(1);
  r.indexRevision = in.integer(cIndexRevision).value_or(0);
  r.semanticStatus = in.unsearched(cSemanticStatus).value_or(QStringLiteral("pending"));
  r.lifecycleState = in.unsearched(cLifecycleState).value_or(QStringLiteral("active"));
  r.createdAt = in.integer(cCreatedAt).value_or(0);
  r.updatedAt = in.integer(cUpdatedAt).value_or(0);
  return r;
}

}  // namespace

HistoryRecord historyRecordFromRow(const SqliteStatement& row) { return readRecord(row, false); }

HistoryRecord historySearchFieldsFromRow(const SqliteStatement& row) { return readRecord(row, true); }

}  // namespace app
