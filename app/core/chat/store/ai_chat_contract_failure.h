#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A conversation the chat store refuses, with one Chinese message; its text form is
// "AiChatContractFailure: " followed by the message.
class AiChatContractFailure : public std::runtime_error {
 public:
  explicit AiChatContractFailure(const QString& message)
      : std::runtime_error(("AiChatContractFailure: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace app
