#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/color/color_palette_session_messages.h"
#include "app/core/color/color_palette_window_coordinator.h"
#include "app/core/color/color_picker_controller.h"
#include "app/core/color/global_color_picker_port.h"
#include "app/core/color/palette_history_saver.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The palette restored from a session map, as a window restores a moved tab.
void restoreFrom(ColorPickerController& palette, const Json& map) { palette.restore(decodePaletteSession(map, palette.state())); }

ColorSample colour(const char* id, QRgb argb) {
  return {QString::fromLatin1(id), argb, {1, 2}, {3, 4}, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))};
}

QStringList ids(const QList<ColorSample>& samples) {
  QStringList out;
  for (const ColorSample& s : samples) out << s.id;
  return out;
}

template <class T>
T settled(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

class PaletteCore : public ::testing::Test {
 protected:
  QString file() const { return dir.filePath("preferences.json"); }
  QTemporaryDir dir;
  platform::PreferenceStore store{file()};
  Prefs prefs{[this] { return &store; }};
};

TEST_F(PaletteCore, ControllerEditsAndPersistsTheList) {
  ColorPickerController palette(&store);
  for (const char* id : {"A", "B", "C", "D"}) palette.add(colour(id, 0xFF112233));
  palette.reorder(0, 2);
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"B", "C", "A", "D"}));
  palette.reorder(3, 0);
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"D", "B", "C", "A"}));
  palette.remove("missing");
  QTest::qWaitFor([&] { return ids(DockColorHistoryStore::load(store)) == QStringList{"D", "B", "C", "A"}; }, 2000);
  EXPECT_EQ(ids(DockColorHistoryStore::load(store)), (QStringList{"D", "B", "C", "A"}));

  palette.rename("   ");
  EXPECT_EQ(palette.state().name, "未命名色卡");
  palette.rename("  品牌 ");
  EXPECT_EQ(palette.state().name, "品牌");

  ColorPickerController fresh(&store);
  QSignalSpy changes(&fresh, &ColorPickerController::changed);
  fresh.loadPersistedSamples();
  settled(store.setString(DockColorHistoryStore::kKey, "[]"));
  fresh.loadPersistedSamples();  // once per controller
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(fresh.state().samples.size(), 4);
}

TEST_F(PaletteCore, RestoreReadsTheSessionMapOrKeepsTheState) {
  ColorPickerController palette(&store);
  palette.add(colour("A", 0xFF000000));
  const Json good = colorSampleJson(colour("B", 0xFFFFFFFF));
  restoreFrom(palette, {{"name", ""}, {"samples", Json::array({good, 7})}, {"pinned", "no"}, {"sampling", "true"},
                          {"history", {{"recordId", "r1"}, {"recordRevision", 3.7}}}});
  EXPECT_EQ(palette.state().name, "");
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"B"}));
  EXPECT_TRUE(palette.state().pinned);
  EXPECT_FALSE(palette.state().sampling);
  ASSERT_TRUE(palette.state().history);
  EXPECT_EQ(palette.state().history->recordRevision, 3);
  EXPECT_EQ(encodePaletteSession(palette.state())["history"], (Json{{"recordId", "r1"}, {"recordRevision", 3}, {"openedFromHistory", true}}));

  Json bad = good;
  bad.erase("argb");
  EXPECT_ANY_THROW(restoreFrom(palette, {{"samples", Json::array({bad})}}));
  EXPECT_ANY_THROW(restoreFrom(palette, {{"samples", "x"}}));
  EXPECT_EQ(ids(palette.state().samples), (QStringList{"B"}));
  restoreFrom(palette, {{"name", "空"}, {"samples", nullptr}});
  EXPECT_TRUE(palette.state().samples.isEmpty());
}

