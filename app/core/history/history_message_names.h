#pragma once

// The history's messages: the main window's record store and its semantic index, the history
// window's searches and refreshes, and the AI chat's conversation store kept beside the records.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kHistoryQuery{"history.query"};
inline constexpr MessageName kHistoryDeleteRequested{"history.deleteRequested"};
inline constexpr MessageName kHistoryClearRequested{"history.clearRequested"};
inline constexpr MessageName kHistorySaveRequested{"history.saveRequested"};
inline constexpr MessageName kHistoryOpenRequested{"history.openRequested"};
inline constexpr MessageName kHistorySettingsRequested{"history.settingsRequested"};
inline constexpr MessageName kHistorySemanticRebuildRequested{"history.semanticRebuildRequested"};
inline constexpr MessageName kHistorySemanticRetryRequested{"history.semanticRetryRequested"};
inline constexpr MessageName kHistorySemanticCancelRequested{"history.semanticCancelRequested"};
inline constexpr MessageName kHistorySearchRequested{"history.searchRequested"};
inline constexpr MessageName kHistoryChanged{"history.changed"};

inline constexpr MessageName kAiChatLoadRequested{"aiChat.loadRequested"};
inline constexpr MessageName kAiChatSaveRequested{"aiChat.saveRequested"};
inline constexpr MessageName kAiChatDeleteRequested{"aiChat.deleteRequested"};
inline constexpr MessageName kAiChatConfigRequested{"aiChat.configRequested"};
inline constexpr MessageName kAiChatSettingsRequested{"aiChat.settingsRequested"};

}  // namespace app
