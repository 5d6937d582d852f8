#include <gtest/gtest.h>

#include <QDir>

#include "app/core/storage/image_output_store.h"
#include "app/features/annotation_editor/annotation_editor_test_support.h"
#include "app/features/annotation_editor/annotation_editor_tool_session.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The group window's editor session answering the main window's messages; the main window
// records what it is sent and stores history saves.
struct SessionFixture {
  SessionFixture()
      : output(*f.prefs, UserPictureFolders{f.dir.filePath("p"), f.dir.filePath("d")}),
        session(f.prefs.get(), &output, f.dir.path(), [this](DesktopWindowKind, QString method, Json payload) -> QCoro::Task<Json> {
          sent.push_back({method.toStdString(), payload});
          co_return Json{{"saved", true}, {"history", {{"recordId", "rec-7"}, {"recordRevision", 2}}}};
        }) {
    waitForTask(f.prefs->setString("settings.saveDir", f.dir.filePath("exports")));
  }
  Json message(const char* method, Json payload = Json::object()) {
    std::optional<Json> reply = waitForTask(session.handleMessage(method, std::move(payload)));
    return reply ? *reply : Json("<none>");
  }

  test::PreferenceFixture f;
  ImageOutputStore output;
  std::vector<std::pair<std::string, Json>> sent;
  AnnotationEditorToolSession session;
};

TEST(AnnotationEditorToolSession, AnswersTheAgentsMessages) {
  SessionFixture s;
  const QString image = s.f.image("shot.png", 200, 100);
  const Json transfer = waitForTask(s.session.acceptTransfer(ToolTransfer{
      "t1", DesktopWindowKind::annotationEditor, test::imageInput(image, 200, 100)})).value();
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
  EXPECT_EQ(s.message("colorPicker.globalSamplePicked", {{"sample", sample.toJson()}}), Json("<none>"));
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(s.message("colorPicker.globalSamplePicked", {{"sample", {{"id", 3}}}}), Json("<none>"));
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(s.message("annotationEditor.selectTool", {{"tool", "rect"}}), Json("<none>"));

  // Snapshots travel as the session map.
  const Json snapshot = s.session.exportSession();
  EXPECT_EQ(snapshot["marks"].size(), 1u);
  EXPECT_THROW(s.session.restoreSession({{"zoom", "x"}}), common::JsonTypeError);
  waitForTask(s.session.flush());
  EXPECT_TRUE(waitForTask(s.f.prefs->getString("annotationEditor.session")));
}

}  // namespace
}  // namespace app