TEST_F(PaletteCore, ThePaletteKeepsTheNewestSamplesWithinItsCap) {
  const qsizetype cap = ColorPickerController::kMaxSamples;
  const auto numbered = [](qsizetype from, qsizetype count) {
    QList<ColorSample> samples;
    for (qsizetype i = from; i < from + count; ++i) {
      ColorSample s = colour("", 0xFF000000 | QRgb(i));
      s.id = QString::number(i);
      samples.append(s);
    }
    return samples;
  };
  // Adding past the cap drops the oldest.
  ColorPickerController palette(&store);
  for (const ColorSample& s : numbered(0, cap + 2)) palette.add(s);
  ASSERT_EQ(palette.state().samples.size(), cap);
  EXPECT_EQ(palette.state().samples.front().id, "2");
  EXPECT_EQ(palette.state().samples.back().id, QString::number(cap + 1));
  // A longer stored list or session is cut to its newest samples.
  Json samples = Json::array();
  for (const ColorSample& s : numbered(0, cap + 5)) samples.push_back(colorSampleJson(s));
  restoreFrom(palette, {{"samples", samples}});
  ASSERT_EQ(palette.state().samples.size(), cap);
  EXPECT_EQ(palette.state().samples.front().id, "5");
  settled(store.setString(DockColorHistoryStore::kKey, QString::fromStdString(samples.dump())));
  ColorPickerController fresh(&store);
  fresh.loadPersistedSamples();
  ASSERT_EQ(fresh.state().samples.size(), cap);
  EXPECT_EQ(fresh.state().samples.front().id, "5");
}

TEST_F(PaletteCore, AFailedWriteOfTheListIsReported) {
  ColorPickerController palette(&store);
  QFile::remove(file());
  ASSERT_TRUE(QDir(dir.path()).mkpath("preferences.json"));  // a folder where the file goes
  QSignalSpy failures(&palette, &ColorPickerController::persistFailed);
  palette.add(colour("A", 0xFF000000));
  EXPECT_TRUE(failures.wait(2000));
}

TEST(PaletteHistoryTextsTest, SignaturesAndSaveKeys) {
  ColorPickerState state;
  state.name = "品牌";
  state.samples = {colour("A", 0xFF3366CC)};
  const QString one = PaletteHistoryTexts::oneSampleText(state.samples[0]);
  EXPECT_EQ(one, PaletteHistoryTexts::samplesText(state.samples));
  EXPECT_TRUE(one.startsWith("[{\"id\":\"A\",\"argb\":4281558732,\"hex\":\"#3366CC\""));
  EXPECT_EQ(PaletteHistoryTexts::signature(state), QStringLiteral("[null,\"品牌\",") + Json(one.toStdString()).dump().c_str() + "]");
  state.history = HistoryToolContext{"r9", 2, true};
  EXPECT_TRUE(PaletteHistoryTexts::signature(state).startsWith("[\"r9\",\"品牌\","));
  EXPECT_EQ(PaletteHistoryTexts::saveKey("品牌", state.samples[0]),
            QStringLiteral("[\"品牌\",") + Json(one.toStdString()).dump().c_str() + "]");

  const Json request = kHistorySave.request.encode(paletteHistorySaveRequest({state, state.samples[0], state.history}));
  std::vector<std::string> keys;
  for (auto it = request.begin(); it != request.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "title", "colorsJson", "moduleState", "history"}));
  EXPECT_EQ(request["title"], "品牌 · #3366CC");
  EXPECT_EQ(request["moduleState"]["samples"].size(), 1u);
  EXPECT_FALSE(
      kHistorySave.request.encode(paletteHistorySaveRequest({state, state.samples[0], std::nullopt})).contains("history"));
}

// The main window's history as the palette reaches it: every save is recorded, creates get a new
// record id, updates a revision one higher.
struct FakeHistory {
  std::vector<Json> requests;
  int created = 0;
  bool failNext = false;
  PaletteHistorySaver::Save save() {
    return [this](PaletteHistorySaveRequest typed) -> QCoro::Task<std::optional<HistoryToolContext>> {
      const Json request = kHistorySave.request.encode(paletteHistorySaveRequest(typed));
      requests.push_back(request);
      if (failNext) {
        failNext = false;
        throw ChannelError("HISTORY_REVISION_CONFLICT", "记录已被修改");
      }
      if (request.contains("history")) {
        HistoryToolContext c = *historyToolContextFromJson(request["history"]);
        ++c.recordRevision;
        co_return c;
      }
      co_return HistoryToolContext{QStringLiteral("rec-%1").arg(++created), 1, false};
    };
  }
};

