#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

#include <QString>

#include "app/core/history/history_enums.h"

namespace app {

// A history operation found the stored state unfit for the request ("History record not found: ...").
class HistoryStateError : public std::runtime_error {
 public:
  explicit HistoryStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A request whose arguments cannot be used ("Invalid history kind: ...").
class HistoryArgumentError : public std::invalid_argument {
 public:
  explicit HistoryArgumentError(const QString& message) : std::invalid_argument(message.toStdString()) {}
};

// A save whose expected revision is not the stored content revision.
// A source file a record lists but that cannot be used; sent with a transfer, never thrown.
struct HistoryAssetUnavailable {
  QString recordId;
  std::optional<QString> assetId;
  HistoryAssetRole role = HistoryAssetRole::original;

  QString text() const;
};

class HistoryRevisionConflict : public std::runtime_error {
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
