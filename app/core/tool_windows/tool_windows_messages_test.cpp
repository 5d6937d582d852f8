// The tool windows' messages against today's wire, byte for byte, and what their codecs refuse or
// read leniently.
#include "app/core/tool_windows/tool_windows_messages.h"

#include <gtest/gtest.h>

#include "app/core/annotation/color_sample_codec.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "common/json_fields.h"

namespace app {
namespace tool_windows_messages_test {

using common::Json;

// A group as the group windows send it (toJson's key order, bounds as doubles).
constexpr const char* kGroup =
    R"({"id":"g1","tabs":[{"id":"ocr:default","kind":"ocr","instanceId":"default","pinned":false},)"
    R"({"id":"translation:default","kind":"translation","instanceId":"default","pinned":true}],)"
    R"("activeTabId":"translation:default","bounds":{"left":10.0,"top":20.5,"width":480.0,"height":360.0},)"
    R"("pinned":true,"displayId":"DP-1","revision":3,"expandedBounds":{"left":10.0,"top":20.5,"width":480.0,"height":360.0},)"
    R"("residentMode":false})";

std::string withGroup(const char* before, const char* after) { return std::string(before) + kGroup + after; }

TEST(ToolWindowsMessagesTest, GroupAndToolWindowReportsKeepTheirWire) {
  expectGoldenRoundTrip(kToolWindowGroupReadyMessage, withGroup(R"({"group":)", R"(,"firstFrameRendered":true})"), "null");
  expectGoldenRoundTrip(kToolWindowGroupInitFailedMessage,
                        R"({"groupId":"g1","stage":"firstFrame","errorCode":"TOOL_WINDOW_INITIALIZATION_FAILED"})", "null");
  expectGoldenRoundTrip(kToolWindowGroupActivateRequestedMessage, R"({"groupId":"g1","tabId":"ocr:default"})", "null");
  expectGoldenRoundTrip(kToolWindowGroupCloseTabRequestedMessage, R"({"groupId":"g1","tabId":"history:default"})", "null");
  expectGoldenRoundTrip(kToolWindowGroupTabsReorderedMessage,
                        R"({"groupId":"g1","tabIds":["translation:default","ocr:default"]})", "null");
  expectGoldenRoundTrip(kToolWindowGroupDetachRequestedMessage,
                        R"({"groupId":"g1","tabId":"ocr:default","x":120.5,"y":64.0})", "null");
  expectGoldenRoundTrip(kToolWindowGroupBoundsChangedMessage,
                        R"({"groupId":"g1","bounds":{"left":-1200.0,"top":40.0,"width":480.5,"height":360.0},)"
                        R"("displayId":"HDMI-1","residentMode":false,"expandedBounds":{"left":-1200.0,"top":40.0,"width":480.5,"height":360.0}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowGroupBoundsChangedMessage,
                        R"({"groupId":"g1","bounds":{"left":0.0,"top":0.0,"width":300.0,"height":200.0}})", "null");
  for (const char* phase : {"started", "ended"}) {
    expectGoldenRoundTrip(kToolWindowGroupMovePhaseMessage,
                          std::string(R"({"groupId":"g1","phase":")") + phase +
                              R"(","bounds":{"left":10.0,"top":20.0,"width":480.0,"height":360.0}})",
                          "null");
  }
  expectGoldenRoundTrip(kToolWindowReadyMessage, R"({"pinned":true})", "null");
  expectGoldenRoundTrip(kToolWindowPinChangedMessage, R"({"pinned":false})", "null");
  expectGoldenRoundTrip(kToolWindowPinChangedMessage, withGroup(R"({"groupId":"g1","pinned":true,"group":)", "}"), "null");
  expectGoldenRoundTrip(kToolWindowTabPinChangedMessage, R"({"groupId":"g1","tabId":"ocr:default","pinned":true})", "null");
  expectGoldenRoundTrip(kToolWindowOpenTargetMessage,
                        R"({"transfer":{"transferId":"1700000000000000","target":"translation","input":{"assetId":"a1",)"
                        R"("kind":"screenshot","path":"/tmp/tolvane/shot.png","revision":2,"width":1920,"height":1080,"text":null,)"
                        R"("captureEndToEndMs":41.5},"text":"你好","sourceLabel":"选择图片","history":{"recordId":"r1",)"
                        R"("recordRevision":2,"openedFromHistory":true},"modulePayload":{"agentCaptureId":"agent-capture-1"}}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowOpenTargetMessage,
                        R"({"transfer":{"transferId":"7","target":"ocr","input":null,"text":null,"sourceLabel":null,)"
                        R"("history":null,"modulePayload":{}}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowOpenTargetMessage,
                        R"({"transfer":{"transferId":"7","target":"ocr","input":null,"text":null,"sourceLabel":null,)"
                        R"("history":null,"modulePayload":{}}})",
                        R"({"accepted":false,"reason":"busy"})");
  expectGoldenRoundTrip(kToolWindowHiddenMessage, R"({})", "null");
  expectGoldenRoundTrip(kToolWindowHiddenMessage, R"({"groupId":"g1"})", "null");
}

