#include <gtest/gtest.h>

#include <QDir>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/features/annotation/annotation_editor_tool_session.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/testing/held_thread_pool.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The group window's editor session answering the main window's messages through the window's
// registry, whose own answers are "<none>"; the main window records what it is sent and stores
// history saves.
struct SessionFixture {
  SessionFixture()
      : output(*f.prefs, UserPictureFolders{f.dir.filePath("p"), f.dir.filePath("d")}),
        session(f.prefs.get(), &output, f.dir.path(), [this](DesktopWindowKind, MessageName method, Json payload) -> QCoro::Task<Json> {
          sent.push_back({method.toStdString(), payload});
          co_return Json{{"saved", true}, {"history", {{"recordId", "rec-7"}, {"recordRevision", 2}}}};
        }),
        messages(MessageRegistry::replyWith("<none>")) {
    waitForTask(f.prefs->setString("settings.saveDir", f.dir.filePath("exports")));
    messages.add(MessageName{"colorPicker.globalSamplePicked"}, MessageRegistry::replyWith("<none>"));
    session.addMessages(messages);
  }
  Json message(const char* method, Json payload = Json::object()) {
    MessageContext call;
    call.method = QString::fromUtf8(method);
    call.payload = std::move(payload);
    return waitForTask(messages.dispatch(std::move(call)));
  }

  test::PreferenceFixture f;
  ImageOutputStore output;
  std::vector<std::pair<std::string, Json>> sent;
  AnnotationEditorToolSession session;
  MessageRegistry messages;
};

// The window goes while its flush waits for the stored session, which is read off the GUI thread:
// the flush that resumes touches nothing of the session, whose memory is overwritten as a reused
// allocation would be.
TEST(AnnotationEditorToolSession, AFlushWhoseWindowWentTouchesNothingOfIt) {
  test::PreferenceFixture f;
  ASSERT_TRUE(waitForTask(f.prefs->setString("annotationEditor.session", QStringLiteral("{\"stored\": true}"))));
  ImageOutputStore output(*f.prefs, UserPictureFolders{f.dir.filePath("p"), f.dir.filePath("d")});
  common::testing::WipedRoom<AnnotationEditorToolSession> room(0xA5);
  AnnotationEditorToolSession& gone = room.make(f.prefs.get(), &output, f.dir.path(),
                                                [](DesktopWindowKind, MessageName, Json) -> QCoro::Task<Json> { co_return Json(); });
  common::testing::HeldThreadPool pool;  // the stored session is read only once the window went
  QCoro::Task<void> flushing = gone.flush();
  ASSERT_FALSE(flushing.isReady()) << "the stored session is being read";
  room.end();
  pool.release();
  waitForTask(std::move(flushing));
}

