#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_session_codec.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using test::drainEvents;
using test::rectMark;

std::optional<QString> stored(test::PreferenceFixture& f, const QString& key) {
  waitForTask(f.prefs->reload());
  return waitForTask(f.prefs->getString(key));
}

TEST(AnnotationEditorSession, SessionWithItsUndoStackSurvivesARestart) {
  test::PreferenceFixture f;
  const QString image = f.image("shot.png", 100, 80);
  {
    AnnotationEditorController c(f.prefs.get());
    waitForTask(c.loadLocalSession());
    c.acceptInput(test::imageInput(image, 100, 80));
    c.addMark(rectMark("a"));
    c.addMark(rectMark("b"));
    c.addMark(rectMark("c"));
    c.undo();
    c.setZoom(1.5);
    c.updateSequenceSize(30);
    waitForTask(c.flushLocalSession());
  }
  f.reopen();
  AnnotationEditorController restarted(f.prefs.get());
  waitForTask(restarted.loadLocalSession());
  const AnnotationEditorState& s = restarted.state();
  EXPECT_TRUE(restarted.localStateRestored());
  ASSERT_TRUE(s.input);
  EXPECT_EQ(s.input->path, image);
  EXPECT_EQ(s.marks().size(), 2);
  EXPECT_EQ(s.document.history().undoDepth(), 2);
  EXPECT_EQ(s.document.history().redoDepth(), 1);
  EXPECT_EQ(s.revision, 4);
  EXPECT_EQ(s.zoom, 1.5);
  EXPECT_EQ(s.sequenceStyle.size, 30);
  restarted.redo();
  EXPECT_EQ(restarted.state().marks().size(), 3);
}

TEST(AnnotationEditorSession, ExportAndRestoreGiveTheSameSession) {
  AnnotationEditorController a(nullptr);
  a.acceptInput(test::imageInput("/img/a.png", 10, 10));
  a.addMark(rectMark("a"));
  a.addMark(rectMark("b", QRectF(1, 2, 3, 4), MarkType::ellipse));
  a.undo();
  a.selectMark(QStringLiteral("a"));
  a.setActiveTool(MarkType::blur);
  a.setSequenceEnabled(true);
  const Json session = annotationSessionJson(a.state());
  AnnotationEditorController b(nullptr);
  b.restoreState(annotationSessionState(session));
  EXPECT_EQ(annotationSessionJson(b.state()), session);
  std::vector<std::string> keys;
  for (const auto& item : session.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"input", "marks", "toolStyles", "selectedMarkId", "activeTool",
                                            "sequenceEnabled", "sequenceStyle", "zoom", "revision", "savedRevision",
                                            "undoStack", "redoStack", "history"}));
}

TEST(AnnotationEditorSession, MistypedMapsFailAndStoredNumbersSaturate) {
  AnnotationEditorController c(nullptr);
  c.addMark(rectMark("keep"));
  for (const Json& bad : {Json{{"zoom", "x"}}, Json{{"selectedMarkId", 3}}, Json{{"marks", "x"}},
                          Json{{"undoStack", Json::array({"x"})}}, Json{{"revision", "1"}}}) {
    EXPECT_ANY_THROW(c.restoreState(annotationSessionState(bad))) << bad.dump();
    EXPECT_EQ(c.state().marks().size(), 1) << bad.dump();
  }
  c.restoreState(annotationSessionState(Json{{"revision", 1e300}, {"savedRevision", -1e300}, {"zoom", 1e9}}));
  EXPECT_EQ(c.state().revision, std::numeric_limits<qint64>::max());
  EXPECT_EQ(c.state().savedRevision, std::numeric_limits<qint64>::min());
  EXPECT_EQ(c.state().zoom, 3.0);
  c.restoreState(annotationSessionState(Json{{"revision", std::nan("")}, {"zoom", std::numeric_limits<double>::infinity()}}));
  EXPECT_EQ(c.state().revision, 0);
  EXPECT_EQ(c.state().zoom, 1.0);
}

TEST(AnnotationEditorSession, AMovedImageKeepsItsMarksAndHistoryLink) {
  test::PreferenceFixture f;
  AnnotationEditorController writer(nullptr);
  writer.acceptInput(test::imageInput(f.dir.filePath("gone.png"), 50, 50));
  writer.addMark(rectMark("a"));
  Json session = annotationSessionJson(writer.state());
  session["history"] = toJson(HistoryToolContext{"rec-9", 2, true});
  waitForTask(f.prefs->setString("annotationEditor.session", QString::fromStdString(common::writeJson(session))));

  AnnotationEditorController c(f.prefs.get());
  waitForTask(c.loadLocalSession());
  ASSERT_TRUE(c.state().input);
  EXPECT_EQ(c.state().marks().size(), 1);
  EXPECT_EQ(c.state().history->recordId, "rec-9");
  EXPECT_EQ(c.state().revision, 1);
}

