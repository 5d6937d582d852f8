#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/broadcast_messages.h"
#include "app/core/foundation/messaging/message.h"
#include "app/core/history/history_call_messages.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_record.h"
#include "app/core/history/history_record_messages.h"
#include "app/core/history/history_save_message.h"

namespace app {

// The history's messages, each declared once: name, request, reply and codec.
inline constexpr MessageCodec<HistoryQuery> kHistoryQueryCodec{&historyQueryFromJson, &historyJson};
inline constexpr MessageCodec<HistoryQueryResult> kHistoryQueryResultCodec{&historyQueryResultFromJson, &historyJson};
// A page of the main window's records.
inline constexpr Message<HistoryQuery, HistoryQueryResult> kHistoryPageQuery{kHistoryQuery, kHistoryQueryCodec,
                                                                             kHistoryQueryResultCodec};
// The same search answered by the history window's page (for the agent, through the main window).
inline constexpr Message<HistoryQuery, HistoryQueryResult> kHistorySearch{
    kHistorySearchRequested, kHistoryQueryCodec, {&decodeHistorySearchReply, &historyJson}};
inline constexpr Message<HistoryDeleteRequest, HistoryDeleteReply> kHistoryDelete{
    kHistoryDeleteRequested,
    {&decodeHistoryDeleteRequest, &encodeHistoryDeleteRequest},
    {&decodeHistoryDeleteReply, &encodeHistoryDeleteReply}};
inline constexpr Message<NoPayload, HistoryClearReply> kHistoryClear{
    kHistoryClearRequested, kNoPayload, {&decodeHistoryClearReply, &encodeHistoryClearReply}};
inline constexpr MessageCodec<HistoryIndexStarted> kHistoryIndexStartedCodec{&decodeHistoryIndexStarted,
                                                                             &encodeHistoryIndexStarted};
inline constexpr Message<NoPayload, HistoryIndexStarted> kHistorySemanticRebuild{kHistorySemanticRebuildRequested,
                                                                                kNoPayload, kHistoryIndexStartedCodec};
inline constexpr Message<NoPayload, HistoryIndexStarted> kHistorySemanticRetry{kHistorySemanticRetryRequested,
                                                                              kNoPayload, kHistoryIndexStartedCodec};
inline constexpr Message<NoPayload, HistoryIndexCancelled> kHistorySemanticCancel{
    kHistorySemanticCancelRequested, kNoPayload, {&decodeHistoryIndexCancelled, &encodeHistoryIndexCancelled}};
// Heard by the history windows; they answer nothing.
inline constexpr Message<HistoryChangedNotice, NoReply> kHistoryChangedNotice{
    kHistoryChanged, {&decodeHistoryChangedNotice, &encodeHistoryChangedNotice}, kNoReply};
// A tool's result kept in the history.
inline constexpr Message<HistorySaveRequest, HistorySaveReply> kHistorySave{
    kHistorySaveRequested,
    {&decodeHistorySaveRequest, &encodeHistorySaveRequest},
    {&decodeHistorySaveReply, &encodeHistorySaveReply}};
inline constexpr Message<HistoryOpenRequest, HistoryOpenReply> kHistoryOpen{
    kHistoryOpenRequested,
    {&decodeHistoryOpenRequest, &encodeHistoryOpenRequest},
    {&decodeHistoryOpenReply, &encodeHistoryOpenReply}};
inline constexpr MessageCodec<SettingsOpened> kSettingsOpenedCodec{&decodeSettingsOpened, &encodeSettingsOpened};
inline constexpr Message<NoPayload, SettingsOpened> kHistorySettings{kHistorySettingsRequested, kNoPayload,
                                                                     kSettingsOpenedCodec};
inline constexpr Message<NoPayload, SettingsOpened> kAiChatSettings{kAiChatSettingsRequested, kNoPayload,
                                                                    kSettingsOpenedCodec};
inline constexpr Message<AiChatDeleteRequest, AiChatDeleteReply> kAiChatDelete{
    kAiChatDeleteRequested,
    {&decodeAiChatDeleteRequest, &encodeAiChatDeleteRequest},
    {&decodeAiChatDeleteReply, &encodeAiChatDeleteReply}};
// The chat's stored conversations: halves of megabytes, taken apart rather than copied.
inline constexpr Message<NoPayload, AiChatLoadReply> kAiChatLoad{
    kAiChatLoadRequested, kNoPayload, {.take = &takeAiChatLoadReply, .give = &giveAiChatLoadReply}};
inline constexpr Message<AiChatSaveRequest, AiChatSaveReply> kAiChatSave{
    kAiChatSaveRequested,
    {.take = &takeAiChatSaveRequest, .give = &giveAiChatSaveRequest},
    {&decodeAiChatSaveReply, &encodeAiChatSaveReply}};

class HistorySaveRequestHandler;
class HistoryService;
class MessageRegistry;

// Reserves every history message with its "unavailable" answer, for the time before the history
// service starts (or when it does not): "HISTORY_SERVICE_UNAVAILABLE" for the service's messages,
// "HISTORY_SETTINGS_UNAVAILABLE" for the settings page, "HISTORY_LOADER_UNAVAILABLE" for the two
// that reopen a record (after their record id check).
void reserveHistoryMessages(MessageRegistry& registry);

// Tells the history windows that the history changed, with the record when one is known.
using HistoryChangedBroadcast = std::function<QCoro::Task<void>(std::optional<HistoryRecord>)>;

// Sends the change through the main window's broadcast to the history tabs, with the record's id
// and revision when one is given.
QCoro::Task<void> sendHistoryChanged(const MessageBroadcast& broadcast, const std::optional<HistoryRecord>& record);

// "history.query", "history.deleteRequested", "history.clearRequested" and the semantic index's
// rebuild, retry and cancel; each change is announced once the service has made it.
void registerHistoryMessages(MessageRegistry& registry, HistoryService& service, HistoryChangedBroadcast changed);
// "history.saveRequested" through the save handler.
void registerHistorySaveMessage(MessageRegistry& registry, HistorySaveRequestHandler& handler);

// The record id of "history.openRequested" (non-empty) and "annotationEditor.openHistory"
// (non-blank), else "INVALID_HISTORY_RECORD_ID".
QString historyRecordIdOf(const common::Json& payload, bool blankAllowed);

}  // namespace app
