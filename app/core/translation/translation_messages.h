#pragma once

// The translation messages, each declared once: name, request, reply and codec (messages/).
#include "app/core/foundation/messaging/message.h"
#include "app/core/translation/messages/translation_answer_messages.h"
#include "app/core/translation/messages/translation_call_messages.h"
#include "app/core/translation/messages/translation_request_messages.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/translation/translation_message_names.h"

namespace app {

inline constexpr Message<TranslationRequest, TranslationReply> kTranslationTranslate{
    kTranslationTranslateRequested,
    {&decodeTranslationRequest, &encodeTranslationRequest},
    {&decodeTranslateReply, &encodeTranslationReply}};
inline constexpr Message<TranslationPrewarmRequest, TranslationReply> kTranslationPrewarm{
    kTranslationPrewarmRequested,
    {&decodeTranslationPrewarmRequest, &encodeTranslationPrewarmRequest},
    {&decodePrewarmReply, &encodeTranslationReply}};
inline constexpr Message<TranslationCancelRequest, TranslationCancelReply> kTranslationCancel{
    kTranslationCancelRequested,
    {&decodeTranslationCancelRequest, &encodeTranslationCancelRequest},
    {&decodeTranslationCancelReply, &encodeTranslationCancelReply}};
inline constexpr Message<TranslationPrefetchRequest, TranslationPrefetchOutcome> kTranslationFilePrefetch{
    kTranslationFilePrefetchRequested,
    {&decodeTranslationPrefetchRequest, &encodeTranslationPrefetchRequest},
    {&decodeTranslationPrefetchReply, &encodeTranslationPrefetchReply}};
inline constexpr Message<TranslationPairsRequest, TranslationPairsReply> kTranslationPairs{
    kTranslationPairsRequested,
    {&decodeTranslationPairsRequest, &encodeTranslationPairsRequest},
    {&decodeTranslationPairsReply, &encodeTranslationPairsReply}};
inline constexpr Message<NoPayload, TranslationProfilesReply> kTranslationProfiles{
    kTranslationProfilesRequested, kNoPayload, {&decodeTranslationProfilesReply, &encodeTranslationProfilesReply}};
inline constexpr Message<NoPayload, TranslationModelsReply> kTranslationModels{
    kTranslationModelsRequested, kNoPayload, {&decodeTranslationModelsReply, &encodeTranslationModelsReply}};

// The model actions: one codec, four names.
inline constexpr MessageCodec<TranslationModelRequest> kTranslationModelRequestCodec{&decodeTranslationModelRequest,
                                                                                     &encodeTranslationModelRequest};
inline constexpr MessageCodec<TranslationModelAccepted> kTranslationModelAcceptedCodec{&decodeTranslationModelAccepted,
                                                                                       &encodeTranslationModelAccepted};
inline constexpr Message<TranslationModelRequest, TranslationModelAccepted> kTranslationModelDownload{
    kTranslationModelDownloadRequested, kTranslationModelRequestCodec, kTranslationModelAcceptedCodec};
inline constexpr Message<TranslationModelRequest, TranslationModelAccepted> kTranslationModelRetry{
    kTranslationModelRetryRequested, kTranslationModelRequestCodec, kTranslationModelAcceptedCodec};
inline constexpr Message<TranslationModelRequest, TranslationModelAccepted> kTranslationModelCancel{
    kTranslationModelCancelRequested, kTranslationModelRequestCodec, kTranslationModelAcceptedCodec};
inline constexpr Message<TranslationModelRequest, TranslationModelAccepted> kTranslationModelUninstall{
    kTranslationModelUninstallRequested, kTranslationModelRequestCodec, kTranslationModelAcceptedCodec};

// The main window to the translation tabs.
inline constexpr Message<TranslationStatusChange, NoReply> kTranslationStatus{
    kTranslationStatusChanged, {&decodeTranslationStatusChange, &encodeTranslationStatusChange}, kNoReply};

}  // namespace app
