#pragma once

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A conversation the chat store refuses, with one Chinese message; its code is the class name, so
// its text form is "AiChatContractFailure: " followed by the message.
class AiChatContractFailure : public common::CodedFailure {
 public:
  explicit AiChatContractFailure(const QString& message) : CodedFailure(QStringLiteral("AiChatContractFailure"), message) {}
};

}  // namespace app