TEST_F(PaletteCore, HistoryWritesEachColourOnceAndUpdatesOnRename) {
  FakeHistory history;
  bool enabled = true;
  PaletteHistorySaver saver(prefs, history.save(), [&] { return enabled; });
  ColorPickerController palette(nullptr);
  for (const char* id : {"A", "B", "C"}) {
    palette.add(colour(id, 0xFF010203));
    saver.queue(palette.state());
  }
  saver.queue(palette.state());  // a rebuild without change
  waitForTask(saver.drained());
  ASSERT_EQ(history.requests.size(), 3u);
  for (const Json& r : history.requests) EXPECT_FALSE(r.contains("history"));  // two equal colours, two records

  palette.reorder(0, 2);
  saver.queue(palette.state());
  waitForTask(saver.drained());
  EXPECT_EQ(history.requests.size(), 3u);

  palette.rename("品牌");
  saver.queue(palette.state());
  waitForTask(saver.drained());
  ASSERT_EQ(history.requests.size(), 6u);
  QStringList updated;
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(history.requests[i]["history"]["recordRevision"], 1);
    updated << QString::fromStdString(history.requests[i]["history"]["recordId"].get<std::string>());
  }
  updated.sort();
  EXPECT_EQ(updated, (QStringList{"rec-1", "rec-2", "rec-3"}));
  const Json stored = Json::parse(store.getString(PaletteHistorySaver::kRecordsKey)->toStdString());
  EXPECT_EQ(stored["A"]["history"]["recordRevision"], 2);

  enabled = false;
  palette.add(colour("D", 0xFF000000));
  saver.queue(palette.state());
  waitForTask(saver.drained());
  EXPECT_EQ(history.requests.size(), 6u);
  enabled = true;
  saver.forgetSignature();
  saver.queue(palette.state());
  waitForTask(saver.drained());
  EXPECT_EQ(history.requests.size(), 7u);
}

TEST_F(PaletteCore, HistoryFailuresAreRetriedAndBadBookkeepingIsReplaced) {
  settled(store.setString(PaletteHistorySaver::kRecordsKey, "{not json"));
  FakeHistory history;
  PaletteHistorySaver saver(prefs, history.save(), [] { return true; });
  QSignalSpy failures(&saver, &PaletteHistorySaver::failed);
  ColorPickerController palette(nullptr);
  palette.add(colour("A", 0xFF000000));
  history.failNext = true;
  saver.queue(palette.state());
  waitForTask(saver.drained());
  ASSERT_EQ(failures.count(), 1);
  EXPECT_TRUE(failures[0][0].toString().startsWith("历史保存失败："));
  EXPECT_EQ(*store.getString(PaletteHistorySaver::kRecordsKey), "{}");
  saver.queue(palette.state());  // the same content is queued again after a failure
  waitForTask(saver.drained());
  EXPECT_EQ(history.requests.size(), 2u);
  EXPECT_TRUE(Json::parse(store.getString(PaletteHistorySaver::kRecordsKey)->toStdString()).contains("A"));
}

TEST_F(PaletteCore, APaletteOpenedFromARecordUpdatesThatRecord) {
  FakeHistory history;
  PaletteHistorySaver saver(prefs, history.save(), [] { return true; });
  ColorPickerController palette(nullptr);
  restoreFrom(palette, {{"samples", Json::array({colorSampleJson(colour("A", 0xFF000000))})},
                          {"history", {{"recordId", "old"}, {"recordRevision", 4}}}});
  saver.queue(palette.state());
  waitForTask(saver.drained());
  ASSERT_EQ(history.requests.size(), 1u);
  EXPECT_EQ(history.requests[0]["history"]["recordId"], "old");
  EXPECT_EQ(history.requests[0]["moduleState"]["history"]["recordId"], "old");
}

class FakeChannel : public ColorPaletteWindowChannel {
 public:
  bool live = false;
  Json reply = Json::array();
  std::vector<std::pair<QString, Json>> sent;
  std::optional<bool> pinned;
  ToolWindowDelegate* handler = nullptr;
  bool hasLiveWindow() const override { return live; }
  QCoro::Task<Json> invoke(MessageName name, Json payload) override {
    const QString method = name.toQString();
    sent.emplace_back(method, payload);
    co_return method == QLatin1String("colorPalette.listSamples") ? reply : Json();
  }
  QCoro::Task<void> show() override {
    live = true;
    sent.emplace_back(QStringLiteral("show"), Json());
    co_return;
  }
  void setPinned(bool p) override { pinned = p; }
  void registerHandler(ToolWindowDelegate* h) override { handler = h; }
};

ToolWindowMessage message(const char* method, Json payload = Json::object()) {
  return {1, "1", DesktopWindowKind::colorPalette, QString::fromLatin1(method), std::move(payload)};
}

