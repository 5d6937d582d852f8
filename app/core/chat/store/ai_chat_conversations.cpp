#include "app/core/chat/store/ai_chat_conversations.h"

#include <algorithm>

namespace app {
namespace {

std::vector<ChatConversation> replaced(const std::vector<ChatConversation>& list, const ChatConversation& conversation) {
  std::vector<ChatConversation> next = list;
  for (ChatConversation& entry : next) {
    if (entry.id == conversation.id) entry = conversation;
  }
  return next;
}

QString trimmedRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

}  // namespace

AiChatConversationChange newConversation(const AiChatState& state, const common::Clock& clock) {
  const ChatConversation fresh = ChatConversation::fresh(state.mode, ChatDateTime::now(clock));
  std::vector<ChatConversation> conversations{fresh};
  conversations.insert(conversations.end(), state.conversations.begin(), state.conversations.end());
  return {.state = state.copyWith({.conversations = std::move(conversations),
                                   .activeConversationId = fresh.id,
                                   .draft = QString(),
                                   .draftAttachments = std::vector<ToolInput>{},
                                   .clearTaskProgress = true,
                                   .clearComposerError = true}),
          .markDirty = fresh.id,
          .selectionChanged = true,
          .writeMode = true,
          .writeActiveConversation = true};
}

std::optional<AiChatConversationChange> selectConversation(const AiChatState& state, const QString& id) {
  const ChatConversation* conversation = state.conversationById(id);
  if (!conversation) return std::nullopt;
  return AiChatConversationChange{
      .state = state.copyWith(
          {.activeConversationId = id, .mode = conversation->mode, .clearTaskProgress = true, .clearComposerError = true}),
      .selectionChanged = true,
      .writeMode = true,
      .writeActiveConversation = true};
}

std::optional<AiChatConversationChange> renameConversation(const AiChatState& state, const QString& id, const QString& title,
                                                           const common::Clock& clock) {
  const QString trimmed = title.trimmed();
  const ChatConversation* conversation = state.conversationById(id);
  if (trimmed.isEmpty() || !conversation) return std::nullopt;
  return replaceConversation(state, conversation->copyWith({.title = trimmed}, clock));
}

AiChatConversationChange replaceConversation(const AiChatState& state, const ChatConversation& conversation) {
  return {.state = state.copyWith({.conversations = replaced(state.conversations, conversation)}), .markDirty = conversation.id};
}

std::optional<AiChatConversationChange> deleteConversation(const AiChatState& state, const QString& id,
                                                           const common::Clock& clock) {
  const ChatConversation* doomed = state.conversationById(id);
  if (!doomed) return std::nullopt;
  const auto sameMode = [mode = doomed->mode](const ChatConversation& c) { return c.mode == mode; };
  if (std::count_if(state.conversations.begin(), state.conversations.end(), sameMode) == 1) {
    ChatConversation emptied = *doomed;
    emptied.title = defaultConversationTitle(doomed->mode);
    emptied.messages.clear();
    emptied.contextSummary.reset();
    emptied.contextSummaryThroughMessageId.reset();
    emptied.updatedAt = ChatDateTime::now(clock);
    return replaceConversation(state, emptied);
  }
  std::vector<ChatConversation> remaining;
  std::copy_if(state.conversations.begin(), state.conversations.end(), std::back_inserter(remaining),
               [&](const ChatConversation& c) { return c.id != id; });
  QString activeId = state.activeConversationId;
  if (activeId == id) activeId = std::find_if(remaining.begin(), remaining.end(), sameMode)->id;
  const bool activeChanged = activeId != state.activeConversationId;
  return AiChatConversationChange{.state = state.copyWith({.conversations = std::move(remaining), .activeConversationId = activeId}),
                                  .deletePersisted = id,
                                  .selectionChanged = activeChanged,
                                  .writeActiveConversation = activeChanged};
}

AiChatState editDraft(const AiChatState& state, const QString& text) {
  return state.copyWith({.draft = text, .clearComposerError = true});
}

AiChatState appendDraftText(const AiChatState& state, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return state;
  const QString base = trimmedRight(state.draft);
  return state.copyWith({.draft = base.isEmpty() ? trimmed : base + QStringLiteral("\n\n") + trimmed, .clearComposerError = true});
}

AiChatState loadMessageIntoDraft(const AiChatState& state, const ChatMessage& message) {
  return state.copyWith(
      {.draft = message.content, .draftAttachments = message.attachments, .clearComposerError = true, .clearRequestFailure = true});
}

AiChatState addAttachment(const AiChatState& state, const ToolInput& input) {
  const auto& list = state.draftAttachments;
  if (std::any_of(list.begin(), list.end(), [&](const ToolInput& i) { return i.assetId == input.assetId; })) return state;
  std::vector<ToolInput> next = list;
  next.push_back(input);
  return state.copyWith({.draftAttachments = std::move(next)});
}

AiChatState replaceDraftAttachment(const AiChatState& state, const QString& assetId, const ToolInput& input) {
  std::vector<ToolInput> next = state.draftAttachments;
  const auto it = std::find_if(next.begin(), next.end(), [&](const ToolInput& i) { return i.assetId == assetId; });
  if (it == next.end()) return state;
  *it = input;
  return state.copyWith({.draftAttachments = std::move(next)});
}

AiChatState removeDraftAttachment(const AiChatState& state, const QString& assetId) {
  std::vector<ToolInput> next = state.draftAttachments;
  next.erase(std::remove_if(next.begin(), next.end(), [&](const ToolInput& i) { return i.assetId == assetId; }), next.end());
  return state.copyWith({.draftAttachments = std::move(next)});
}

AiChatState reorderDraftAttachments(const AiChatState& state, int from, int to) {
  const int n = static_cast<int>(state.draftAttachments.size());
  if (from < 0 || from >= n || to < 0 || to > n || from == to) return state;
  std::vector<ToolInput> next = state.draftAttachments;
  ToolInput moved = next[from];
  next.erase(next.begin() + from);
  next.insert(next.begin() + std::clamp(to, 0, n - 1), std::move(moved));
  return state.copyWith({.draftAttachments = std::move(next)});
}

AiChatState dismissRequestFailure(const AiChatState& state) {
  return state.requestFailure ? state.copyWith({.clearRequestFailure = true}) : state;
}

AiChatTransferOutcome acceptTransfer(const AiChatState& state, std::optional<AiCaptureIntent> intent,
                                     const ToolTransfer& transfer) {
  if (intent == AiCaptureIntent::ocr) {
    if (transfer.input && !transfer.input->path.isEmpty()) return {state, transfer.input->path};
    return {state.copyWith({.composerError = QStringLiteral("截图识别失败，请重试")}), std::nullopt};
  }
  AiChatState next = state;
  if (transfer.text && !transfer.text->trimmed().isEmpty()) next = appendDraftText(next, *transfer.text);
  if (transfer.input) next = addAttachment(next, *transfer.input);
  return {std::move(next), std::nullopt};
}

}  // namespace app
