#include "app/core/history/history_save_request.h"

namespace app {

std::optional<QString>& historyTextMember(HistoryRecord& record, std::string_view member) {
  if (member == "ocrText") return record.ocrText;
  if (member == "correctedOcrText") return record.correctedOcrText;
  if (member == "sourceText") return record.sourceText;
  if (member == "correctedSourceText") return record.correctedSourceText;
  if (member == "translatedText") return record.translatedText;
  if (member == "correctedTranslationText") return record.correctedTranslationText;
  if (member == "sourceLanguage") return record.sourceLanguage;
  return record.targetLanguage;
}

}  // namespace app
