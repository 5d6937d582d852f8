#pragma once

// The OCR messages, each declared once: name, request, reply and codec (messages/).
#include "app/core/foundation/foundation_message_names.h"
#include "app/core/foundation/messaging/message.h"
#include "app/core/ocr/messages/ocr_call_messages.h"
#include "app/core/ocr/ocr_message_names.h"

namespace app {

inline constexpr Message<OcrRecognizeRequest, OcrRecognizeAnswer> kOcrRecognize{
    kOcrRecognizeRequested,
    {&decodeOcrRecognizeRequest, &encodeOcrRecognizeRequest},
    {&decodeOcrRecognizeAnswer, &encodeOcrRecognizeAnswer}};
inline constexpr Message<OcrCancelRequest, OcrCancelReply> kOcrCancel{
    kOcrCancelRequested,
    {&decodeOcrCancelRequest, &encodeOcrCancelRequest},
    {&decodeOcrCancelReply, &encodeOcrCancelReply}};
inline constexpr Message<NoPayload, OcrModelStatusList> kOcrPipelines{
    kOcrPipelinesRequested, kNoPayload, {&decodeOcrPipelinesReply, &encodeOcrModelStatusList}};
inline constexpr Message<NoPayload, OcrModelStatusList> kOcrModels{
    kOcrModelsRequested, kNoPayload, {&decodeOcrModelsReply, &encodeOcrModelStatusList}};

// The model actions: one codec, four names.
inline constexpr MessageCodec<OcrModelRequest> kOcrModelRequestCodec{&decodeOcrModelRequest, &encodeOcrModelRequest};
inline constexpr MessageCodec<OcrModelAccepted> kOcrModelAcceptedCodec{&decodeOcrModelAccepted, &encodeOcrModelAccepted};
inline constexpr Message<OcrModelRequest, OcrModelAccepted> kOcrModelDownload{
    kOcrModelDownloadRequested, kOcrModelRequestCodec, kOcrModelAcceptedCodec};
inline constexpr Message<OcrModelRequest, OcrModelAccepted> kOcrModelRetry{
    kOcrModelRetryRequested, kOcrModelRequestCodec, kOcrModelAcceptedCodec};
inline constexpr Message<OcrModelRequest, OcrModelAccepted> kOcrModelCancel{
    kOcrModelCancelRequested, kOcrModelRequestCodec, kOcrModelAcceptedCodec};
inline constexpr Message<OcrModelRequest, OcrModelAccepted> kOcrModelUninstall{
    kOcrModelUninstallRequested, kOcrModelRequestCodec, kOcrModelAcceptedCodec};
inline constexpr Message<OcrModelSelectRequest, OcrModelSelectReply> kOcrModelSelect{
    kOcrModelSelectRequested,
    {&decodeOcrModelSelectRequest, &encodeOcrModelSelectRequest},
    {&decodeOcrModelSelectReply, &encodeOcrModelSelectReply}};

// The main window to the OCR tabs.
inline constexpr Message<OcrStatusChange, NoReply> kOcrStatus{
    kOcrStatusChanged, {&decodeOcrStatusChange, &encodeOcrStatusChange}, kNoReply};

}  // namespace app
