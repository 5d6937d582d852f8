#include <gtest/gtest.h>

#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_request_gate.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/groups/tool_window_group.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_store.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/async_event.h"
#include "platform/plugins/preferences/preference_store.h"

#include <QTemporaryDir>
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

Json envelope(Json overrides) {
  Json e = {{"protocolVersion", 1}, {"requestId", "1"}, {"kind", "ocr"}, {"method", "ocr.recognizeRequested"}, {"payload", {{"a", 1}}}};
  for (auto& [k, v] : overrides.items()) {
    if (v.is_null()) {
      e.erase(k);
    } else {
      e[k] = v;
    }
  }
  return e;
}

TEST(ToolWindowMessageCodecTest, DecodeTable) {
  struct Case {
    const char* name;
    Json arguments;
    bool valid;
  };
  const Case cases[] = {
      {"a whole envelope", envelope({}), true},
      {"not a map", Json::array({1}), false},
      {"kind in another case", envelope({{"kind", "OCR"}}), false},
      {"unknown kind", envelope({{"kind", "settings"}}), false},
      {"version as text", envelope({{"protocolVersion", "1"}}), false},
      {"version as a real", envelope({{"protocolVersion", 1.0}}), false},
      {"request id a number", envelope({{"requestId", 7}}), false},
      {"method a number", envelope({{"method", 3}}), false},
      {"version 2 decodes", envelope({{"protocolVersion", 2}}), true},
      {"no method", envelope({{"method", nullptr}}), true},
      {"payload a list", envelope({{"payload", Json::array({1, 2})}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.valid) {
      try {
        ToolWindowMessageCodec::decode(QStringLiteral("call"), c.arguments);
        ADD_FAILURE() << "decoded";
      } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "INVALID_TOOL_WINDOW_MESSAGE");
        EXPECT_TRUE(e.message().isEmpty());
      }
      continue;
    }
    const ToolWindowMessage m = ToolWindowMessageCodec::decode(QStringLiteral("call"), c.arguments);
    EXPECT_EQ(m.kind, DesktopWindowKind::ocr);
  }
  EXPECT_EQ(ToolWindowMessageCodec::decode("call", envelope({{"protocolVersion", 2}})).protocolVersion, 2);
  EXPECT_EQ(ToolWindowMessageCodec::decode("call", envelope({{"method", nullptr}})).method, "call");
  EXPECT_EQ(ToolWindowMessageCodec::decode("call", envelope({{"payload", Json::array()}})).payload, Json::object());

  const ToolWindowMessage m = ToolWindowMessageCodec::decode("x", envelope({}));
  const std::string expected = R"({"protocolVersion":1,"requestId":"1","kind":"ocr","method":"ocr.recognizeRequested","payload":{"a":1}})";
  EXPECT_EQ(common::writeJson(ToolWindowMessageCodec::encode(m)), expected);
  ToolWindowMessage moved = m;
  EXPECT_EQ(common::writeJson(ToolWindowMessageCodec::encode(std::move(moved))), expected) << "a moved message encodes the same";
  ToolWindowMessage listed = m;
  listed.payload = Json::array({1, 2});
  EXPECT_EQ(ToolWindowMessageCodec::encode(std::move(listed))["payload"], Json::object()) << "only a map is sent as the payload";
}

TEST(ToolWindowMessageCodecTest, CountedIdsDifferWithinOneMicrosecond) {
  common::ManualClock clock;
  ToolWindowMessageCodec codec(clock);
  const QString a = codec.requestId();
  const QString b = codec.requestId();
  EXPECT_EQ(a.section('-', 0, 0), b.section('-', 0, 0));
  EXPECT_NE(a, b);
  EXPECT_EQ(codec.message(DesktopWindowKind::ocr, MessageName{"m"}).requestId, QString::number(clock.wallMicros()));
}

