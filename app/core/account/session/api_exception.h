#pragma once

#include <QString>

#include <optional>

#include "common/coded_failure.h"

namespace app::account {

// What went wrong with a call to the maker's service.
enum class ApiFailureKind { contract, unauthorized, application, server, offline };

// "contract", "unauthorized", ...: the names failure reports and dialogs carry.
QString apiFailureKindName(ApiFailureKind kind);
// The kind of such a name; nullopt for any other text.
std::optional<ApiFailureKind> apiFailureKindFromName(const QString& name);

// The one failure of the service layer: its code is the kind's name, the message is shown to the
// user unchanged and is also what().
class ApiException : public common::CodedFailure {
 public:
  ApiException(ApiFailureKind kind, const QString& message)
      : CodedFailure(message.toStdString(), apiFailureKindName(kind), message, nullptr), kind_(kind) {}
  ApiFailureKind kind() const { return kind_; }

 private:
  ApiFailureKind kind_;
};

// A reply of the wrong shape: the message, then "：" and the cause when one is given.
ApiException contractFailure(const QString& message, const std::optional<QString>& cause = std::nullopt);

}  // namespace app::account
