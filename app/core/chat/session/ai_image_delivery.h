#pragma once

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

// Decides, for one agent turn, which images the reply carries: the latest result (or the last N
// when the user asked for N), with or without the original, instead of every intermediate step;
// and the text files that tools returned.
class AiImageDelivery {
 public:
  AiImageDelivery(const QString& userText, const std::vector<ToolInput>& userAttachments);

  // Takes one executed call; returns the reply's new attachments. Throws std::runtime_error when a
  // screenshot result names an image it does not carry.
  std::vector<ToolInput> collect(const AiAgentToolCall& call, const AiAgentToolResult& result);
  std::vector<ToolInput> attachments() const;

  // The number of images the text asks for, when it names one.
  static std::optional<int> imageCount(const QString& text);
  // Paths compare with "/" separators and without case.
  static QString key(const QString& path);

  bool wantsVariants() const { return wantsVariants_; }
  bool onlyProcessed() const { return onlyProcessed_; }
  bool mentionsOriginal() const { return mentionsOriginal_; }

 private:
  using OrderedInputs = std::vector<std::pair<QString, ToolInput>>;

  bool collectScreenshot(const AiAgentToolResult& result);
  void collectOcrSource(const AiAgentToolCall& call);
  void collectDerived(const AiAgentToolCall& call, const AiAgentToolResult& result, const ToolInput& image);
  void collectOther(const AiAgentToolCall& call, const ToolInput& image);
  ToolInput& sourceFor(const QString& path, const QString& assetId);
  void setCurrentSource(const ToolInput& source, const QString& path);

  std::optional<int> requestedCount_;
  bool wantsVariants_ = false;
  bool onlyProcessed_ = false;
  bool mentionsOriginal_ = false;
  std::map<QString, ToolInput> sourceImages_;
  OrderedInputs resultImages_;
  OrderedInputs toolTextAttachments_;
  std::vector<ToolInput> deliveredImages_;
  std::optional<ToolInput> currentSource_;
  std::optional<QString> currentSourcePath_;
};

}  // namespace app
