#pragma once
// The typed halves of the history's small messages (ids, fixed replies, notices): their codecs.

#include <QString>

#include <optional>
#include <vector>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/history/history_query.h"
#include "common/json.h"

namespace app {

// "history.deleteRequested": the records to delete (texts of "recordIds"; others are skipped).
struct HistoryDeleteRequest {
  std::vector<QString> recordIds;
};
struct HistoryDeleteReply {
  bool deleted = true;
};
// "history.clearRequested".
struct HistoryClearReply {
  bool cleared = true;
};
// "history.semanticRebuildRequested" and "history.semanticRetryRequested".
struct HistoryIndexStarted {
  bool started = true;
};
// "history.semanticCancelRequested".
struct HistoryIndexCancelled {
  bool cancelled = true;
};

// "history.changed" to the history windows: the changed record and its revision, when one is known.
struct HistoryChangedNotice {
  std::optional<QString> recordId;
  std::int64_t recordRevision = 0;
};

// "history.openRequested": the record to reopen in the tool that made it.
struct HistoryOpenRequest {
  QString recordId;  // never empty
};
struct HistoryOpenReply {
  DesktopWindowKind target = DesktopWindowKind::history;
  QString recordId;
};

// "history.settingsRequested" and "aiChat.settingsRequested": the main window shows its settings.
struct SettingsOpened {
  bool opened = true;
};

// "aiChat.deleteRequested": the conversation to delete (an "id" of another type fails as mistyped).
struct AiChatDeleteRequest {
  QString id;
};
struct AiChatDeleteReply {
  bool deleted = true;
};

// "aiChat.loadRequested": the stored conversations, newest first, each the map the chat store wrote.
// A conversation can be megabytes: the codec moves the list in and out, never copies it.
struct AiChatLoadReply {
  common::Json conversations = common::Json::array();
};
// "aiChat.saveRequested": one conversation map, the whole payload (moved, as the list is).
struct AiChatSaveRequest {
  common::Json conversation;
};
struct AiChatSaveReply {
  bool saved = true;
};

// The history window's page of "history.searchRequested"; a reply that is no map throws
// std::runtime_error "历史窗口未返回搜索结果" (the window gave no result).
HistoryQueryResult decodeHistorySearchReply(const common::Json& reply);

HistoryDeleteRequest decodeHistoryDeleteRequest(const common::Json& payload);
common::Json encodeHistoryDeleteRequest(const HistoryDeleteRequest& request);
HistoryDeleteReply decodeHistoryDeleteReply(const common::Json& reply);
common::Json encodeHistoryDeleteReply(const HistoryDeleteReply& reply);
HistoryClearReply decodeHistoryClearReply(const common::Json& reply);
common::Json encodeHistoryClearReply(const HistoryClearReply& reply);
HistoryIndexStarted decodeHistoryIndexStarted(const common::Json& reply);
common::Json encodeHistoryIndexStarted(const HistoryIndexStarted& reply);
HistoryIndexCancelled decodeHistoryIndexCancelled(const common::Json& reply);
common::Json encodeHistoryIndexCancelled(const HistoryIndexCancelled& reply);

// A payload without a text "recordId" is a notice of no record in particular.
HistoryChangedNotice decodeHistoryChangedNotice(const common::Json& payload);
common::Json encodeHistoryChangedNotice(const HistoryChangedNotice& notice);

// A missing, non-text or empty id fails "INVALID_HISTORY_RECORD_ID" (a ChannelError, no message).
HistoryOpenRequest decodeHistoryOpenRequest(const common::Json& payload);
common::Json encodeHistoryOpenRequest(const HistoryOpenRequest& request);
HistoryOpenReply decodeHistoryOpenReply(const common::Json& reply);
common::Json encodeHistoryOpenReply(const HistoryOpenReply& reply);

SettingsOpened decodeSettingsOpened(const common::Json& reply);
common::Json encodeSettingsOpened(const SettingsOpened& reply);

AiChatDeleteRequest decodeAiChatDeleteRequest(const common::Json& payload);
common::Json encodeAiChatDeleteRequest(const AiChatDeleteRequest& request);
AiChatDeleteReply decodeAiChatDeleteReply(const common::Json& reply);
common::Json encodeAiChatDeleteReply(const AiChatDeleteReply& reply);

// A reply without a list under "conversations" gives none; an element that is not a map throws
// std::runtime_error.
AiChatLoadReply takeAiChatLoadReply(common::Json&& reply);
common::Json giveAiChatLoadReply(AiChatLoadReply&& reply);
AiChatSaveRequest takeAiChatSaveRequest(common::Json&& payload);
common::Json giveAiChatSaveRequest(AiChatSaveRequest&& request);
AiChatSaveReply decodeAiChatSaveReply(const common::Json& reply);
common::Json encodeAiChatSaveReply(const AiChatSaveReply& reply);

}  // namespace app
