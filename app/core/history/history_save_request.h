#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QSet>
#include <QString>

#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/history/history_record.h"
#include "common/json.h"

namespace app {

// The text members a save request may carry, each filling the record field of its name.
inline constexpr const char* kHistorySaveTextMembers[] = {"ocrText",          "correctedOcrText",
                                                          "sourceText",       "correctedSourceText",
                                                          "translatedText",   "correctedTranslationText",
                                                          "sourceLanguage",   "targetLanguage"};
std::optional<QString>& historyTextMember(HistoryRecord& record, std::string_view member);

// A tool's result to keep in the history, as "history.saveRequested" brings it.
struct HistorySaveRequest {
  QString operation;  // "create", "update" or "copy"
  std::optional<HistoryToolContext> context;
  std::optional<std::int64_t> expectedRevision;
  // The record to store: kind, title, source, texts, marks, colours, module state, picture size and
  // the model fields; ids, revisions, states and times are not used.
  HistoryRecord draft;
  // The tool's session map as it came ({} when it sent none or no map); draft.moduleStateJson is its text.
  common::Json moduleState = common::Json::object();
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