TEST(AnnotationEditorToolSession, AnswersTheAgentsMessages) {
  SessionFixture s;
  const QString image = s.f.image("shot.png", 200, 100);
  const Json transfer = transferPreservationJson(waitForTask(s.session.preserveAndAcceptTransfer(ToolTransfer{
      "t1", DesktopWindowKind::annotationEditor, test::imageInput(image, 200, 100)})));
  EXPECT_EQ(transfer["previousMarkCount"], 0);
  const Json added = s.message("annotationEditor.addMark", {{"imagePath", image.toStdString()}, {"type", "rect"},
                                                            {"x", 10}, {"y", 10}, {"width", 50}, {"height", 40}});
  EXPECT_EQ(added["ok"], true);
  EXPECT_EQ(s.message("annotationEditor.inspect")["markCount"], 1);

  const Json saved = s.message("annotationEditor.saveHistory", {{"imagePath", image.toStdString()}});
  EXPECT_EQ(saved["recordId"], "rec-7");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].first, "history.saveRequested");
  EXPECT_EQ(s.sent[0].second["explicitSave"], true);
  EXPECT_EQ(s.sent[0].second["operation"], "create");

  const Json exported = s.message("annotationEditor.exportRequested", {{"outputPath", "agent.png"}, {"overwrite", "yes"}});
  EXPECT_EQ(exported["ok"], true) << exported.dump();
  EXPECT_EQ(exported["path"], QDir(s.f.dir.filePath("exports")).filePath("agent.png").toStdString());
  EXPECT_EQ(s.message("annotationEditor.exportRequested", {{"outputPath", "agent.png"}, {"overwrite", "yes"}})["code"],
            "alreadyExists") << "only the boolean true overwrites";

  // A picked colour reaches the page's notifier; other messages are not the editor's.
  int picked = 0;
  QObject::connect(&s.session.colorSamples(), &ColorSampleNotifier::changed, [&] { ++picked; });
  ColorSample sample{"c1", 0xFF112233, {}, {}, QDateTime::currentDateTimeUtc()};
  EXPECT_EQ(s.message("colorPicker.globalSamplePicked", {{"sample", colorSampleJson(sample)}}), Json("<none>"));
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(s.message("colorPicker.globalSamplePicked", {{"sample", {{"id", 3}}}}), Json("<none>"));
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(s.message("toolWindow.groupHide"), Json("<none>"));

  // Snapshots travel as the session map.
  const Json snapshot = s.session.exportSession().moduleState;
  EXPECT_EQ(snapshot["marks"].size(), 1u);
  EXPECT_THROW(s.session.restoreSession(ToolSessionSnapshot{Json{{"zoom", "x"}}}), common::JsonTypeError);
  waitForTask(s.session.flush());
  EXPECT_TRUE(waitForTask(s.f.prefs->getString("annotationEditor.session")));
}

TEST(AnnotationEditorToolSession, TheAgentsToolAndColourBecomeTheEditors) {
  SessionFixture s;
  const AnnotationEditorController& c = s.session.controller();
  EXPECT_EQ(s.message("annotationEditor.setColor", {{"color", "#11223380"}}),
            (Json{{"ok", true}, {"tool", "rect"}, {"color", "#112233"}}));
  EXPECT_EQ(c.state().styleFor(MarkType::rect).color, 0x80112233u) << "the alpha comes from the last two digits";
  EXPECT_EQ(s.message("annotationEditor.selectTool", {{"tool", "mask"}}), (Json{{"ok", true}, {"tool", "mask"}}));
  EXPECT_EQ(c.state().activeTool, MarkType::mask);
  EXPECT_EQ(s.message("annotationEditor.setColor", {{"color", " abcdef "}})["color"], "#ABCDEF");
  EXPECT_EQ(c.state().styleFor(MarkType::mask).color, 0xFFABCDEFu);
  EXPECT_EQ(c.state().styleFor(MarkType::rect).color, 0x80112233u);
  for (const Json& bad : {Json("#123"), Json("red"), Json(5), Json("#1122334")}) {
    EXPECT_EQ(s.message("annotationEditor.setColor", {{"color", bad}}),
              (Json{{"ok", false}, {"code", "invalidAnnotationColor"}, {"error", "颜色必须是 #RRGGBB 或 #RRGGBBAA"}}))
        << bad.dump();
  }
  for (const Json& bad : {Json("Arrow"), Json(" arrow"), Json("star"), Json(nullptr)}) {
    EXPECT_EQ(s.message("annotationEditor.selectTool", {{"tool", bad}}),
              (Json{{"ok", false}, {"code", "invalidAnnotationTool"}, {"error", "不支持的标注工具"}}))
        << bad.dump();
  }
  EXPECT_EQ(c.state().activeTool, MarkType::mask) << "a refused tool changes nothing";
}

