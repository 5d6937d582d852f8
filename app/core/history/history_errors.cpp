#include "app/core/history/history_errors.h"

#include <string>

namespace app {

const char* const HistoryRevisionConflict::kCode = "HISTORY_REVISION_CONFLICT";

HistoryRevisionConflict::HistoryRevisionConflict(QString recordId, std::int64_t expected, std::int64_t actual)
    : std::runtime_error("HistoryRevisionConflict(" + recordId.toStdString() + ", expected=" +
                         std::to_string(expected) + ", actual=" + std::to_string(actual) + ")"),
      recordId_(std::move(recordId)),
      expected_(expected),
      actual_(actual) {}

QString HistoryRevisionConflict::message() {
  return QStringLiteral("历史记录已被其他窗口更新，请重新载入或保存副本");
}

common::Json HistoryRevisionConflict::toJson() const {
  return common::Json{{"code", kCode},
                      {"recordId", recordId_.toStdString()},
                      {"expectedRevision", expected_},
                      {"actualRevision", actual_},
                      {"message", message().toStdString()}};
}

common::Json HistoryAssetUnavailable::toJson() const {
  const std::string roleName = nameOf(role).toStdString();
  return common::Json{{"code", "HistoryAssetUnavailable"},
                      {"recordId", recordId.toStdString()},
                      {"assetId", assetId ? common::Json(assetId->toStdString()) : common::Json()},
                      {"role", roleName},
                      {"message", "历史记录的受控" + roleName + "文件不可用"}};
}

QString HistoryAssetUnavailable::text() const {
  return QStringLiteral("HistoryAssetUnavailable(recordId=") + recordId + QStringLiteral(", assetId=") +
         assetId.value_or(QString()) + QStringLiteral(", role=") + nameOf(role) + QStringLiteral(")");
}

}  // namespace app