TEST(ToolInputTest, DecodingAndEncoding) {
  const auto minimal = toolInputFromJson({{"assetId", "a"}, {"path", ""}, {"kind", "text"}});
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->revision, 0);
  EXPECT_FALSE(minimal->width || minimal->height || minimal->text);
  EXPECT_EQ(toolInputFromJson({{"assetId", "a"}, {"path", "/p"}, {"kind", "screenshot"}, {"revision", 3.9}})->revision, 3);
  EXPECT_FALSE(toolInputFromJson({{"assetId", "a"}, {"path", "/p"}, {"kind", "Screenshot"}}));
  EXPECT_FALSE(toolInputFromJson({{"assetId", 1}, {"path", "/p"}, {"kind", "text"}}));
  EXPECT_THROW(toolInputFromJson({{"assetId", "a"}, {"path", "/p"}, {"kind", "text"}, {"revision", "2"}}), common::JsonTypeError);

  const Json written = toJson(*minimal);
  EXPECT_FALSE(written.contains("captureEndToEndMs"));
  EXPECT_FALSE(written.contains("originalPath"));
  EXPECT_TRUE(written.contains("text") && written["text"].is_null());
  EXPECT_EQ(common::writeJson(written),
            R"({"assetId":"a","kind":"text","path":"","revision":0,"width":null,"height":null,"text":null})");
}

TEST(ToolTransferTest, DecodingAndCaptureTransfer) {
  const auto withBadInput = toolTransferFromJson({{"transferId", "t"}, {"target", "aiChat"}, {"input", {{"kind", "nope"}}}});
  ASSERT_TRUE(withBadInput);
  EXPECT_FALSE(withBadInput->input);
  const auto mistyped = toolTransferFromJson(
      {{"transferId", "t"}, {"target", "ocr"}, {"input", {{"assetId", "a"}, {"path", "/p"}, {"kind", "text"}, {"width", "9"}}}});
  ASSERT_TRUE(mistyped);
  EXPECT_FALSE(mistyped->input);
  EXPECT_FALSE(toolTransferFromJson({{"transferId", "t"}, {"target", "Ocr"}}));
  EXPECT_EQ(toolTransferFromJson({{"transferId", "t"}, {"target", "ocr"}, {"modulePayload", 3}})->modulePayload, Json::object());

  common::ManualClock clock;
  const ToolTransfer none = ToolTransferCodec::fromCapture(DesktopWindowKind::ocr, std::nullopt, 1, 1, {}, clock);
  EXPECT_FALSE(none.input);
  EXPECT_EQ(none.sourceLabel, "当前截图");
  const ToolTransfer t = ToolTransferCodec::fromCapture(DesktopWindowKind::ocr, QStringLiteral("/tmp/c.png"), 10, 20, {}, clock);
  ASSERT_TRUE(t.input);
  EXPECT_EQ(t.input->revision, 1);
  EXPECT_EQ(t.input->assetId, "capture-" + QString::number(clock.wallMicros()));
  EXPECT_EQ(std::vector<std::string>({"transferId", "target", "input", "text", "sourceLabel", "history", "modulePayload"}),
            [&] {
              std::vector<std::string> keys;
              const Json json = toJson(t);
              for (auto& [k, v] : json.items()) keys.push_back(k);
              return keys;
            }());
  EXPECT_EQ(toJson(*toolTransferFromJson(toJson(t))), toJson(t));
}

Json groupJson(Json overrides = Json::object()) {
  Json g = {{"id", "g1"},
            {"tabs", Json::array({{{"id", "ocr:default"}, {"kind", "ocr"}, {"instanceId", "default"}, {"pinned", false}},
                                  {{"id", "history:default"}, {"kind", "history"}, {"instanceId", "default"}, {"pinned", true}}})},
            {"activeTabId", "history:default"},
            {"bounds", {{"left", 10}, {"top", 20}, {"width", 600}, {"height", 400}}},
            {"pinned", true},
            {"displayId", "DP-1"},
            {"revision", 4}};
  for (auto& [k, v] : overrides.items()) {
    if (v.is_null()) {
      g.erase(k);
    } else {
      g[k] = v;
    }
  }
  return g;
}

