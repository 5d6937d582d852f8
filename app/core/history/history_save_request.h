#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QSet>
#include <QString>

#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/history/history_enums.h"
#include "app/core/history/history_record.h"
#include "common/json.h"

namespace app {

// The text members a save request may carry, each filling the record field of its name.
inline constexpr const char* kHistorySaveTextMembers[] = {"ocrText",          "correctedOcrText",
                                                          "sourceText",       "correctedSourceText",
                                                          "translatedText",   "correctedTranslationText",
                                                          "sourceLanguage",   "targetLanguage"};
// The text member of that name of a record or a save request (they name them alike); const with it.
template <class Fields>
auto& historyTextMember(Fields& fields, std::string_view member) {
  if (member == "ocrText") return fields.ocrText;
  if (member == "correctedOcrText") return fields.correctedOcrText;
  if (member == "sourceText") return fields.sourceText;
  if (member == "correctedSourceText") return fields.correctedSourceText;
  if (member == "translatedText") return fields.translatedText;
  if (member == "correctedTranslationText") return fields.correctedTranslationText;
  if (member == "sourceLanguage") return fields.sourceLanguage;
  return fields.targetLanguage;
}

// A member a tool may leave out, send as null or send with a value; null and left out read alike.
template <class T>
struct NullableMember {
  bool sent = false;
  std::optional<T> value;  // none: sent as null

  static NullableMember of(std::optional<T> value) { return {true, std::move(value)}; }
};

// What a save does to the record of its history context.
enum class HistorySaveOperation { create, update, copy };

// "history.saveRequested": a tool's result to keep in the history, member by member as it travels
// (none: left out). The service reads it through historySaveDraftOf.
struct HistorySaveRequest {
  HistoryRecordKind kind = HistoryRecordKind::capture;
  std::optional<QString> title;  // none: "未命名历史记录"
  std::optional<QString> sourceApp;
  std::optional<QString> sourceFileName;
  // The picture: its path (when not empty) is read, its size kept. A map that is no whole input
  // reads as one with only those three.
  NullableMember<ToolInput> input;
  std::optional<QString> ocrStatus;  // none: "none"
  std::optional<QString> ocrText;
  std::optional<QString> correctedOcrText;
  std::optional<QString> sourceLanguage;
  std::optional<QString> targetLanguage;
  std::optional<QString> sourceText;
  std::optional<QString> correctedSourceText;
  std::optional<QString> translatedText;
  std::optional<QString> correctedTranslationText;
  // The model that answered; each falls back to the member of the same name in the module state.
  NullableMember<QString> effectiveModelId;
  NullableMember<QString> effectiveModelVersion;
  std::optional<bool> fallbackUsed;       // none: the module state's "fallbackUsed" or "usedFallbackModel"
  std::optional<bool> usedFallbackModel;  // sent beside "fallbackUsed" by the translation window; not read
  std::optional<QString> annotationsJson;
  std::optional<QString> colorsJson;
  // The tool's session map ({} for a member that is no map); stored as text.
  std::optional<common::Json> moduleState;
  bool saveAsCopy = false;             // sent only when true
  bool preserveBeforeReplace = false;  // sent only when true
  std::optional<bool> explicitSave;    // only true counts
  std::optional<HistoryToolContext> history;
  std::optional<HistorySaveOperation> operation;  // none: copy when saveAsCopy, else update with a context, else create
  std::optional<std::int64_t> expectedRevision;   // none: the context's revision
};

// The reply: the saved record's context (none when the reply carries none).
struct HistorySaveReply {
  std::optional<HistoryToolContext> history;
};

QString nameOf(HistorySaveOperation operation);

// A save request as the service applies it.
struct HistorySaveDraft {
  HistorySaveOperation operation = HistorySaveOperation::create;
  std::optional<HistoryToolContext> context;
  std::optional<std::int64_t> expectedRevision;
  // The record to store: kind, title, source, texts, marks, colours, module state, picture size and
  // the model fields; ids, revisions, states and times are not used.
  HistoryRecord draft;
  bool hasModuleState = false;  // a "moduleState" member was sent, of any kind
  bool modelIdGiven = false;
  bool modelVersionGiven = false;
  bool fallbackGiven = false;
  std::optional<QString> inputPath;
  // The optional members the request named with a value other than null ("sourceApp", "ocrText",
  // "annotationsJson", ...): only those change a stored record.
  QSet<QString> namedMembers;
  bool preserveBeforeReplace = false;
  bool explicitSave = false;

  bool names(const char* member) const { return namedMembers.contains(QString::fromLatin1(member)); }
};

}  // namespace app