TEST(ToolWindowsMessagesTest, CallsToGroupWindowsKeepTheirWire) {
  // A group window that went while it showed answers "visible" alone.
  expectGoldenRoundTrip(kToolWindowGroupPresentMessage, "{}", R"({"visible":true,"alwaysOnTop":false})");
  expectGoldenRoundTrip(kToolWindowGroupPresentMessage, "{}", R"({"visible":false})");
  expectGoldenRoundTrip(kToolWindowGroupEnsurePinnedMessage, "{}", R"({"visible":true,"alwaysOnTop":true})");
  expectGoldenRoundTrip(kToolWindowGroupVisibilityRequestedMessage, "{}", R"({"visible":false,"alwaysOnTop":true})");
  expectGoldenRoundTrip(kToolWindowGroupHideMessage, "{}", R"({"hidden":true})");
  expectGoldenRoundTrip(kToolWindowGroupDestroyMessage, "{}", R"({"hidden":false})");
  expectGoldenRoundTrip(kToolWindowGroupMergePreviewMessage,
                        R"({"visible":true,"snapBounds":{"left":490.0,"top":20.0,"width":480.0,"height":360.0}})", "null");
  expectGoldenRoundTrip(kToolWindowGroupMergePreviewMessage, R"({"visible":false})", "null");
  expectGoldenRoundTrip(kToolWindowAppearanceChangedMessage, R"({"appearance":{"transparencyEnabled":true,"opacity":0.85}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowAppearanceChangedMessage, R"({"appearance":{"transparencyEnabled":false,"opacity":1.0}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowCaptureCancelledMessage, R"({"reason":"capture_cancelled"})", "null");
}

// A transfer as the capture hands it on: the transfer, its module payload beside it, the dock ids.
constexpr const char* kCapturedTransfer =
    R"({"transfer":{"transferId":"1700000000000000","target":"translation","input":{"assetId":"a1","kind":"screenshot",)"
    R"("path":"/tmp/tolvane/shot.png","revision":1,"width":640,"height":480,"text":null,"captureEndToEndMs":41.5},)"
    R"("text":null,"sourceLabel":"当前截图","history":null,"modulePayload":{"dockRequestId":"dock-1","translationRequestId":"t-1"}},)"
    R"("modulePayload":{"dockRequestId":"dock-1","translationRequestId":"t-1"},"dockRequestId":"dock-1","translationRequestId":"t-1"})";

// A picked sample as colorSampleJson writes it.
constexpr const char* kPickedSample =
    R"j({"sample":{"id":"s2","argb":4279312947,"hex":"#112233","hexa":"#112233FF","rgb":"rgb(17, 34, 51)",)j"
    R"j("hsl":"hsl(210, 50%, 13%)","hsv":"hsv(210, 67%, 20%)","screenX":10,"screenY":20,"pixelX":10,"pixelY":20,)j"
    R"j("createdAt":"2026-01-02T03:04:05.000Z"}})j";

TEST(ToolWindowsMessagesTest, StatesTransfersAndThemesToToolWindowsKeepTheirWire) {
  expectGoldenRoundTrip(kToolWindowGroupApplyStateMessage, withGroup(R"({"group":)", "}"),
                        R"({"applied":true,"revision":3})");
  expectGoldenRoundTrip(kToolWindowGroupApplyStateMessage,
                        withGroup(R"({"group":)", R"(,"snapshots":{"ocr:default":{"text":"你好","history":null}}})"),
                        R"({"applied":false})");
  expectGoldenRoundTrip(kToolWindowGroupSnapshotRequestedMessage, R"({"tabIds":["ocr:default","translation:default"]})",
                        R"({"snapshots":{"translation:default":{"sourceText":"hi"},"ocr:default":{}}})");
  expectGoldenRoundTrip(kToolWindowGroupSnapshotRequestedMessage, R"({"tabIds":[]})", R"({"snapshots":{}})");
  expectGoldenRoundTrip(kToolWindowTransferMessage, kCapturedTransfer, "null");
  expectGoldenRoundTrip(kToolWindowTransferMessage,
                        R"({"transfer":{"transferId":"7","target":"ocr","input":null,"text":null,"sourceLabel":"选择图片",)"
                        R"("history":null,"modulePayload":{}}})",
                        "null");
  expectGoldenRoundTrip(kToolWindowTransferMessage, "{}", "null");
  expectGoldenRoundTrip(kToolWindowThemeChangedMessage,
                        R"({"themeId":"deep_space_blue","themeMode":"auto","darkPalette":"blue","platformBrightness":"dark"})",
                        "null");
  expectGoldenRoundTrip(kToolWindowThemeChangedMessage, "{}", "null");
  expectGoldenRoundTrip(kColorPickerGlobalSamplePickedMessage, kPickedSample, "null");
  // The translation window's result as agentTranslationResultPayload writes it; an OCR result travels the same way.
  const char* translated = R"({"agentRequestId":"agent-1","ok":true,"text":"你好","status":"success"})";
  const char* failed = R"({"agentRequestId":"agent-2","ok":false,"text":"","status":"failed","error":"模型不可用","code":"translationFailed"})";
  expectGoldenRoundTrip(kAgentTranslationResultMessage, translated, "null");
  expectGoldenRoundTrip(kAgentTranslationResultMessage, failed, "null");
  expectGoldenRoundTrip(kAgentOcrResultMessage, R"({"agentRequestId":"agent-3","ok":true,"text":"第一行\n第二行"})", "null");
  expectGoldenRoundTrip(kAgentOcrResultMessage, failed, "null");
}

TEST(ToolWindowsMessagesTest, WhatToolWindowsReadFromTheirDeliveries) {
  // The snapshots a group takes first, absent when none are sent.
  const ToolWindowGroupApplyState bare = kToolWindowGroupApplyStateMessage.request.decode(*common::parseJson(withGroup(R"({"group":)", "}")));
  EXPECT_EQ(bare.group.revision(), 3);
  EXPECT_FALSE(bare.snapshots);
  // Every tab's state without a list; only the texts of a list.
  EXPECT_FALSE(kToolWindowGroupSnapshotRequestedMessage.request.decode(Json::object()).tabIds);
  EXPECT_EQ(kToolWindowGroupSnapshotRequestedMessage.request.decode(Json{{"tabIds", {"ocr:default", 3}}}).tabIds,
            (std::vector<QString>{QStringLiteral("ocr:default")}));
  // A reply without a map of states gives none; a state that is no map is an empty one.
  EXPECT_TRUE(kToolWindowGroupSnapshotRequestedMessage.reply.decode(Json()).snapshots.empty());
  const ToolWindowGroupSnapshots states =
      kToolWindowGroupSnapshotRequestedMessage.reply.decode(Json{{"snapshots", {{"ocr:default", 5}}}});
  ASSERT_EQ(states.snapshots.size(), 1u);
  EXPECT_EQ(states.snapshots.front().second, Json::object());
  // A refusal, an answer that is no map, a revision that is no integer.
  EXPECT_FALSE(kToolWindowGroupApplyStateMessage.reply.decode(Json()).applied);
  EXPECT_FALSE(kToolWindowGroupApplyStateMessage.reply.decode(Json{{"applied", true}, {"revision", "3"}}).revision);

  // The transfer is read with the caller's module payload over its own; a map that is no transfer gives none.
  const ToolWindowTransferDelivery captured = kToolWindowTransferMessage.request.decode(*common::parseJson(kCapturedTransfer));
  ASSERT_TRUE(captured.transfer);
  EXPECT_EQ(captured.transfer->target, DesktopWindowKind::translation);
  EXPECT_EQ(captured.transfer->modulePayload["dockRequestId"], "dock-1");
  const ToolWindowTransferDelivery overridden = kToolWindowTransferMessage.request.decode(
      Json{{"transfer", {{"transferId", "7"}, {"target", "ocr"}, {"modulePayload", {{"a", 1}}}}}, {"modulePayload", {{"a", 2}}}});
  ASSERT_TRUE(overridden.transfer);
  EXPECT_EQ(overridden.transfer->modulePayload["a"], 2);
  const ToolWindowTransferDelivery flat = kToolWindowTransferMessage.request.decode(Json{{"transferId", "8"}, {"target", "ocr"}});
  ASSERT_TRUE(flat.transfer);
  EXPECT_EQ(flat.transfer->transferId, QStringLiteral("8"));
  EXPECT_FALSE(kToolWindowTransferMessage.request.decode(Json{{"transfer", {{"target", "ocr"}}}}).transfer);
  EXPECT_THROW(kToolWindowTransferMessage.request.decode(Json{{"transfer", {{"transferId", "9"}, {"target", "ocr"}, {"text", 3}}}}),
               common::JsonTypeError);

  // An agent's result names its request only with a non-empty text.
  EXPECT_EQ(kAgentOcrResultMessage.request.decode(Json{{"agentRequestId", "a-1"}}).agentRequestId, QStringLiteral("a-1"));
  for (const Json& id : {Json(""), Json(7), Json()})
    EXPECT_FALSE(kAgentTranslationResultMessage.request.decode(Json{{"agentRequestId", id}}).agentRequestId) << id.dump();

  // The sample the main window sends is the one colorSampleJson writes, read back whole.
  const Json sent = *common::parseJson(kPickedSample);
  const GlobalColorSamplePicked picked = kColorPickerGlobalSamplePickedMessage.request.decode(sent);
  ASSERT_TRUE(picked.sample);
  EXPECT_EQ(kColorPickerGlobalSamplePickedMessage.request.encode(globalColorSamplePicked(*picked.sample)), sent);
  // A sample map that does not read keeps why and the map; no sample map is nothing at all.
  const GlobalColorSamplePicked unreadable =
      kColorPickerGlobalSamplePickedMessage.request.decode(Json{{"sample", {{"id", "s1"}, {"argb", "red"}}}});
  EXPECT_FALSE(unreadable.sample);
  ASSERT_TRUE(unreadable.unreadable);
  EXPECT_TRUE(unreadable.unreadable->contains(QStringLiteral("argb")));
  EXPECT_EQ(unreadable.sampleMap["argb"], "red");
  for (const Json& payload : {Json::object(), Json{{"sample", "s1"}}}) {
    const GlobalColorSamplePicked none = kColorPickerGlobalSamplePickedMessage.request.decode(payload);
    EXPECT_FALSE(none.sample || none.unreadable || !none.sampleMap.is_null()) << payload.dump();
  }
}

TEST(ToolWindowsMessagesTest, CaptureAndInputFileCallsKeepTheirWire) {
  expectGoldenRoundTrip(kToolWindowRequestCaptureMessage, R"({})", R"({"accepted":true})");
  expectGoldenRoundTrip(kToolWindowRequestCaptureMessage, R"({"groupId":"g1"})",
                        R"({"accepted":false,"reason":"capture_in_progress"})");
  expectGoldenRoundTrip(kToolWindowRequestCaptureMessage,
                        R"({"source":"aiAgentVisualCapture","agentCaptureId":"agent-capture-5f1c"})",
                        R"({"accepted":false,"reason":"capture_handler_unavailable"})");
  // The host's topology as it answers, passed on whole.
  expectGoldenRoundTrip(kToolWindowCaptureDisplayTopologyMessage, "{}",
                        R"({"virtualBounds":{"left":-1920,"top":0,"width":3840,"height":1080},"displays":[{"id":"HDMI-1",)"
                        R"("bounds":{"left":-1920,"top":0,"width":1920,"height":1080},"workArea":{"left":-1920,"top":0,)"
                        R"("width":1920,"height":1050},"dpiX":96,"dpiY":96},{"id":"DP-1","bounds":{"left":0,"top":0,)"
                        R"("width":1920,"height":1080},"workArea":{"left":0,"top":27,"width":1920,"height":1053},"dpiX":144,"dpiY":144}]})");
  expectGoldenRoundTrip(kToolWindowCaptureDisplayTopologyMessage, "{}", "null");
  expectGoldenRoundTrip(kToolWindowInputFilesChosenMessage, R"({"paths":["/home/u/a.png","/home/u/b c.jpg"]})",
                        R"({"allowed":true})");
  expectGoldenRoundTrip(kToolWindowInputFilesChosenMessage, R"({"paths":[]})", R"({"allowed":true})");
  expectGoldenRoundTrip(kToolWindowInputFileVetMessage, R"({"path":"/home/u/../u/a.png"})", R"({"path":"/home/u/a.png"})");
}

TEST(ToolWindowsMessagesTest, ScreenshotBubbleCallsKeepTheirWire) {
  // Bare calls without arguments carry null both ways.
  expectGoldenRoundTrip(kScreenshotBubbleReadyMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleHideRequestedMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleCaptureRequestedMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleRestoreRequestedMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleImageRequestedMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubblePresentMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleHideMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleDestroyMessage, "null", "null");
  expectGoldenRoundTrip(kScreenshotBubbleActionRequestedMessage, R"({"action":"captureTranslation"})", "null");
  expectGoldenRoundTrip(kScreenshotBubbleConfigChangedMessage,
                        R"({"primaryAction":"captureOcr","shortcuts":[{"action":"history","enabled":true},)"
                        R"({"action":"selectImage","enabled":false},{"action":"capture","enabled":false},)"
                        R"({"action":"translation","enabled":false}],"appearance":{"selectedId":"logo","showBorder":false,)"
                        R"("customImagePaths":["/home/u/pet.png"]},"themeId":"deep_space_blue"})",
                        "null");
}

TEST(ToolWindowsMessagesTest, DockTimingReportsKeepTheirWire) {
  // The measurement as the timing test pins it; times not taken are null, integers of ms stay doubles.
  expectGoldenRoundTrip(kOcrResultRenderedMessage, R"({"requestId":"dock-ocr-1700000000000000-0","success":true})",
                        R"({"requestId":"dock-ocr-1700000000000000-0","success":true,"dockClickToResultRenderedMs":17.25,)"
                        R"("dockClickToServiceResultMs":13.25,"serviceResultToRenderedFrameMs":4.0,"dockToOcrWindowReadyMs":1.5,)"
                        R"("screenshotHandoffMs":2.5,"dockClickToWindowReadyMs":1.5,"windowReadyToOcrStartMs":1.5,"ocrServiceMs":10.25,)"
                        R"("dockClickToRenderedMs":17.25})");
  expectGoldenRoundTrip(kOcrResultRenderedMessage, R"({"requestId":"r","success":false,"attemptId":"r:ocr-rendered-2"})",
                        R"({"requestId":"r","success":false,"dockClickToResultRenderedMs":3.0,"dockClickToServiceResultMs":null,)"
                        R"("serviceResultToRenderedFrameMs":null,"dockToOcrWindowReadyMs":null,"screenshotHandoffMs":null,)"
                        R"("dockClickToWindowReadyMs":null,"windowReadyToOcrStartMs":null,"ocrServiceMs":null,"dockClickToRenderedMs":3.0})");
  for (const char* reason : {"missing_request_id", "unknown_request"})
    expectGoldenRoundTrip(kOcrResultRenderedMessage, R"({"requestId":"gone","success":true})",
                          std::string(R"({"accepted":false,"reason":")") + reason + R"("})");
  expectGoldenRoundTrip(kOcrDiagnosticRecordWrittenMessage, R"({"requestId":"dock-ocr-1700000000000000-0"})", "null");
  expectGoldenRoundTrip(kOcrBaselineAutorunFinishedMessage, "{}", "null");
  // The translation window's report as its gateway writes it, the window's own timing under "evidence".
  expectGoldenRoundTrip(kTranslationResultRenderedMessage,
                        R"({"requestId":"p-1:seg-0","parentRequestId":"p-1","evidence":{"requestId":"p-1:seg-0",)"
                        R"("inputUtf8Bytes":12,"outputUtf8Bytes":0,"failureCode":null},"success":true})",
                        R"({"requestId":"p-1","success":true,"dockOcrClickToTranslationRenderedMs":20.5,)"
                        R"("dockClickToOcrServiceResultMs":6.0,"dockClickToOcrRenderedMs":8.0,"ocrServiceResultToTranslationStartMs":1.0,)"
                        R"("translationTriggerToRenderedMs":11.5,"translationResultToRenderedFrameMs":2.0,)"
                        R"("dockToTranslationWindowReadyMs":1.5,"screenshotHandoffMs":2.5,"dockClickToWindowReadyMs":1.5,)"
                        R"("windowReadyToOcrStartMs":1.5,"ocrServiceMs":4.5,"ocrResultToTranslationStartMs":1.0,)"
                        R"("translationServiceMs":9.5,"dockClickToRenderedMs":20.5})");
  for (const char* reason : {"missing_request_id", "unknown_request"})
    expectGoldenRoundTrip(kTranslationResultRenderedMessage, R"({"requestId":"t-1","success":false})",
                          std::string(R"({"accepted":false,"reason":")") + reason + R"("})");
  expectGoldenRoundTrip(kTranslationDiagnosticRecordWrittenMessage, R"({"parentRequestId":"p-1","requestId":"p-1:seg-0"})",
                        "null");
  expectGoldenRoundTrip(kTranslationDiagnosticRecordWrittenMessage, R"({"requestId":"t-1"})", "null");
}

TEST(ToolWindowsMessagesTest, RequestsTheCodecsRefuse) {
  struct Case {
    const char* what;
    std::function<void()> decode;
    const char* code;
  };
  const auto decoding = [](const auto& message, const char* payload) {
    return [&message, payload] { message.request.decode(*common::parseJson(payload)); };
  };
  const Case cases[] = {
      {"ready without a first frame", decoding(kToolWindowGroupReadyMessage, R"({"group":{}})"),
       "TOOL_WINDOW_FIRST_FRAME_MISSING"},
      {"ready with a first frame that is no flag", decoding(kToolWindowGroupReadyMessage, R"({"firstFrameRendered":"true"})"),
       "TOOL_WINDOW_FIRST_FRAME_MISSING"},
      {"ready with an unreadable group", decoding(kToolWindowGroupReadyMessage, R"({"group":{"id":"g1"},"firstFrameRendered":true})"),
       "INVALID_TOOL_WINDOW_GROUP"},
      {"a failure without a stage", decoding(kToolWindowGroupInitFailedMessage, R"({"groupId":"g1"})"),
       "INVALID_TOOL_WINDOW_FAILURE"},
      {"a failure whose group is no text", decoding(kToolWindowGroupInitFailedMessage, R"({"groupId":7,"stage":"x"})"),
       "INVALID_TOOL_WINDOW_FAILURE"},
      {"bounds of no size", decoding(kToolWindowGroupBoundsChangedMessage,
                                     R"({"groupId":"g1","bounds":{"left":0,"top":0,"width":0,"height":10}})"),
       "INVALID_TOOL_WINDOW_BOUNDS"},
      {"bounds missing", decoding(kToolWindowGroupBoundsChangedMessage, R"({"groupId":"g1"})"), "INVALID_TOOL_WINDOW_BOUNDS"},
      {"a transfer to no tool", decoding(kToolWindowOpenTargetMessage, R"({"transfer":{"transferId":"7","target":"nope"}})"),
       "INVALID_TOOL_TRANSFER"},
      {"no transfer", decoding(kToolWindowOpenTargetMessage, R"({})"), "INVALID_TOOL_TRANSFER"},
  };
  for (const Case& c : cases) {
    try {
      c.decode();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.what;
    }
  }
  // Missing or non-text ids and non-numbers are type errors, as the call's failure.
  for (const char* payload : {R"({"tabId":"t"})", R"({"groupId":"g","tabId":3})"})
    EXPECT_THROW(kToolWindowGroupActivateRequestedMessage.request.decode(*common::parseJson(payload)), common::JsonTypeError)
        << payload;
  EXPECT_THROW(kToolWindowGroupDetachRequestedMessage.request.decode(
                   *common::parseJson(R"({"groupId":"g","tabId":"t","x":"1","y":2})")),
               common::JsonTypeError);
  EXPECT_THROW(kToolWindowInputFileVetMessage.request.decode(*common::parseJson(R"({"path":null})")), common::JsonTypeError);
}

TEST(ToolWindowsMessagesTest, LenientReadingsOfRequests) {
  // A parent id that is no text hides the request id, as it always did: nothing is marked.
  const DockTranslationRecordWritten written =
      kTranslationDiagnosticRecordWrittenMessage.request.decode(Json{{"parentRequestId", 5}, {"requestId", "t-1"}});
  EXPECT_EQ(written.parentRequestId, QString());
  // Only an explicit false is a failed paint.
  EXPECT_FALSE(kOcrResultRenderedMessage.request.decode(Json{{"requestId", "r"}, {"success", 0}}).success);
  // The same for a painted translation: a given parent id that is no text reads as empty, and hides the request id.
  const DockTranslationRenderedReport rendered =
      kTranslationResultRenderedMessage.request.decode(Json{{"requestId", "t-1"}, {"parentRequestId", nullptr}, {"success", "no"}});
  EXPECT_EQ(rendered.parentRequestId, QString());
  EXPECT_EQ(rendered.requestId, QStringLiteral("t-1"));
  EXPECT_FALSE(rendered.success);
  EXPECT_FALSE(kTranslationResultRenderedMessage.request.decode(Json{{"requestId", "t-1"}}).parentRequestId);
  // Bounds are not checked without a group to apply them to.
  EXPECT_FALSE(kToolWindowGroupBoundsChangedMessage.request.decode(Json{{"bounds", "nope"}}).groupId);
  // An unknown move phase or bubble action is none; the other fields still read.
  const ToolWindowMoveReport move = kToolWindowGroupMovePhaseMessage.request.decode(Json{{"groupId", "g1"}, {"phase", "Started"}});
  EXPECT_EQ(move.groupId, QStringLiteral("g1"));
  EXPECT_FALSE(move.phase);
  EXPECT_FALSE(kScreenshotBubbleActionRequestedMessage.request.decode(Json{{"action", "nope"}}).action);
  EXPECT_FALSE(kScreenshotBubbleActionRequestedMessage.request.decode(Json()).action);
  // An appearance that cannot be read is the default one, which every window then takes.
  EXPECT_EQ(kToolWindowAppearanceChangedMessage.request.decode(Json{{"appearance", {{"opacity", 0.5}}}}).appearance,
            ToolWindowAppearance{});
  // A blank capture tag is no tag; texts of a list of paths only.
  EXPECT_FALSE(kToolWindowRequestCaptureMessage.request.decode(Json{{"agentCaptureId", ""}}).requesterTag);
  EXPECT_EQ(kToolWindowInputFilesChosenMessage.request.decode(Json{{"paths", {"/a", 3, nullptr, "/b"}}}).paths,
            (std::vector<QString>{QStringLiteral("/a"), QStringLiteral("/b")}));
  EXPECT_TRUE(kToolWindowInputFilesChosenMessage.request.decode(Json{{"paths", "/a"}}).paths.empty());
  // A tab list that is no list is none (the reorder is then skipped), an empty one is kept.
  EXPECT_FALSE(kToolWindowGroupTabsReorderedMessage.request.decode(Json{{"groupId", "g"}, {"tabIds", "t"}}).tabIds);
  EXPECT_TRUE(kToolWindowGroupTabsReorderedMessage.request.decode(Json{{"groupId", "g"}, {"tabIds", Json::array()}}).tabIds);
  // A configuration the bubble cannot read is none; a shortcut whose action is no text is dropped.
  EXPECT_FALSE(kScreenshotBubbleConfigChangedMessage.request.decode(Json{{"primaryAction", "nope"}}).config);
  const auto config = kScreenshotBubbleConfigChangedMessage.request.decode(
      *common::parseJson(R"({"primaryAction":"capture","shortcuts":[{"action":7},{"action":"history","enabled":true}]})"));
  ASSERT_TRUE(config.config);
  EXPECT_EQ(config.config->shortcuts().front().action, ScreenshotBubbleAction::history);
}

TEST(ToolWindowsMessagesTest, CaptureRepliesAsTheRequesterReadsThem) {
  struct Case {
    const char* reply;
    bool accepted;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"accepted":true})", true, ""},
      {R"({"accepted":true,"reason":"ignored"})", true, ""},
      {R"({"accepted":false,"reason":"capture_in_progress"})", false, "capture_in_progress"},
      {R"({"accepted":false,"reason":""})", false, "capture_rejected"},
      {R"({"accepted":false,"reason":5})", false, "capture_rejected"},
      {R"({"accepted":false})", false, "capture_rejected"},
      {R"({"accepted":"yes"})", false, "capture_response_invalid"},
      {R"({})", false, "capture_response_invalid"},
      {R"(null)", false, "capture_response_missing"},
      {R"([true])", false, "capture_response_missing"},
  };
  for (const Case& c : cases) {
    const ToolWindowCaptureReply reply = kToolWindowRequestCaptureMessage.reply.decode(*common::parseJson(c.reply));
    EXPECT_EQ(reply.accepted, c.accepted) << c.reply;
    if (!c.accepted) {
      EXPECT_EQ(reply.reason, QString::fromLatin1(c.reason)) << c.reply;
    }
  }
  // An opened tool: only an explicit refusal refuses, with "unknown" when it gives no reason.
  const std::pair<const char*, std::optional<QString>> openings[] = {
      {R"(null)", std::nullopt},
      {R"({"accepted":true})", std::nullopt},
      {R"({"accepted":"no"})", std::nullopt},
      {R"({"accepted":false,"reason":"tab_limit"})", QStringLiteral("tab_limit")},
      {R"({"accepted":false,"reason":""})", QStringLiteral("unknown")},
      {R"({"accepted":false})", QStringLiteral("unknown")},
  };
  for (const auto& [reply, refusal] : openings)
    EXPECT_EQ(kToolWindowOpenTargetMessage.reply.decode(*common::parseJson(reply)).refusal, refusal) << reply;
  // A dock report answered with no map carries no measurement.
  for (const char* reply : {R"(null)", R"([1])"}) {
    const DockOcrRenderedReply rendered = kOcrResultRenderedMessage.reply.decode(*common::parseJson(reply));
    EXPECT_FALSE(rendered.result) << reply;
    EXPECT_TRUE(rendered.refusal.isEmpty()) << reply;
  }
  // The topology is read where the reply arrives: none for a null answer, a refusal naming the field.
  EXPECT_FALSE(kToolWindowCaptureDisplayTopologyMessage.reply.decode(Json()).topology);
  EXPECT_THROW(kToolWindowCaptureDisplayTopologyMessage.reply.decode(Json{{"displays", Json::array()}}), CaptureFormatError);
  const CaptureDisplayTopologyReply passedOn = captureDisplayTopologyAnswer(Json{{"displays", Json::array()}});
  EXPECT_EQ(kToolWindowCaptureDisplayTopologyMessage.reply.encode(passedOn), (Json{{"displays", Json::array()}}))
      << "the main window passes the host's answer on unread";
  // The vetted path of a reply that names none is empty (the sender then refuses it).
  for (const char* reply : {R"({})", R"({"path":3})", R"(null)"})
    EXPECT_TRUE(kToolWindowInputFileVetMessage.reply.decode(*common::parseJson(reply)).path.isEmpty()) << reply;
}

}  // namespace tool_windows_messages_test
}  // namespace app