TEST(AnnotationEditorSession, SessionWithoutStyleInheritsTheSelectedBadge) {
  test::PreferenceFixture f;
  Mark mark = rectMark("a");
  SequenceBadgeStyle badge;
  badge.shape = SequenceBadgeShape::roundedSquare;
  badge.size = 30;
  badge.number = 7;
  mark.sequenceBadge = badge;
  const Json session = {{"input", toJson(ToolInput{"t", ToolInputKind::text, "", 1})},
                        {"marks", Json::array({markToJson(mark)})},
                        {"selectedMarkId", "a"}};
  waitForTask(f.prefs->setString("annotationEditor.session", QString::fromStdString(common::writeJson(session))));
  AnnotationEditorController c(f.prefs.get());
  waitForTask(c.loadLocalSession());
  EXPECT_EQ(c.state().sequenceStyle.shape, SequenceBadgeShape::roundedSquare);
  EXPECT_EQ(c.state().sequenceStyle.size, 30);
  EXPECT_EQ(c.state().sequenceStyle.number, 1);
  EXPECT_EQ(c.state().marks().size(), 1);  // a text input (no path) is kept
}

TEST(AnnotationEditorSession, MalformedSessionIsSkippedButPreferencesApply) {
  test::PreferenceFixture f;
  waitForTask(f.prefs->setString("annotationEditor.session", "[1,2]"));
  waitForTask(f.prefs->setString("annotationEditor.preferences.v1",
                                 R"({"sequenceEnabled":true,"activeTool":"arrow","toolStyles":{"rect":{"color":4278190335}}})"));
  AnnotationEditorController c(f.prefs.get());
  waitForTask(c.loadLocalSession());
  EXPECT_FALSE(c.state().input);
  EXPECT_TRUE(c.state().sequenceEnabled);
  EXPECT_EQ(c.state().activeTool, MarkType::arrow);
  EXPECT_EQ(c.state().styleFor(MarkType::rect).color, 0xFF0000FFu);
  EXPECT_TRUE(c.localStateRestored());

  // Unknown tool names leave the tool; null clears it.
  waitForTask(f.prefs->setString("annotationEditor.preferences.v1", R"({"activeTool":"laser"})"));
  AnnotationEditorController d(f.prefs.get());
  d.setActiveTool(MarkType::pen);
  waitForTask(d.loadLocalSession());
  EXPECT_EQ(d.state().activeTool, MarkType::pen);  // touched: preferences not applied
}

TEST(AnnotationEditorSession, ChangesOfOneTurnAreWrittenOnceAtItsEnd) {
  test::PreferenceFixture f;
  AnnotationEditorController c(f.prefs.get());
  waitForTask(c.loadLocalSession());
  c.acceptInput(test::imageInput(f.image("a.png", 10, 10), 10, 10));
  for (int i = 0; i < 10; ++i) c.addMark(rectMark(QString::number(i)));
  // Read before the loop runs again: a reload waits on the loop, and the turn would end in it.
  EXPECT_FALSE(f.store->getString(QStringLiteral("annotationEditor.session")));
  QTest::qWaitFor([&] { return stored(f, "annotationEditor.preferences.v1").has_value(); }, 5000);
  const auto text = stored(f, "annotationEditor.session");
  ASSERT_TRUE(text);
  EXPECT_EQ(common::parseJson(text->toStdString())->at("revision"), 10);
  EXPECT_TRUE(stored(f, "annotationEditor.preferences.v1"));

  // A flush right after a change writes at once; the queued end-of-turn write then does nothing.
  c.addMark(rectMark("late"));
  waitForTask(c.flushLocalSession());
  EXPECT_EQ(common::parseJson(stored(f, "annotationEditor.session")->toStdString())->at("revision"), 11);
}

TEST(AnnotationEditorSession, StoredSequenceSwitchAppliesToAnUntouchedEditor) {
  test::PreferenceFixture f;
  waitForTask(f.prefs->setBool("annotationEditor.sequenceEnabled", true));
  AnnotationEditorController c(f.prefs.get());
  waitForTask(c.loadSequencePreference());
  EXPECT_TRUE(c.state().sequenceEnabled);
  EXPECT_FALSE(c.userTouched());
}

