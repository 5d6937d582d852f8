#include <gtest/gtest.h>

#include <QFile>

#include "app/core/history/history_messages.h"
#include "app/features/annotation/annotation_session_codec.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class FixedClock : public common::Clock {
 public:
  qint64 wallMicros() const override { return 1000; }
  qint64 monotonicMicros() const override { return 1000; }
};

const QString kImage = QStringLiteral("/img/shot.png");

Json run(AnnotationEditorController& c, const Json& line) {
  const std::string command = line["command"];
  const Json payload = line.value("payload", Json::object());
  if (command == "addMark") return addAgentMarkReply(c, payload);
  if (command == "updateText") return updateAgentTextReply(c, payload);
  if (command == "setSequence") return setAgentSequenceReply(c, payload);
  return inspectAgentStateReply(c.state());
}

// Each line of the file is one command with the keys its answer must hold; the lines run in order
// on one editor, so a refused command that changed anything shows in the lines after it.
TEST(AnnotationEditorAgent, CommandsFromJsonLines) {
  QFile file(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/app/features/annotation/testdata/agent_commands.jsonl");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  FixedClock clock;
  AnnotationEditorController c(nullptr, false, clock);
  c.acceptInput(test::imageInput(kImage, 200, 100));
  int lines = 0;
  while (!file.atEnd()) {
    const QByteArray text = file.readLine().trimmed();
    if (text.isEmpty()) continue;
    const std::optional<Json> line = common::parseJson(text.toStdString());
    ASSERT_TRUE(line) << text.toStdString();
    const std::string name = (*line)["name"];
    const qint64 revision = c.state().revision;
    const Json answer = run(c, *line);
    for (const auto& [key, expected] : (*line)["expect"].items()) {
      EXPECT_EQ(answer.value(key, Json("<absent>")), expected) << name << ": " << key << " in " << answer.dump();
    }
    if (answer["ok"] == false) {
      EXPECT_EQ(c.state().revision, revision) << name;
      std::vector<std::string> keys;
      for (const auto& item : answer.items()) keys.push_back(item.key());
      EXPECT_EQ(keys, (std::vector<std::string>{"ok", "code", "error"})) << name;
    }
    ++lines;
  }
  EXPECT_EQ(lines, 55);
}

TEST(AnnotationEditorAgent, AddedMarkIsStoredInImagePixels) {
  FixedClock clock;
  AnnotationEditorController c(nullptr, false, clock);
  c.acceptInput(test::imageInput(kImage, 200, 100));
  const Json answer = addAgentMarkReply(c, {{"imagePath", kImage.toStdString()}, {"type", "arrow"}, {"x", 10}, {"y", 20},
                                      {"width", 40}, {"height", 20}, {"color", "#ff0000"}, {"filled", true},
                                      {"points", {{{"x", 10}, {"y", 20}}, {{"x", 50}, {"y", 40}}}}});
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "markId", "type", "markCount", "imagePath", "coordinateSpace", "rect",
                                            "editable", "sequenceNumber", "arrowDirection", "stickyBackgroundMode",
                                            "privacy"}));
  const Mark mark = c.state().marks()[0];  // a copy: the state is replaced by what follows
  EXPECT_EQ(mark.style.color, 0xFFFF0000u);
  EXPECT_EQ(mark.style.fillMode, MarkFillMode::filled);
  EXPECT_EQ(mark.pathPoints, (QList<QPointF>{QPointF(0, 0), QPointF(1, 1)}));
  EXPECT_EQ(c.state().selectedMarkId(), mark.id);
  c.undo();
  EXPECT_TRUE(c.state().marks().isEmpty());

  const Json sequence = setAgentSequenceReply(c, {{"imagePath", kImage.toStdString()}, {"markId", "none"}, {"number", 3.0}});
  EXPECT_EQ(sequence["code"], "invalidAnnotationSequence");
  c.redo();
  const Json set = setAgentSequenceReply(c, {{"imagePath", kImage.toStdString()}, {"markId", mark.id.toStdString()}, {"number", 3.0}});
  EXPECT_EQ(set["number"].dump(), "3.0");
  EXPECT_TRUE(c.state().sequenceEnabled);
  EXPECT_FALSE(c.state().marks()[0].sequenceBadge->autoIncrement);

  const Json inspected = inspectAgentStateReply(c.state());
  EXPECT_EQ(inspected["toolStyles"].size(), 9u);
  EXPECT_EQ(inspected["toolStyles"].begin().key(), "rect");
  EXPECT_EQ(inspected["marks"][0]["id"], mark.id.toStdString());
}

