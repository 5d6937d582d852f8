#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace app::account {

// What went wrong with a call to the maker's service.
enum class ApiFailureKind { contract, unauthorized, application, server, offline };

// "contract", "unauthorized", ...: the names failure reports and dialogs carry.
QString apiFailureKindName(ApiFailureKind kind);
// The kind of such a name; nullopt for any other text.
std::optional<ApiFailureKind> apiFailureKindFromName(const QString& name);

// The one failure of the service layer; the message is shown to the user unchanged.
class ApiException : public std::runtime_error {
 public:
  ApiException(ApiFailureKind kind, const QString& message)
      : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}
  ApiFailureKind kind() const { return kind_; }
  const QString& message() const { return message_; }

 private:
  ApiFailureKind kind_;
  QString message_;
};

// A reply of the wrong shape: the message, then "：" and the cause when one is given.
ApiException contractFailure(const QString& message, const std::optional<QString>& cause = std::nullopt);

}  // namespace app::account
