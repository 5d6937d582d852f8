#include "app/core/history/history_errors.h"

#include <string>

namespace app {

const char* const HistoryRevisionConflict::kCode = "HISTORY_REVISION_CONFLICT";

HistoryRevisionConflict::HistoryRevisionConflict(QString recordId, std::int64_t expected, std::int64_t actual)
    : CodedFailure("HistoryRevisionConflict(" + recordId.toStdString() + ", expected=" + std::to_string(expected) +
                       ", actual=" + std::to_string(actual) + ")",
                   QString::fromLatin1(kCode), message(), nullptr),
      recordId_(std::move(recordId)),
      expected_(expected),
      actual_(actual) {}

QString HistoryRevisionConflict::message() {
  return QStringLiteral("历史记录已被其他窗口更新，请重新载入或保存副本");
}

QString HistoryAssetUnavailable::text() const {
  return QStringLiteral("HistoryAssetUnavailable(recordId=") + recordId + QStringLiteral(", assetId=") +
         assetId.value_or(QString()) + QStringLiteral(", role=") + nameOf(role) + QStringLiteral(")");
}

}  // namespace app