TEST_F(PaletteCore, CoordinatorAnswersItsMessageTable) {
  FakeChannel channel;
  settled(store.setBool(ColorPaletteWindowCoordinator::kPinnedKey, false));
  ColorPaletteWindowCoordinator coordinator(channel, &store);
  int toggles = 0, stops = 0;
  waitForTask(coordinator.initialize([&]() -> QCoro::Task<void> { ++stops; co_return; },
                                     [&]() -> QCoro::Task<void> { ++toggles; co_return; }));
  EXPECT_EQ(channel.handler, &coordinator);
  EXPECT_EQ(channel.pinned, false);

  EXPECT_EQ(waitForTask(coordinator.handle(message("colorPalette.toggleSampling"))), Json());
  waitForTask(coordinator.handle(message("colorPalette.stopSampling")));
  waitForTask(coordinator.handle(message("toolWindow.closeRequested")));
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(stops, 2);
  waitForTask(coordinator.handle(message("colorPalette.pinChanged", {{"pinned", "true"}})));
  EXPECT_FALSE(coordinator.pinned());
  waitForTask(coordinator.handle(message("colorPalette.pinChanged", {{"pinned", true}})));
  EXPECT_TRUE(coordinator.pinned());
  EXPECT_EQ(channel.pinned, true);
  try {
    waitForTask(coordinator.handle(message("colorPalette.nope")));
    ADD_FAILURE();
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "UNKNOWN_COLOR_PALETTE_METHOD");
  }

  // Without a window: the stored list, and no sampling message.
  DockColorHistoryStore::save(store, {colour("S", 0xFF000000)});
  EXPECT_EQ(ids(waitForTask(coordinator.listSamples())), (QStringList{"S"}));
  waitForTask(coordinator.setSampling(true));
  EXPECT_TRUE(channel.sent.empty());

  channel.live = true;
  channel.reply = Json::array({colorSampleJson(colour("W2", 0xFF000000)), colorSampleJson(colour("W1", 0xFF000000)), 5});
  EXPECT_EQ(waitForTask(coordinator.handle(message("colorPalette.listSamples"))).size(), 2u);
  channel.reply.push_back(Json{{"id", "broken"}});
  EXPECT_TRUE(waitForTask(coordinator.listSamples()).isEmpty());  // never a partial list
  waitForTask(coordinator.setSampling(true));
  EXPECT_EQ(channel.sent.back().second, (Json{{"sampling", true}}));
  waitForTask(coordinator.addSample(colour("N", 0xFF000000)));
  EXPECT_EQ(channel.sent.back().first, "colorPalette.addSample");
  EXPECT_EQ(channel.sent.back().second["sample"]["id"], "N");
}

// The settings' dock history dialog shows the colours as the port gives them: palette order,
// with the user's reordering, from the window or from the stored list.
TEST_F(PaletteCore, ThePortsHistoryIsThePalettesOrder) {
  FakeChannel channel;
  ColorPaletteWindowCoordinator coordinator(channel, &store);
  GlobalColorPickerPort port;
  port.bind({}, [&coordinator] { return coordinator.listColors(); });

  DockColorHistoryStore::save(store, {colour("old", 0xFF0000AA), colour("mid", 0xFF00AA00), colour("new", 0xFFAA0000)});
  EXPECT_EQ(waitForTask(port.requestHistory()), (QList<QRgb>{0xFF0000AA, 0xFF00AA00, 0xFFAA0000}));

  channel.live = true;
  channel.reply = Json::array({colorSampleJson(colour("new", 0xFFAA0000)), colorSampleJson(colour("old", 0xFF0000AA)),
                               colorSampleJson(colour("again", 0xFFAA0000))});
  EXPECT_EQ(waitForTask(port.requestHistory()), (QList<QRgb>{0xFFAA0000, 0xFF0000AA, 0xFFAA0000}));
  channel.reply.push_back(Json{{"id", "broken"}});
  EXPECT_TRUE(waitForTask(port.requestHistory()).isEmpty());
}

TEST(GlobalColorPickerPortTest, UnboundHooksAnswerAtOnce) {
  GlobalColorPickerPort port;
  EXPECT_FALSE(waitForTask(port.request()));
  EXPECT_TRUE(waitForTask(port.requestHistory()).isEmpty());
  port.bind([]() -> QCoro::Task<std::optional<QRgb>> { co_return 0xFF010203; },
            []() -> QCoro::Task<QList<QRgb>> { co_return QList<QRgb>{1, 2}; });
  EXPECT_EQ(waitForTask(port.request()), 0xFF010203u);
  EXPECT_EQ(waitForTask(port.requestHistory()).size(), 2);
  port.clear();
  EXPECT_FALSE(waitForTask(port.request()));
}

}  // namespace
}  // namespace app
