#pragma once

// The annotation editor's messages, each declared once: name, request, reply and codec.
#include "app/core/annotation/annotation_editor_messages.h"
#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/messaging/message.h"

namespace app {

inline constexpr MessageCodec<AnnotationEditorAnswer> kAnnotationEditorAnswerCodec{&decodeAnnotationEditorAnswer,
                                                                                   &encodeAnnotationEditorAnswer};
inline constexpr MessageCodec<AnnotationAgentArguments> kAnnotationAgentArgumentsCodec{&decodeAnnotationAgentArguments,
                                                                                       &encodeAnnotationAgentArguments};

inline constexpr Message<AnnotationLoadImageRequest, AnnotationEditorAnswer> kAnnotationEditorLoadImageMessage{
    kAnnotationEditorLoadImage,
    {&decodeAnnotationLoadImageRequest, &encodeAnnotationLoadImageRequest},
    kAnnotationEditorAnswerCodec};
// Answered by the main window's history, with the editor's answer to the load it forwards.
inline constexpr Message<AnnotationOpenHistoryRequest, AnnotationEditorAnswer> kAnnotationEditorOpenHistoryMessage{
    kAnnotationEditorOpenHistory,
    {&decodeAnnotationOpenHistoryRequest, &encodeAnnotationOpenHistoryRequest},
    kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationSelectToolRequest, AnnotationEditorAnswer> kAnnotationEditorSelectToolMessage{
    kAnnotationEditorSelectTool,
    {&decodeAnnotationSelectToolRequest, &encodeAnnotationSelectToolRequest},
    kAnnotationEditorAnswerCodec};
inline constexpr Message<NoPayload, AnnotationEditorAnswer> kAnnotationEditorInspectMessage{
    kAnnotationEditorInspect, kNoPayload, kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationSetColorRequest, AnnotationEditorAnswer> kAnnotationEditorSetColorMessage{
    kAnnotationEditorSetColor,
    {&decodeAnnotationSetColorRequest, &encodeAnnotationSetColorRequest},
    kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationAgentArguments, AnnotationEditorAnswer> kAnnotationEditorAddMarkMessage{
    kAnnotationEditorAddMark, kAnnotationAgentArgumentsCodec, kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationAgentArguments, AnnotationEditorAnswer> kAnnotationEditorSetSequenceMessage{
    kAnnotationEditorSetSequence, kAnnotationAgentArgumentsCodec, kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationAgentArguments, AnnotationEditorAnswer> kAnnotationEditorUpdateTextMessage{
    kAnnotationEditorUpdateText, kAnnotationAgentArgumentsCodec, kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationSaveHistoryRequest, AnnotationEditorAnswer> kAnnotationEditorSaveHistoryMessage{
    kAnnotationEditorSaveHistory,
    {&decodeAnnotationSaveHistoryRequest, &encodeAnnotationSaveHistoryRequest},
    kAnnotationEditorAnswerCodec};
inline constexpr Message<AnnotationExportRequest, AnnotationEditorAnswer> kAnnotationEditorExportMessage{
    kAnnotationEditorExportRequested,
    {&decodeAnnotationExportRequest, &encodeAnnotationExportRequest},
    kAnnotationEditorAnswerCodec};

}  // namespace app
