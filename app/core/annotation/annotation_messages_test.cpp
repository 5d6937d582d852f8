// The annotation editor's messages against today's wire, byte for byte, and what their codecs read.
#include "app/core/annotation/annotation_messages.h"

#include <gtest/gtest.h>

#include "app/core/foundation/messaging/message_golden_test_support.h"

namespace app {
namespace {

using common::Json;

Json parsed(const char* text) { return *common::parseJson(text); }

// The agent's load of a captured image, and the history's load of a record.
constexpr const char* kAgentLoad =
    R"({"transfer":{"transferId":"1700000000000000","target":"annotationEditor","input":{"assetId":"capture-1700000000000000",)"
    R"("kind":"screenshot","path":"/tmp/shot.png","revision":1,"width":200,"height":100,"text":null},"text":null,)"
    R"("sourceLabel":"Work 可视化截图","history":null,"modulePayload":{}}})";
constexpr const char* kHistoryLoad =
    R"({"transfer":{"transferId":"agent-history-1700000000000000","target":"annotationEditor","input":{"assetId":"asset-3",)"
    R"("kind":"uploadedImage","path":"/tmp/first.png","revision":1,"width":120,"height":80,"text":null},"text":null,)"
    R"("sourceLabel":null,"history":{"recordId":"rec-9","recordRevision":3,"openedFromHistory":true},)"
    R"("modulePayload":{"moduleState":{"revision":4,"marks":[]}}},"expectedRecordId":"rec-9"})";
constexpr const char* kLoaded =
    R"({"ok":true,"path":"/tmp/shot.png","imagePath":"/tmp/shot.png","width":200,"height":100,"markCount":0,)"
    R"("recordId":null,"revision":0,"savedRevision":0,"pendingChanges":false,"editable":true,"coordinateSpace":"imagePixels",)"
    R"("nextAction":"annotation.addMark","previousImagePath":"/tmp/first.png","previousMarkCount":1,)"
    R"("previousSavedToHistory":true,"previousHistory":{"recordId":"rec-7","recordRevision":2,"openedFromHistory":true},)"
    R"("supportedMarkTypes":["rect","ellipse","arrow","polyline","pen","text","sticky","mask","blur"],)"
    R"("sequenceAction":"annotation.setSequence","historyAction":"annotation.saveHistory"})";

TEST(AnnotationMessagesTest, GoldenRoundTrips) {
  expectGoldenRoundTrip(kAnnotationEditorLoadImageMessage, kAgentLoad, kLoaded);
  expectGoldenRoundTrip(kAnnotationEditorLoadImageMessage, kHistoryLoad,
                        R"({"ok":false,"code":"annotationHistoryMismatch","error":"批注编辑器未恢复目标历史记录"})");
  expectGoldenRoundTrip(kAnnotationEditorLoadImageMessage, R"({"transfer":{"transferId":"t1","target":"ocr","input":null,)"
                                                           R"("text":null,"sourceLabel":null,"history":null,"modulePayload":{}}})",
                        R"({"ok":false,"code":"invalidAnnotationTransfer","error":"批注换图请求无效"})");
  expectGoldenRoundTrip(kAnnotationEditorOpenHistoryMessage, R"({"recordId":"rec-9"})", kLoaded);
  expectGoldenRoundTrip(kAnnotationEditorSelectToolMessage, R"({"tool":"mask"})", R"({"ok":true,"tool":"mask"})");
  expectGoldenRoundTrip(kAnnotationEditorSelectToolMessage, R"({"tool":"Arrow"})",
                        R"({"ok":false,"code":"invalidAnnotationTool","error":"不支持的标注工具"})");
  expectGoldenRoundTrip(kAnnotationEditorSetColorMessage, R"({"color":"#11223380"})",
                        R"({"ok":true,"tool":"rect","color":"#112233"})");
  expectGoldenRoundTrip(kAnnotationEditorSetColorMessage, R"({"color":"red"})",
                        R"({"ok":false,"code":"invalidAnnotationColor","error":"颜色必须是 #RRGGBB 或 #RRGGBBAA"})");
  // The inspection's styles and marks are the mark codec's maps, passed whole (here one of each).
  expectGoldenRoundTrip(kAnnotationEditorInspectMessage, "{}",
                        R"({"ok":true,"imagePath":"/tmp/shot.png","width":200,"height":100,"recordId":null,"markCount":1,)"
                        R"("pendingChanges":true,"revision":1,"savedRevision":0,"sequenceEnabled":false,)"
                        R"("toolStyles":{"rect":{"color":4294901760,"strokeWidth":4.0}},"marks":[{"id":"m1","type":"rect"}]})");
  expectGoldenRoundTrip(kAnnotationEditorAddMarkMessage,
                        R"({"imagePath":"/tmp/shot.png","type":"rect","x":10,"y":10,"width":50,"height":40})",
                        R"({"ok":true,"markId":"m1","type":"rect","markCount":1,"imagePath":"/tmp/shot.png",)"
                        R"("coordinateSpace":"imagePixels","rect":{"x":10.0,"y":10.0,"width":50.0,"height":40.0},)"
                        R"("editable":true,"sequenceNumber":null,"arrowDirection":"end","stickyBackgroundMode":"image",)"
                        R"("privacy":false})");
  expectGoldenRoundTrip(kAnnotationEditorAddMarkMessage, R"({"imagePath":"/elsewhere.png","type":"rect"})",
                        R"({"ok":false,"code":"annotationImageMismatch",)"
                        R"("error":"请先载入指定原图；当前编辑器图片与 imagePath 不一致"})");
  expectGoldenRoundTrip(kAnnotationEditorSetSequenceMessage, R"({"imagePath":"/tmp/shot.png","markId":"m1","number":2.0})",
                        R"({"ok":true,"markId":"m1","number":2.0,"editable":true})");
  expectGoldenRoundTrip(kAnnotationEditorUpdateTextMessage, R"({"imagePath":"/tmp/shot.png","markId":"m2","text":"新文字"})",
                        R"({"ok":true,"markId":"m2","text":"新文字","markCount":2,"revision":3,"pendingChanges":true,)"
                        R"("editable":true})");
  expectGoldenRoundTrip(kAnnotationEditorSaveHistoryMessage, R"({"imagePath":"/tmp/shot.png"})",
                        R"({"ok":true,"history":{"recordId":"rec-7","recordRevision":2,"openedFromHistory":true},)"
                        R"("recordId":"rec-7","imagePath":"/tmp/shot.png","savedMarkCount":1,"savedRevision":1,)"
                        R"("pendingChanges":false})");
  expectGoldenRoundTrip(kAnnotationEditorExportMessage, R"({"outputPath":"/tmp/out.png","overwrite":false})",
                        R"({"ok":true,"path":"/home/u/Pictures/out.png","width":200,"sourcePath":"/tmp/shot.png",)"
                        R"("height":100,"markCount":1,"revision":1,"recordId":null,"savedRevision":0,"pendingChanges":true,)"
                        R"("verification":{"fileReadable":true,"pngDecoded":true,"dimensionsMatch":true,"byteLength":5120,)"
                        R"("visualAccuracy":"notVerified","editableHistoryRestored":false}})");
  expectGoldenRoundTrip(kAnnotationEditorExportMessage, R"({"overwrite":true})",
                        R"({"ok":false,"code":"alreadyExists","error":"输出文件已存在：/home/u/Pictures/annotation.png",)"
                        R"("path":"/home/u/Pictures/annotation.png"})");
}

TEST(AnnotationMessagesTest, TheToolAndTheColourAreReadOnce) {
  struct ToolCase {
    const char* payload;
    std::optional<MarkType> tool;
  };
  const ToolCase tools[] = {
      {R"({"tool":"mask"})", MarkType::mask}, {R"({"tool":"polyline"})", MarkType::polyline},
      {R"({"tool":"Arrow"})", std::nullopt},  {R"({"tool":" arrow"})", std::nullopt},
      {R"({"tool":"star"})", std::nullopt},   {R"({"tool":null})", std::nullopt},
      {R"({"tool":5})", std::nullopt},        {R"({})", std::nullopt},
  };
  for (const ToolCase& c : tools)
    EXPECT_EQ(kAnnotationEditorSelectToolMessage.request.decode(parsed(c.payload)).tool, c.tool) << c.payload;

  struct ColorCase {
    const char* payload;
    std::optional<QRgb> color;
  };
  const ColorCase colors[] = {
      {R"({"color":"#11223380"})", 0x80112233u}, {R"({"color":" abcdef "})", 0xFFABCDEFu},
      {R"({"color":"FF0000"})", 0xFFFF0000u},    {R"({"color":"#123"})", std::nullopt},
      {R"({"color":"red"})", std::nullopt},      {R"({"color":5})", std::nullopt},
      {R"({"color":"#1122334"})", std::nullopt}, {R"({"color":"##112233"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const ColorCase& c : colors)
    EXPECT_EQ(kAnnotationEditorSetColorMessage.request.decode(parsed(c.payload)).color, c.color) << c.payload;
}

TEST(AnnotationMessagesTest, TheLoadsExpectedRecordAndTheExportsOverwrite) {
  struct LoadCase {
    const char* payload;
    std::optional<QString> expected;
    bool unnamed;
  };
  const LoadCase loads[] = {
      {R"({})", std::nullopt, false},
      {R"({"expectedRecordId":null})", std::nullopt, false},
      {R"({"expectedRecordId":"rec-9"})", QStringLiteral("rec-9"), false},
      {R"({"expectedRecordId":""})", QString(), false},
      {R"({"expectedRecordId":9})", std::nullopt, true},
  };
  for (const LoadCase& c : loads) {
    const AnnotationLoadImageRequest request = kAnnotationEditorLoadImageMessage.request.decode(parsed(c.payload));
    EXPECT_FALSE(request.transfer) << c.payload;
    EXPECT_EQ(request.expectedRecordId, c.expected) << c.payload;
    EXPECT_EQ(request.expectsUnnamedRecord, c.unnamed) << c.payload;
  }
  EXPECT_THROW(kAnnotationEditorLoadImageMessage.request.decode(Json::array()), Json::type_error)
      << "a payload that is no map fails the call, as the editor's own read did";

  struct ExportCase {
    const char* payload;
    std::optional<QString> outputPath;
    bool overwrite;
  };
  const ExportCase exports[] = {
      {R"({"outputPath":"agent.png","overwrite":"yes"})", QStringLiteral("agent.png"), false},
      {R"({"outputPath":7,"overwrite":1})", std::nullopt, false},
      {R"({"outputPath":"","overwrite":true})", QString(), true},
  };
  for (const ExportCase& c : exports) {
    const AnnotationExportRequest request = kAnnotationEditorExportMessage.request.decode(parsed(c.payload));
    EXPECT_EQ(request.outputPath, c.outputPath) << c.payload;
    EXPECT_EQ(request.overwrite, c.overwrite) << c.payload;
  }
}

TEST(AnnotationMessagesTest, AnAnswerThatIsNoMapReadsAsABadResponse) {
  for (const char* reply : {"null", "\"saved\"", "[1]", "true"}) {
    const AnnotationEditorAnswer answer = kAnnotationEditorSaveHistoryMessage.reply.decode(parsed(reply));
    EXPECT_EQ(answer.map, (Json{{"ok", false}, {"code", "badResponse"}})) << reply;
    EXPECT_FALSE(answer.ok()) << reply;
  }
  const AnnotationEditorAnswer refused =
      kAnnotationEditorLoadImageMessage.reply.decode(parsed(R"({"ok":false,"code":"busy","error":""})"));
  EXPECT_EQ(refused.text("code"), QStringLiteral("busy"));
  EXPECT_EQ(refused.text("error"), std::nullopt) << "an empty text says nothing";
}

}  // namespace
}  // namespace app
