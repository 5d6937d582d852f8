#pragma once

#include <QString>

#include <vector>

#include "app/core/foundation/values/tool_input.h"
#include "common/coded_failure.h"

namespace app {

// An answer that cannot be mapped onto the selected parts of the reply.
class AiReplyEditFormatError : public common::CodedFailure {
 public:
  explicit AiReplyEditFormatError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("AI_REPLY_EDIT_FORMAT"), message, nullptr) {}
};

// One edit of a finished reply, as the chat window's reply editor hands it to the controller. The
// editor owns the reply's units and builds the texts; the controller only uses what is here.
class AiReplyEditRequest {
 public:
  virtual ~AiReplyEditRequest() = default;

  virtual QString sourceMessageId() const = 0;
  // The fingerprint of the source message when the editor opened.
  virtual QString version() const = 0;
  virtual bool hasTargets() const = 0;
  // No targets, something removed, and no instruction.
  virtual bool localOnly() const = 0;
  virtual QString markdown() const = 0;
  virtual QString text() const = 0;
  virtual std::vector<ToolInput> keptImages() const = 0;
  virtual std::vector<ToolInput> selectedImages() const = 0;
  virtual QString protocol() const = 0;
  // The reply's text with the answer's updates in place; throws AiReplyEditFormatError.
  virtual QString merge(const QString& answer) const = 0;

  // Lower-case hex SHA-256 of the UTF-8 JSON {"content", "images": [inputs]}.
  static QString fingerprint(const QString& content, const std::vector<ToolInput>& images);
};

}  // namespace app