// The stored copy keeps the marks and the steps nearest the present; a session whose marks alone
// are past the bound is not stored at all.
TEST(AnnotationEditorSession, AnOversizeSessionLosesItsOldestStepsThenIsNotStored) {
  AnnotationEditorController c(nullptr);
  c.acceptInput(test::imageInput("/img/a.png", 200, 200));
  for (int i = 0; i < 6; ++i) c.addMark(rectMark(QStringLiteral("m%1").arg(i)));
  c.undo();
  c.undo();
  const Json session = annotationSessionJson(c.state());
  const std::string whole = common::writeJson(session);
  EXPECT_EQ(boundedSessionText(session, whole.size()), whole) << "a session within the bound is stored whole";

  Json bare = session;
  bare["undoStack"] = Json::array();
  bare["redoStack"] = Json::array();
  const std::size_t bareSize = common::writeJson(bare).size();
  const auto keptWithin = [&](std::size_t bytes) {
    const std::optional<std::string> text = boundedSessionText(session, bytes);
    EXPECT_TRUE(text && text->size() <= bytes);
    return *common::parseJson(*text);
  };
  // Room for the two newest undo steps and nothing more.
  const std::size_t twoSteps = common::writeJson(session["undoStack"][3]).size() + common::writeJson(session["undoStack"][2]).size() + 2;
  const Json trimmed = keptWithin(bareSize + twoSteps);
  EXPECT_EQ(trimmed["marks"], session["marks"]);
  ASSERT_EQ(trimmed["undoStack"].size(), 2u);
  EXPECT_EQ(trimmed["undoStack"][1], session["undoStack"].back()) << "the newest steps are kept";
  EXPECT_EQ(trimmed["undoStack"][0], session["undoStack"][2]);
  EXPECT_TRUE(trimmed["redoStack"].empty());
  EXPECT_FALSE(boundedSessionText(session, bareSize - 1)) << "the marks alone are past the bound";
}

// A session past the bound, or one with a mark that does not read or lies far off its picture,
// is not restored: it is dropped, with what the preferences give still applied.
TEST(AnnotationEditorSession, AStoredSessionWithADamagedMarkOrPastTheBoundIsDropped) {
  const Mark blur = rectMark("b", QRectF(10, 10, 40, 30), MarkType::blur);
  Json damaged = markToJson(blur);
  damaged["rect"]["left"] = 1e308;
  Json unknown = markToJson(blur);
  unknown["type"] = "hologram";
  const std::vector<std::pair<const char*, Json>> sessions = {
      {"far off", Json{{"marks", Json::array({damaged})}}},
      {"unknown type", Json{{"marks", Json::array({markToJson(blur), unknown})}}},
      {"past the bound", Json{{"marks", Json::array({markToJson(blur)})},
                              {"padding", std::string(StoredMarkBounds::kSessionBytes, 'x')}}},
  };
  for (const auto& [name, marks] : sessions) {
    test::PreferenceFixture f;
    Json session = marks;
    session["input"] = toJson(test::imageInput(f.image("shot.png", 100, 80), 100, 80));
    waitForTask(f.prefs->setString("annotationEditor.session", QString::fromStdString(common::writeJson(session))));
    waitForTask(f.prefs->setString("annotationEditor.preferences.v1", R"({"activeTool":"arrow"})"));
    f.reopen();
    AnnotationEditorController c(f.prefs.get());
    waitForTask(c.loadLocalSession());
    EXPECT_FALSE(c.state().input) << name;
    EXPECT_TRUE(c.state().marks().isEmpty()) << name;
    EXPECT_EQ(c.state().activeTool, MarkType::arrow) << name;
    EXPECT_FALSE(stored(f, "annotationEditor.session")) << name;
  }
}

// Without its undo steps a session of many long notes is still past the bound: the editor keeps
// it, and no stored session is left to come back in its place. One left by an older version is
// dropped at start.
TEST(AnnotationEditorSession, NoSessionPastTheBoundIsStoredAndOneLeftThereIsDroppedAtStart) {
  test::PreferenceFixture f;
  {
    AnnotationEditorController c(f.prefs.get());
    waitForTask(c.loadLocalSession());
    c.acceptInput(test::imageInput(f.image("shot.png", 400, 300), 400, 300));
    waitForTask(c.flushLocalSession());
    ASSERT_TRUE(stored(f, "annotationEditor.session"));
    const qsizetype notes = StoredMarkBounds::kSessionBytes / StoredMarkBounds::kTextPerMark + 1;
    for (qsizetype i = 0; i < notes; ++i) {
      Mark note = rectMark(QStringLiteral("n%1").arg(i), QRectF(10, 10, 100, 60), MarkType::text);
      note.text = QString(StoredMarkBounds::kTextPerMark, QLatin1Char('a'));
      c.addMark(note);
    }
    waitForTask(c.flushLocalSession());
    EXPECT_EQ(c.state().marks().size(), notes) << "the editor keeps what was drawn";
  }
  EXPECT_FALSE(stored(f, "annotationEditor.session"));
  EXPECT_TRUE(stored(f, "annotationEditor.preferences.v1"));

  const QString oversize(StoredMarkBounds::kSessionBytes + 1, QLatin1Char(' '));
  waitForTask(f.prefs->setString("annotationEditor.session", oversize));
  AnnotationEditorController::dropOversizeStoredSession(f.store.get());
  EXPECT_FALSE(stored(f, "annotationEditor.session"));
  waitForTask(f.prefs->setString("annotationEditor.session", "{}"));
  AnnotationEditorController::dropOversizeStoredSession(f.store.get());
  EXPECT_EQ(stored(f, "annotationEditor.session"), QStringLiteral("{}")) << "a session within the bound stays";
}

}  // namespace
}  // namespace app
