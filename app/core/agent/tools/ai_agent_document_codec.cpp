#include "app/core/agent/tools/ai_agent_document_codec.h"

#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

AiAgentDocumentArguments decodeDocumentArguments(const Json& arguments) {
  const auto path = common::trimmedText(arguments, "path");
  const auto content = arguments.find("content");
  if (!path || content == arguments.end() || !content->is_string()) {
    throw AiAgentToolFailure(QStringLiteral("invalidArguments"), QStringLiteral("path 和 content 不能为空"));
  }
  return {*path, QString::fromStdString(content->get<std::string>()),
          common::trimmedText(arguments, "format").value_or(QStringLiteral("markdown")), common::isTrue(arguments, "overwrite")};
}

Json encodeDocumentWritten(const DocumentWritten& document) {
  return Json::object({{"ok", true},
                       {"path", document.path.toStdString()},
                       {"format", document.format.toStdString()},
                       {"bytes", document.bytes}});
}

}  // namespace app
