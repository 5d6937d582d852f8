#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/chat/session/ai_reply_edit.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

// A remaining block of the reply, after local edits and removals.
struct AiReplyEditUnit {
  QString id;
  QString markdown;
};

// A block or image the user ticked for the model.
struct AiReplyEditTarget {
  QString id;
  QString label;
  QString markdown;
  QStringList notes;
  std::optional<ToolInput> image;
  // For an image: the remaining blocks that show it, in block order.
  QStringList blockIds;
};

// The edit of a reply by modules: what the model is told, the answer's contract and how the
// answer is merged back so that nothing outside the selection can change.
class AiReplyEditModules final : public AiReplyEditRequest {
 public:
  AiReplyEditModules(QString messageId, QString version, std::vector<AiReplyEditUnit> units,
                     std::vector<AiReplyEditTarget> targets, QString instruction, std::vector<ToolInput> images,
                     bool hasRemovals);

  QString sourceMessageId() const override { return messageId_; }
  QString version() const override { return version_; }
  bool hasTargets() const override { return !targets_.empty(); }
  bool localOnly() const override;
  QString markdown() const override;
  QString text() const override;
  std::vector<ToolInput> keptImages() const override { return images_; }
  std::vector<ToolInput> selectedImages() const override;
  QString protocol() const override;
  QString merge(const QString& answer) const override;

  const std::vector<AiReplyEditUnit>& units() const { return units_; }
  const std::vector<AiReplyEditTarget>& targets() const { return targets_; }
  const QString& instruction() const { return instruction_; }
  bool hasRemovals() const { return hasRemovals_; }

 private:
  QString messageId_;
  QString version_;
  std::vector<AiReplyEditUnit> units_;
  std::vector<AiReplyEditTarget> targets_;
  QString instruction_;
  std::vector<ToolInput> images_;
  bool hasRemovals_ = false;
};

}  // namespace app