TEST(AnnotationEditorAgent, AnInputWithoutSizeRefusesEveryMark) {
  AnnotationEditorController c(nullptr, false);
  ToolInput input = test::imageInput(kImage, 200, 100);
  input.width.reset();
  c.acceptInput(input);
  const Json answer = addAgentMarkReply(c, {{"imagePath", kImage.toStdString()}, {"type", "rect"}, {"x", 1}, {"y", 1},
                                      {"width", 2}, {"height", 2}});
  EXPECT_EQ(answer["error"], "批注区域必须位于原图范围内，单位为原图像素");
}

// Saves go through one queue: each reads the editor when its turn comes.
TEST(AnnotationEditorAgent, SavesToHistoryOneAfterTheOther) {
  AnnotationEditorController c(nullptr, false);
  c.acceptInput(test::imageInput(kImage, 200, 100));
  c.addMark(test::rectMark("a"));
  std::vector<Json> payloads;
  common::AsyncEvent release;
  AnnotationHistorySave save = [&](AnnotationHistoryEntry entry) -> QCoro::Task<std::optional<HistoryToolContext>> {
    payloads.push_back(kHistorySave.request.encode(annotationHistoryRequest(entry)));
    co_await release.wait();
    co_return HistoryToolContext{"rec-1", qint64(payloads.size()), true};
  };
  auto first = saveAgentHistoryReply(c, kImage, save);
  auto second = saveAgentHistoryReply(c, kImage, save, false);
  QCoreApplication::processEvents();
  ASSERT_EQ(payloads.size(), 1u);
  c.addMark(test::rectMark("b"));  // an edit while the first save waits
  release.set();
  const Json one = waitForTask(std::move(first));
  const Json two = waitForTask(std::move(second));
  ASSERT_EQ(payloads.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& item : payloads[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "title", "input", "annotationsJson", "moduleState", "explicitSave"}));
  EXPECT_EQ(payloads[0]["explicitSave"], true);
  EXPECT_EQ(payloads[1]["explicitSave"], false);
  EXPECT_EQ(payloads[1]["history"]["recordId"], "rec-1");
  EXPECT_EQ(one["savedRevision"], 1);
  EXPECT_EQ(one["pendingChanges"], true);
  EXPECT_EQ(two["savedRevision"], 2);
  EXPECT_EQ(two["savedMarkCount"], 2);
  EXPECT_EQ(two["pendingChanges"], false);
  EXPECT_EQ(c.state().savedRevision, 2);

  // Another image loaded while a save waits: the answer is still ok, the new image untouched.
  AnnotationHistorySave late = [&](AnnotationHistoryEntry) -> QCoro::Task<std::optional<HistoryToolContext>> {
    c.acceptInput(test::imageInput("/img/next.png", 10, 10, "asset-2"));
    co_return HistoryToolContext{"rec-2", 1, true};
  };
  const Json third = waitForTask(saveAgentHistoryReply(c, kImage, late));
  EXPECT_EQ(third["ok"], true);
  EXPECT_EQ(third["pendingChanges"], true);
  EXPECT_FALSE(c.state().history);

  // Nothing stored: an error, not a map; the queue goes on.
  AnnotationHistorySave none = [](AnnotationHistoryEntry) -> QCoro::Task<std::optional<HistoryToolContext>> { co_return std::nullopt; };
  EXPECT_THROW(waitForTask(saveAgentHistoryReply(c, "/img/next.png", none)), StateError);
  EXPECT_EQ(waitForTask(saveAgentHistoryReply(c, kImage, none))["code"], "annotationImageMismatch");
}

}  // namespace
}  // namespace app