TEST(AnnotationEditorToolSession, LoadsTheAgentsImageAndReportsTheSession) {
  SessionFixture s;
  const QString first = s.f.image("first.png", 120, 80);
  const QString second = s.f.image("second.png", 300, 200);
  waitForTask(s.session.acceptTransfer(ToolTransfer{"t0", DesktopWindowKind::annotationEditor, test::imageInput(first, 120, 80)}));
  s.session.controller().addMark(test::rectMark("m1"));

  const ToolTransfer load{"agent-1", DesktopWindowKind::annotationEditor, test::imageInput(second, 300, 200, "asset-2")};
  const Json loaded = s.message("annotationEditor.loadImage", {{"transfer", toJson(load)}});
  EXPECT_EQ(loaded["ok"], true);
  EXPECT_EQ(loaded["path"], second.toStdString());
  EXPECT_EQ(loaded["imagePath"], second.toStdString());
  EXPECT_EQ(loaded["width"], 300);
  EXPECT_EQ(loaded["height"], 200);
  EXPECT_EQ(loaded["markCount"], 0);
  EXPECT_TRUE(loaded["recordId"].is_null());
  EXPECT_EQ(loaded["pendingChanges"], false);
  EXPECT_EQ(loaded["coordinateSpace"], "imagePixels");
  EXPECT_EQ(loaded["nextAction"], "annotation.addMark");
  EXPECT_EQ(loaded["previousImagePath"], first.toStdString()) << "the earlier image is archived first";
  EXPECT_EQ(loaded["previousMarkCount"], 1);
  EXPECT_EQ(loaded["previousSavedToHistory"], true);
  EXPECT_EQ(loaded["supportedMarkTypes"],
            (Json{"rect", "ellipse", "arrow", "polyline", "pen", "text", "sticky", "mask", "blur"}));
  EXPECT_EQ(loaded["sequenceAction"], "annotation.setSequence");
  EXPECT_EQ(loaded["historyAction"], "annotation.saveHistory");
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].first, "history.saveRequested");

  // A history record's session, as the agent's history open sends it.
  ToolTransfer record{"agent-history-1", DesktopWindowKind::annotationEditor, test::imageInput(first, 120, 80, "asset-3")};
  record.history = HistoryToolContext{"rec-9", 3, true};
  Json session = s.session.exportSession().moduleState;
  session["input"] = toJson(*record.input);
  record.modulePayload = {{"moduleState", session}};
  const Json reopened = s.message("annotationEditor.loadImage", {{"transfer", toJson(record)}, {"expectedRecordId", "rec-9"}});
  EXPECT_EQ(reopened["recordId"], "rec-9");
  EXPECT_EQ(reopened["imagePath"], first.toStdString());

  const auto refused = [&](Json payload, const char* code, const char* error) {
    EXPECT_EQ(s.message("annotationEditor.loadImage", std::move(payload)),
              (Json{{"ok", false}, {"code", code}, {"error", error}}));
  };
  record.transferId = "agent-history-2";
  refused({{"transfer", toJson(record)}, {"expectedRecordId", "rec-1"}}, "annotationHistoryMismatch",
          "批注编辑器未恢复目标历史记录");
  ToolTransfer forOcr = load;
  forOcr.target = DesktopWindowKind::ocr;
  ToolTransfer noInput = load;
  noInput.input.reset();
  for (const Json& bad : {Json("nope"), toJson(forOcr), toJson(noInput)}) {
    SCOPED_TRACE(bad.dump());
    refused({{"transfer", bad}}, "invalidAnnotationTransfer", "批注换图请求无效");
  }
  ToolTransfer missing{"agent-3", DesktopWindowKind::annotationEditor, test::imageInput(s.f.dir.filePath("gone.png"), 10, 10)};
  missing.modulePayload = {{"moduleState", {{"input", toJson(test::imageInput(second, 300, 200))}}}};
  // The handed-over session shows another image than the transfer names.
  refused({{"transfer", toJson(missing)}}, "annotationImageNotLoaded", "批注编辑器未载入目标原图");
}

}  // namespace
}  // namespace app
