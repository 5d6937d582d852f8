#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "app/core/history/history_enums.h"
#include "common/coded_failure.h"

namespace app {

// A history operation found the stored state unfit for the request ("History record not found: ...").
class HistoryStateError : public common::CodedFailure {
 public:
  explicit HistoryStateError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("HISTORY_STATE_ERROR"), message, nullptr) {}
};

// A request whose arguments cannot be used ("Invalid history kind: ...").
class HistoryArgumentError : public common::CodedFailure {
 public:
  explicit HistoryArgumentError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("HISTORY_INVALID_ARGUMENT"), message, nullptr) {}
};

// A save whose expected revision is not the stored content revision.
// A source file a record lists but that cannot be used; sent with a transfer, never thrown.
struct HistoryAssetUnavailable {
  QString recordId;
  std::optional<QString> assetId;
  HistoryAssetRole role = HistoryAssetRole::original;

  QString text() const;
};

class HistoryRevisionConflict : public common::CodedFailure {
 public:
  HistoryRevisionConflict(QString recordId, std::int64_t expected, std::int64_t actual);

  const QString& recordId() const noexcept { return recordId_; }
  std::int64_t expectedRevision() const noexcept { return expected_; }
  std::int64_t actualRevision() const noexcept { return actual_; }

  static const char* const kCode;
  static QString message();

 private:
  QString recordId_;
  std::int64_t expected_;
  std::int64_t actual_;
};

}  // namespace app
