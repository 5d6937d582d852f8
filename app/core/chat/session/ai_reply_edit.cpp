#include "app/core/chat/session/ai_reply_edit.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "common/crypto.h"
#include "common/json.h"

namespace app {

QString AiReplyEditRequest::fingerprint(const QString& content, const std::vector<ToolInput>& images) {
  common::Json value = common::Json::object();
  value["content"] = content.toStdString();
  value["images"] = common::Json::array();
  for (const ToolInput& image : images) value["images"].push_back(toJson(image));
  return common::sha256Hex(QByteArray::fromStdString(common::writeJson(value)));
}

}  // namespace app