TEST(ToolWindowGroupTest, DecodingRules) {
  struct Case {
    const char* name;
    Json value;
    bool readable;
  };
  const Case cases[] = {
      {"whole", groupJson(), true},
      {"pinned missing", groupJson({{"pinned", nullptr}}), false},
      {"zero width", groupJson({{"bounds", {{"left", 0}, {"top", 0}, {"width", 0}, {"height", 10}}}}), false},
      {"bounds text", groupJson({{"bounds", {{"left", "0"}, {"top", 0}, {"width", 10}, {"height", 10}}}}), false},
      {"only unknown kinds", groupJson({{"tabs", Json::array({{{"id", "x"}, {"kind", "OCR"}}})}}), false},
      {"empty id", groupJson({{"id", ""}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(toolWindowGroupFromJson(c.value).has_value(), c.readable) << c.name;

  EXPECT_EQ(toolWindowGroupFromJson(groupJson({{"revision", 4.0}}))->revision(), 0);
  EXPECT_EQ(toolWindowGroupFromJson(groupJson({{"activeTabId", "nope"}}))->activeTabId(), "ocr:default");
  const auto tab = toolTabRefFromJson(Json{{"id", "t"}, {"kind", "ocr"}, {"instanceId", ""}, {"pinned", "true"}});
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->instanceId, "default");
  EXPECT_FALSE(tab->pinned);
  const ToolWindowGroup g = *toolWindowGroupFromJson(groupJson());
  EXPECT_EQ(toolWindowGroupFromJson(toJson(g)), g);
  EXPECT_FALSE(toJson(g).contains("expandedBounds"));
}

TEST(ToolWindowGroupTest, CopyWithAndAppendTab) {
  const ToolWindowGroup g = *toolWindowGroupFromJson(groupJson({{"expandedBounds", {{"left", 1}, {"top", 2}, {"width", 700}, {"height", 500}}}}));
  const ToolWindowGroup onlyOcr = g.copyWith({.tabs = std::vector<ToolTabRef>{g.tabs().front()}});
  EXPECT_EQ(onlyOcr.activeTabId(), "ocr:default");
  EXPECT_EQ(onlyOcr.expandedBounds(), g.expandedBounds()) << "leaving expanded bounds out keeps them";
  EXPECT_EQ(onlyOcr.id(), g.id());
  const ToolWindowGroup more = g.appendTab(ToolTabRef::primary(DesktopWindowKind::aiChat));
  EXPECT_EQ(more.activeTabId(), "aiChat:default");
  EXPECT_EQ(more.revision(), g.revision() + 1);
  EXPECT_EQ(more.tabs().size(), 3u);
}

TEST(ToolWindowGroupStoreTest, VersionsAndFields) {
  const Json groups = Json::array({groupJson(), groupJson({{"id", "g2"}, {"pinned", nullptr}})});
  auto document = [&](Json version) {
    return QString::fromStdString(common::writeJson({{"version", version},
                                                     {"groups", groups},
                                                     {"primaryGroupId", "g1"},
                                                     {"primaryWindowBounds", {{"left", 1}, {"top", 2}, {"width", 3}, {"height", 4}}},
                                                     {"primaryDisplayId", "DP-2"},
                                                     {"primaryPinned", false},
                                                     {"primaryGroupRevision", 9},
                                                     {"pinnedToolKinds", Json::array({"ocr", 5, "nope"})}}));
  };
  const ToolWindowGroupStoreState v3 = ToolWindowGroupStore::decode(document(3));
  ASSERT_EQ(v3.groups.size(), 1u) << "the group without a pin flag is dropped";
  EXPECT_EQ(v3.primaryGroupId, "g1");
  EXPECT_EQ(v3.primaryWindowBounds, QRectF(1, 2, 3, 4));
  EXPECT_EQ(v3.primaryDisplayId, "DP-2");
  EXPECT_EQ(v3.primaryPinned, false);
  EXPECT_EQ(v3.primaryGroupRevision, 9);
  EXPECT_EQ(v3.pinnedToolKinds, QStringList({"ocr", "nope"}));

  for (int version : {1, 2}) {
    const ToolWindowGroupStoreState old = ToolWindowGroupStore::decode(document(version));
    EXPECT_EQ(old.groups.size(), 1u);
    EXPECT_FALSE(old.primaryGroupId || old.primaryWindowBounds || old.primaryPinned);
    EXPECT_TRUE(old.pinnedToolKinds.isEmpty());
  }
  for (const QString& unreadable : {document(4), document("3"), QString(), QStringLiteral("{"), QStringLiteral("[]"),
                                    QStringLiteral(R"({"version":3,"groups":{}})")}) {
    const ToolWindowGroupStoreState empty = ToolWindowGroupStore::decode(unreadable);
    EXPECT_TRUE(empty.groups.empty()) << unreadable.toStdString();
    EXPECT_FALSE(empty.primaryGroupId);
  }

  // What is written reads back the same, keys in the stored order.
  const QString written = ToolWindowGroupStore::encode(v3);
  EXPECT_TRUE(written.startsWith(R"({"version":3,"groups":[)"));
  EXPECT_TRUE(written.contains(R"("primaryDisplayId":"DP-2","primaryGroupRevision":9,"pinnedToolKinds":["ocr","nope"],"primaryGroupId":"g1")"));
  EXPECT_EQ(ToolWindowGroupStore::decode(written).groups, v3.groups);
}

// Saves that overlap are written one after another, and the last state handed in is what stays.
TEST(ToolWindowGroupStoreTest, OverlappingSavesEndWithTheLatestState) {
  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath("preferences.json"));
  Prefs prefs([&] { return &store; });
  ToolWindowGroupStore groups(prefs);
  auto stateWithRevision = [](int revision) {
    ToolWindowGroupStoreState state;
    state.primaryGroupRevision = revision;
    return state;
  };
  std::vector<QCoro::Task<void>> saves;
  for (int revision = 1; revision <= 5; ++revision) saves.push_back(groups.save(stateWithRevision(revision)));
  EXPECT_TRUE(groups.writing());
  for (auto& save : saves) common::waitForTask(std::move(save));
  EXPECT_FALSE(groups.writing());
  EXPECT_EQ(common::waitForTask(groups.restoreState()).primaryGroupRevision, 5);
  platform::PreferenceStore reread(dir.filePath("preferences.json"));
  EXPECT_EQ(ToolWindowGroupStore::decode(reread.getString(ToolWindowGroupStore::key()).value_or("")).primaryGroupRevision, 5);
}

TEST(ToolWindowGeometryTest, Examples) {
  EXPECT_EQ(defaultToolWindowPosition({550, 380}, {0, 0}, {1920, 1040}), QPointF(685, 560));
  EXPECT_EQ(fitToolWindowSizeToWorkArea({330, 108}, {550, 380}, {1920, 1040}), QSizeF(550, 380));
  EXPECT_EQ(fitToolWindowSizeToWorkArea({330, 108}, {550, 380}, {500, 300}), QSizeF(476, 276));
  const QRectF work(0, 0, 1920, 1040);
  EXPECT_EQ(clampToolWindowBoundsToWorkArea({-5000, 100, 2000, 300}, work).left(), -1840);
  EXPECT_EQ(clampToolWindowBoundsToWorkArea({5000, 100, 2000, 300}, work).left(), 1760);
  EXPECT_EQ(clampToolWindowBoundsToWorkArea({-50, -50, 600, 400}, work).topLeft(), QPointF(12, 12));
  EXPECT_EQ(clampToolWindowBoundsToVisibleAnchor({-5000, 5000, 600, 400}, work).topLeft(), QPointF(-440, 996));
  EXPECT_EQ(clampToolWindowPosition({5000, 5000}, {3000, 400}, {0, 0}, {1920, 1040}), QPointF(12, 628));
  EXPECT_EQ(clampToolGroupSize({300, 5000}, {DesktopWindowKind::ocr, DesktopWindowKind::history}), QSizeF(550, 900));
  EXPECT_EQ(ToolWindowDescriptor::of(DesktopWindowKind::aiChat).title, "AI 问答");
}

TEST(ToolWindowGroupLaunchArgsTest, ParseRules) {
  const ToolWindowGroup g = *toolWindowGroupFromJson(groupJson());
  const ToolWindowGroupLaunchArgs args{QStringLiteral("0"), g, Json::object()};
  const auto parsed = ToolWindowGroupLaunchArgs::tryParse(args.encode());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->group, g);
  EXPECT_EQ(parsed->payload, Json::object());
  const Json noPayload = {{"windowType", "toolGroup"}, {"mainWindowId", "0"}, {"group", groupJson()}};
  EXPECT_EQ(ToolWindowGroupLaunchArgs::tryParse(QString::fromStdString(noPayload.dump()))->payload, Json::object());
  for (const QString& text : {QStringLiteral("   "), QStringLiteral("{oops"),
                              QStringLiteral(R"({"windowType":"screenshotBubble","mainWindowId":"0"})"),
                              QString::fromStdString(Json({{"windowType", "toolGroup"}, {"mainWindowId", ""}, {"group", groupJson()}}).dump())}) {
    EXPECT_FALSE(ToolWindowGroupLaunchArgs::tryParse(text)) << text.toStdString();
  }
}

TEST(ToolWindowCaptureFailureTest, RepliesToACaptureRequest) {
  EXPECT_NO_THROW(throwIfToolWindowCaptureRejected(kToolWindowRequestCaptureMessage.reply.decode({{"accepted", true}})));
  auto reason = [](const Json& reply) {
    try {
      throwIfToolWindowCaptureRejected(kToolWindowRequestCaptureMessage.reply.decode(reply));
    } catch (const ToolWindowCaptureRejected& e) {
      return e.reason();
    }
    return QString();
  };
  EXPECT_EQ(reason({{"accepted", false}}), "capture_rejected");
  EXPECT_EQ(reason({{"accepted", false}, {"reason", "capture_in_progress"}}), "capture_in_progress");
  EXPECT_EQ(reason(Json::array()), "capture_response_missing");
  EXPECT_EQ(reason({{"accepted", "yes"}}), "capture_response_invalid");
}

// complete() frees only the holder it saw at the start, and only while that holder still holds.
TEST(ToolWindowCaptureRequestGateTest, CompleteReleasesOnlyItsOwnHolder) {
  ToolWindowCaptureRequestGate gate;
  common::AsyncEvent handOff;

  // Free at the start: a requester that gets in during the action keeps the gate.
  auto unheld = gate.complete([&]() -> QCoro::Task<void> { co_await handOff.wait(); });
  EXPECT_TRUE(gate.tryAcquire(DesktopWindowKind::ocr));
  handOff.set();
  common::waitForTask(std::move(unheld));
  EXPECT_EQ(gate.requester(), DesktopWindowKind::ocr);

  // Held: the holder is released after the action, even when it fails.
  EXPECT_THROW(common::waitForTask(gate.complete([]() -> QCoro::Task<void> {
                 throw std::runtime_error("show failed");
                 co_return;
               })),
               std::runtime_error);
  EXPECT_FALSE(gate.requester());

  // The holder was reset and another one (even of the same kind) got in while the action waited.
  EXPECT_TRUE(gate.tryAcquire(DesktopWindowKind::aiChat));
  common::AsyncEvent second;
  auto held = gate.complete([&]() -> QCoro::Task<void> { co_await second.wait(); });
  gate.reset();
  EXPECT_TRUE(gate.tryAcquire(DesktopWindowKind::aiChat));
  second.set();
  common::waitForTask(std::move(held));
  EXPECT_EQ(gate.requester(), DesktopWindowKind::aiChat);

  EXPECT_FALSE(gate.release(DesktopWindowKind::ocr));
  EXPECT_TRUE(gate.release(std::nullopt));
  EXPECT_FALSE(gate.release(std::nullopt));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(ScreenshotBubbleLaunchArgsTest, ParsesOnlyBubbleTexts) {
  const ScreenshotBubbleConfig custom = ScreenshotBubbleConfig().copyWith({.primaryAction = ScreenshotBubbleAction::history});
  const auto round = ScreenshotBubbleLaunchArgs::tryParse(ScreenshotBubbleLaunchArgs{"main-1", custom}.encode());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->mainWindowId, QStringLiteral("main-1"));
  EXPECT_EQ(round->config, custom);
  for (const char* text : {R"({"windowType":"toolGroup","mainWindowId":"1"})", R"({"windowType":"screenshotBubble","mainWindowId":""})",
                           "not json", "  "}) {
    EXPECT_FALSE(ScreenshotBubbleLaunchArgs::tryParse(QString::fromUtf8(text))) << text;
  }
  for (const char* text : {R"({"windowType":"screenshotBubble","mainWindowId":"1"})",
                           R"({"windowType":"screenshotBubble","mainWindowId":"1","config":{"primaryAction":"nope"}})"}) {
    const auto parsed = ScreenshotBubbleLaunchArgs::tryParse(QString::fromUtf8(text));
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->config, ScreenshotBubbleConfig()) << text;
  }
  // A shortcut action that is not a text is dropped like an unknown name; the rest decodes.
  const auto lenient = ScreenshotBubbleLaunchArgs::tryParse(QString::fromUtf8(
      R"({"windowType":"screenshotBubble","mainWindowId":"1","config":{"primaryAction":"capture",)"
      R"("shortcuts":[{"action":["x"],"enabled":true},{"action":"history","enabled":true}]}})"));
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->config.shortcuts().front(), (ScreenshotBubbleShortcut{ScreenshotBubbleAction::history, true}));
}

}  // namespace
}  // namespace app
