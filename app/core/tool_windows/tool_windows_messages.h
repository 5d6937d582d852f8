#pragma once

// The tool windows' messages, each declared once: name, request, reply and codec (the codecs live
// in the rooms' *_messages.cpp).
#include "app/core/foundation/messaging/message.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_delivery_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_group_call_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_report_messages.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/tool_windows/tool_windows_message_names.h"

namespace app {

// Group windows and tool windows report to the main window.
inline constexpr Message<ToolWindowGroupReadyReport, NoReply> kToolWindowGroupReadyMessage{
    kToolWindowGroupReady, {&decodeToolWindowGroupReadyReport, &encodeToolWindowGroupReadyReport}, kNoReply};
inline constexpr Message<ToolWindowGroupInitFailure, NoReply> kToolWindowGroupInitFailedMessage{
    kToolWindowGroupInitFailed, {&decodeToolWindowGroupInitFailure, &encodeToolWindowGroupInitFailure}, kNoReply};
inline constexpr MessageCodec<ToolWindowTabRequest> kToolWindowTabRequestCodec{&decodeToolWindowTabRequest,
                                                                               &encodeToolWindowTabRequest};
inline constexpr Message<ToolWindowTabRequest, NoReply> kToolWindowGroupActivateRequestedMessage{
    kToolWindowGroupActivateRequested, kToolWindowTabRequestCodec, kNoReply};
inline constexpr Message<ToolWindowTabRequest, NoReply> kToolWindowGroupCloseTabRequestedMessage{
    kToolWindowGroupCloseTabRequested, kToolWindowTabRequestCodec, kNoReply};
inline constexpr Message<ToolWindowTabsReordered, NoReply> kToolWindowGroupTabsReorderedMessage{
    kToolWindowGroupTabsReordered, {&decodeToolWindowTabsReordered, &encodeToolWindowTabsReordered}, kNoReply};
inline constexpr Message<ToolWindowDetachRequest, NoReply> kToolWindowGroupDetachRequestedMessage{
    kToolWindowGroupDetachRequested, {&decodeToolWindowDetachRequest, &encodeToolWindowDetachRequest}, kNoReply};
inline constexpr Message<ToolWindowBoundsReport, NoReply> kToolWindowGroupBoundsChangedMessage{
    kToolWindowGroupBoundsChanged, {&decodeToolWindowBoundsReport, &encodeToolWindowBoundsReport}, kNoReply};
inline constexpr Message<ToolWindowMoveReport, NoReply> kToolWindowGroupMovePhaseMessage{
    kToolWindowGroupMovePhase, {&decodeToolWindowMoveReport, &encodeToolWindowMoveReport}, kNoReply};
inline constexpr Message<ToolWindowReadyReport, NoReply> kToolWindowReadyMessage{
    kToolWindowReady, {&decodeToolWindowReadyReport, &encodeToolWindowReadyReport}, kNoReply};
inline constexpr Message<ToolWindowPinReport, NoReply> kToolWindowPinChangedMessage{
    kToolWindowPinChanged, {&decodeToolWindowPinReport, &encodeToolWindowPinReport}, kNoReply};
inline constexpr Message<ToolWindowTabPinReport, NoReply> kToolWindowTabPinChangedMessage{
    kToolWindowTabPinChanged, {&decodeToolWindowTabPinReport, &encodeToolWindowTabPinReport}, kNoReply};
inline constexpr Message<ToolWindowOpenTargetRequest, ToolWindowOpenTargetReply> kToolWindowOpenTargetMessage{
    kToolWindowOpenTarget,
    {&decodeToolWindowOpenTargetRequest, &encodeToolWindowOpenTargetRequest},
    {&decodeToolWindowOpenTargetReply, &encodeToolWindowOpenTargetReply}};
inline constexpr Message<ToolWindowHiddenReport, NoReply> kToolWindowHiddenMessage{
    kToolWindowHidden, {&decodeToolWindowHiddenReport, &encodeToolWindowHiddenReport}, kNoReply};

// The main window asks a group window (or a tool window outside a group).
inline constexpr MessageCodec<ToolWindowVisibility> kToolWindowVisibilityCodec{&decodeToolWindowVisibility,
                                                                               &encodeToolWindowVisibility};
inline constexpr MessageCodec<ToolWindowHideReply> kToolWindowHideReplyCodec{&decodeToolWindowHideReply,
                                                                             &encodeToolWindowHideReply};
inline constexpr Message<NoPayload, ToolWindowVisibility> kToolWindowGroupPresentMessage{
    kToolWindowGroupPresent, kNoPayload, kToolWindowVisibilityCodec};
inline constexpr Message<NoPayload, ToolWindowVisibility> kToolWindowGroupEnsurePinnedMessage{
    kToolWindowGroupEnsurePinned, kNoPayload, kToolWindowVisibilityCodec};
inline constexpr Message<NoPayload, ToolWindowVisibility> kToolWindowGroupVisibilityRequestedMessage{
    kToolWindowGroupVisibilityRequested, kNoPayload, kToolWindowVisibilityCodec};
inline constexpr Message<NoPayload, ToolWindowHideReply> kToolWindowGroupHideMessage{kToolWindowGroupHide, kNoPayload,
                                                                                     kToolWindowHideReplyCodec};
inline constexpr Message<NoPayload, ToolWindowHideReply> kToolWindowGroupDestroyMessage{
    kToolWindowGroupDestroy, kNoPayload, kToolWindowHideReplyCodec};
inline constexpr Message<ToolWindowMergePreview, NoReply> kToolWindowGroupMergePreviewMessage{
    kToolWindowGroupMergePreview, {&decodeToolWindowMergePreview, &encodeToolWindowMergePreview}, kNoReply};
inline constexpr Message<ToolWindowCaptureCancelled, NoReply> kToolWindowCaptureCancelledMessage{
    kToolWindowCaptureCancelled, {&decodeToolWindowCaptureCancelled, &encodeToolWindowCaptureCancelled}, kNoReply};
inline constexpr Message<ToolWindowGroupApplyState, ToolWindowGroupApplied> kToolWindowGroupApplyStateMessage{
    kToolWindowGroupApplyState,
    {&decodeToolWindowGroupApplyState, &encodeToolWindowGroupApplyState},
    {&decodeToolWindowGroupApplied, &encodeToolWindowGroupApplied}};
inline constexpr Message<ToolWindowGroupSnapshotRequest, ToolWindowGroupSnapshots> kToolWindowGroupSnapshotRequestedMessage{
    kToolWindowGroupSnapshotRequested,
    {&decodeToolWindowGroupSnapshotRequest, &encodeToolWindowGroupSnapshotRequest},
    {&decodeToolWindowGroupSnapshots, &encodeToolWindowGroupSnapshots}};

// The main window to every tool window.
inline constexpr Message<ToolWindowAppearanceChange, NoReply> kToolWindowAppearanceChangedMessage{
    kToolWindowAppearanceChanged, {&decodeToolWindowAppearanceChange, &encodeToolWindowAppearanceChange}, kNoReply};
inline constexpr Message<ToolWindowThemeChange, NoReply> kToolWindowThemeChangedMessage{
    kToolWindowThemeChanged, {&decodeToolWindowThemeChange, &encodeToolWindowThemeChange}, kNoReply};
inline constexpr Message<ToolWindowTransferDelivery, NoReply> kToolWindowTransferMessage{
    kToolWindowTransfer, {&decodeToolWindowTransferDelivery, &encodeToolWindowTransferDelivery}, kNoReply};

// An agent's results from the OCR and translation windows, forwarded to the AI chat window.
inline constexpr MessageCodec<AgentToolWindowResult> kAgentToolWindowResultCodec{&decodeAgentToolWindowResult,
                                                                                 &encodeAgentToolWindowResult};
inline constexpr Message<AgentToolWindowResult, NoReply> kAgentOcrResultMessage{kAgentOcrResult,
                                                                                kAgentToolWindowResultCodec, kNoReply};
inline constexpr Message<AgentToolWindowResult, NoReply> kAgentTranslationResultMessage{
    kAgentTranslationResult, kAgentToolWindowResultCodec, kNoReply};

// A tool window asks the main window for a capture.
inline constexpr Message<ToolWindowCaptureRequest, ToolWindowCaptureReply> kToolWindowRequestCaptureMessage{
    kToolWindowRequestCapture,
    {&decodeToolWindowCaptureRequest, &encodeToolWindowCaptureRequest},
    {&decodeToolWindowCaptureReply, &encodeToolWindowCaptureReply}};

// A tool window (the agent's) asks for the screens a desktop grab covers.
inline constexpr Message<NoPayload, CaptureDisplayTopologyReply> kToolWindowCaptureDisplayTopologyMessage{
    kToolWindowCaptureDisplayTopologyRequested,
    kNoPayload,
    {&decodeCaptureDisplayTopologyReply, &encodeCaptureDisplayTopologyReply}};

// Files a tool window picked or is about to open, vetted by the main window's input rule.
inline constexpr Message<InputFilesChosenRequest, InputFilesChosenReply> kToolWindowInputFilesChosenMessage{
    kToolWindowInputFilesChosen,
    {&decodeInputFilesChosenRequest, &encodeInputFilesChosenRequest},
    {&decodeInputFilesChosenReply, &encodeInputFilesChosenReply}};
inline constexpr Message<InputFileVetRequest, InputFileVetReply> kToolWindowInputFileVetMessage{
    kToolWindowInputFileVet,
    {&decodeInputFileVetRequest, &encodeInputFileVetRequest},
    {&decodeInputFileVetReply, &encodeInputFileVetReply}};

// The OCR and translation windows' reports that mark the dock timings.
inline constexpr Message<DockOcrRenderedReport, DockOcrRenderedReply> kOcrResultRenderedMessage{
    kOcrResultRendered,
    {&decodeDockOcrRenderedReport, &encodeDockOcrRenderedReport},
    {&decodeDockOcrRenderedReply, &encodeDockOcrRenderedReply}};
inline constexpr Message<DockOcrRecordWritten, NoReply> kOcrDiagnosticRecordWrittenMessage{
    kOcrDiagnosticRecordWritten, {&decodeDockOcrRecordWritten, &encodeDockOcrRecordWritten}, kNoReply};
inline constexpr Message<NoPayload, NoReply> kOcrBaselineAutorunFinishedMessage{kOcrBaselineAutorunFinished, kNoPayload,
                                                                                kNoReply};
inline constexpr Message<DockTranslationRenderedReport, DockTranslationRenderedReply> kTranslationResultRenderedMessage{
    kTranslationResultRendered,
    {&decodeDockTranslationRenderedReport, &encodeDockTranslationRenderedReport},
    {&decodeDockTranslationRenderedReply, &encodeDockTranslationRenderedReply}};
inline constexpr Message<DockTranslationRecordWritten, NoReply> kTranslationDiagnosticRecordWrittenMessage{
    kTranslationDiagnosticRecordWritten,
    {&decodeDockTranslationRecordWritten, &encodeDockTranslationRecordWritten},
    kNoReply};

// The screenshot bubble to the main window (bare calls, answered with null).
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleReadyMessage{kScreenshotBubbleReady,
                                                                           kNullPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleHideRequestedMessage{
    kScreenshotBubbleHideRequested, kNullPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleCaptureRequestedMessage{
    kScreenshotBubbleCaptureRequested, kNullPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleRestoreRequestedMessage{
    kScreenshotBubbleRestoreRequested, kNullPayload, kNoReply};
inline constexpr Message<ScreenshotBubbleActionRequest, NoReply> kScreenshotBubbleActionRequestedMessage{
    kScreenshotBubbleActionRequested,
    {&decodeScreenshotBubbleActionRequest, &encodeScreenshotBubbleActionRequest},
    kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleImageRequestedMessage{
    kScreenshotBubbleImageRequested, kNullPayload, kNoReply};

// The main window to the screenshot bubble (bare calls, answered with null).
inline constexpr Message<NoPayload, NoReply> kScreenshotBubblePresentMessage{kScreenshotBubblePresent,
                                                                             kNullPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleHideMessage{kScreenshotBubbleHide,
                                                                          kNullPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kScreenshotBubbleDestroyMessage{kScreenshotBubbleDestroy,
                                                                             kNullPayload, kNoReply};
inline constexpr Message<ScreenshotBubbleConfigChange, NoReply> kScreenshotBubbleConfigChangedMessage{
    kScreenshotBubbleConfigChanged,
    {&decodeScreenshotBubbleConfigChange, &encodeScreenshotBubbleConfigChange},
    kNoReply};

}  // namespace app
