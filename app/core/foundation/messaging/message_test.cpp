// Declared messages end to end: a typed sender's request through the codec, the registry's typed
// handler and back; the payload-less halves; refusals of the codec; the golden round trip's verdicts.
#include "app/core/foundation/messaging/message.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_golden_test_support.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "common/json_fields.h"
#include "common/wait_for_task.h"

namespace app {
// Named, not anonymous: the typed handler's and line's coroutine frames, built in headers, hold these.
namespace message_test {

using common::Json;
using common::waitForTask;

enum class Speed { slow, fast };

struct GreetRequest {
  QString who;
  std::optional<Speed> speed;  // absent stays absent on the wire
};
struct GreetReply {
  QString greeting;
  int count = 0;
};

GreetRequest decodeGreet(const Json& payload) {
  const std::optional<QString> who = common::textOf(payload, "who");
  if (!who) throw ChannelError(QStringLiteral("GREET_BAD_REQUEST"), QStringLiteral("\"who\" must be text"));
  GreetRequest request{.who = *who, .speed = std::nullopt};
  if (const std::optional<QString> speed = common::textOf(payload, "speed"))
    request.speed = *speed == QLatin1String("fast") ? Speed::fast : Speed::slow;
  return request;
}
Json encodeGreet(const GreetRequest& request) {
  Json out = {{"who", request.who.toStdString()}};
  if (request.speed) out["speed"] = *request.speed == Speed::fast ? "fast" : "slow";
  return out;
}
GreetReply decodeGreetReply(const Json& reply) {
  return {.greeting = common::textOf(reply, "greeting").value_or(QString()),
          .count = int(common::numberOf(reply, "count").value_or(0))};
}
Json encodeGreetReply(const GreetReply& reply) { return {{"greeting", reply.greeting.toStdString()}, {"count", reply.count}}; }
// A careless codec: writes its keys in another order than it read them.
Json encodeGreetReordered(const GreetRequest& request) {
  Json out = Json::object();
  if (request.speed) out["speed"] = *request.speed == Speed::fast ? "fast" : "slow";
  out["who"] = request.who.toStdString();
  return out;
}

// A half of megabytes: its codec takes the map apart instead of copying it.
struct Bundle {
  Json items;
};
int bundleCopies = 0;
Bundle decodeBundleCopying(const Json& payload) {
  ++bundleCopies;
  return {.items = payload.value("items", Json::array())};
}
Json encodeBundleCopying(const Bundle& bundle) {
  ++bundleCopies;
  return {{"items", bundle.items}};
}
Bundle takeBundle(Json&& payload) {
  const auto items = payload.find("items");
  return {.items = items == payload.end() ? Json::array() : std::move(*items)};
}
Json giveBundle(Bundle&& bundle) { return {{"items", std::move(bundle.items)}}; }

inline constexpr MessageName kGreetRequested{"test.greetRequested"};
inline constexpr MessageName kBundleRequested{"test.bundleRequested"};
inline constexpr MessageName kPingRequested{"test.pingRequested"};
inline constexpr Message<GreetRequest, GreetReply> kGreet{
    kGreetRequested, {&decodeGreet, &encodeGreet}, {&decodeGreetReply, &encodeGreetReply}};
inline constexpr Message<NoPayload, NoReply> kPing{kPingRequested, kNoPayload, kNoReply};
inline constexpr Message<NoPayload, NoReply> kBarePing{kPingRequested, kNullPayload, kNoReply};
inline constexpr Message<Bundle, Bundle> kBundle{
    kBundleRequested, {.take = &takeBundle, .give = &giveBundle}, {.take = &takeBundle, .give = &giveBundle}};
inline constexpr Message<Bundle, Bundle> kBundleCopying{
    kBundleRequested, {&decodeBundleCopying, &encodeBundleCopying}, {&decodeBundleCopying, &encodeBundleCopying}};
inline constexpr Message<GreetRequest, GreetReply> kGreetReordered{
    kGreetRequested, {&decodeGreet, &encodeGreetReordered}, {&decodeGreetReply, &encodeGreetReply}};

// A line that hands every call to `registry` as a main window would, and keeps what it carried.
struct Loopback {
  const MessageRegistry& registry;
  std::vector<Json> payloads;
  std::vector<Json> replies;
  MessageLine line() {
    return MessageLine(MainWindowMessageSender([this](QString kind, MessageName method, QString requestId, Json payload) {
                         MessageContext call;
                         call.kind = std::move(kind);
                         call.requestId = std::move(requestId);
                         call.method = method.toQString();
                         call.payload = payload;
                         payloads.push_back(std::move(payload));
                         return relay(std::move(call));
                       }),
                       QStringLiteral("translation"));
  }
  QCoro::Task<Json> relay(MessageContext call) {
    Json reply = co_await registry.dispatch(std::move(call));
    replies.push_back(reply);
    co_return reply;
  }
};

MessageRegistry::Handler unknownName() { return MessageRegistry::failWith("UNKNOWN"); }

TEST(MessageTest, ATypedRequestCrossesTheWireOnceEachWay) {
  MessageRegistry registry(unknownName());
  std::vector<QString> senders;
  registry.add(kGreet, [&](GreetRequest request, MessageContext call) -> QCoro::Task<GreetReply> {
    senders.push_back(call.kind + QLatin1Char('/') + call.requestId);
    co_return GreetReply{.greeting = QStringLiteral("hi ") + request.who, .count = request.speed == Speed::fast ? 2 : 1};
  });
  Loopback wire{registry, {}, {}};
  const MessageLine line = wire.line();

  const GreetReply slow = waitForTask(line.send(kGreet, GreetRequest{.who = QStringLiteral("ana"), .speed = {}}, "r1"));
  const GreetReply fast = waitForTask(line.send(kGreet, GreetRequest{.who = QStringLiteral("bo"), .speed = Speed::fast}, "r2"));
  EXPECT_EQ(slow.greeting, QStringLiteral("hi ana"));
  EXPECT_EQ(fast.count, 2);
  EXPECT_EQ(senders, (std::vector<QString>{QStringLiteral("translation/r1"), QStringLiteral("translation/r2")}));
  EXPECT_EQ(common::writeJson(wire.payloads.at(0)), R"({"who":"ana"})");
  EXPECT_EQ(common::writeJson(wire.payloads.at(1)), R"({"who":"bo","speed":"fast"})");
  EXPECT_EQ(common::writeJson(wire.replies.at(1)), R"({"greeting":"hi bo","count":2})");
}

TEST(MessageTest, PayloadlessMessagesNeedNeitherArgumentsNorReplies) {
  MessageRegistry registry(unknownName());
  int pings = 0;
  registry.add(kPing, [&]() -> QCoro::Task<void> {
    ++pings;
    co_return;
  });
  Loopback wire{registry, {}, {}};
  waitForTask(wire.line().send(kPing, NoPayload{}, "p"));
  EXPECT_EQ(pings, 1);
  EXPECT_EQ(wire.payloads.at(0), Json::object());
  EXPECT_TRUE(wire.replies.at(0).is_null());
  // Whatever a peer puts in a payload-less message is not read.
  MessageContext call;
  call.method = kPingRequested.toQString();
  call.payload = Json{{"stray", 1}};
  EXPECT_TRUE(waitForTask(registry.dispatch(std::move(call))).is_null());
  EXPECT_EQ(pings, 2);
}

TEST(MessageTest, AHalfThatTakesItsMapApartIsNeverCopiedAtEitherEnd) {
  // Which codec ran is seen by the count; that nothing was copied, by the text's buffer arriving unmoved.
  for (const bool taking : {true, false}) {
    SCOPED_TRACE(taking ? "taking codec" : "copying codec");
    const Message<Bundle, Bundle>& message = taking ? kBundle : kBundleCopying;
    MessageRegistry registry(unknownName());
    const char* arrived = nullptr;
    registry.add(message, [&](Bundle bundle) -> QCoro::Task<Bundle> {
      arrived = bundle.items.at(0).get_ref<const std::string&>().data();
      co_return std::move(bundle);
    });
    const MessageLine line(MainWindowMessageSender([&](QString, MessageName method, QString, Json payload) {
      MessageContext call;
      call.method = method.toQString();
      call.payload = std::move(payload);
      return registry.dispatch(std::move(call));
    }), QStringLiteral("chat"));
    bundleCopies = 0;
    Bundle sent{.items = Json::array({std::string(4096, 'x')})};
    const char* before = sent.items.at(0).get_ref<const std::string&>().data();
    const Bundle back = waitForTask(line.send(message, std::move(sent), "b"));
    EXPECT_EQ(back.items.at(0).get_ref<const std::string&>().size(), 4096u);
    EXPECT_EQ(bundleCopies, taking ? 0 : 4);
    EXPECT_EQ(arrived == before, taking);
    EXPECT_EQ(back.items.at(0).get_ref<const std::string&>().data() == before, taking);
  }
  expectGoldenRoundTrip(kBundle, R"({"items":[1,"a"]})", R"({"items":[]})");
}

TEST(MessageTest, AnInvokeLineAddressesItsKindAndMakesItsOwnRequestId) {
  std::vector<std::pair<DesktopWindowKind, std::string>> calls;
  const MessageLine line(MainWindowInvoke([&](DesktopWindowKind kind, MessageName method, Json payload) -> QCoro::Task<Json> {
                           calls.emplace_back(kind, std::string(method.text()));
                           co_return Json{{"greeting", "hi " + payload.value("who", "")}, {"count", 1}};
                         }),
                         DesktopWindowKind::annotationEditor);
  const GreetReply reply = waitForTask(line.send(kGreet, GreetRequest{.who = QStringLiteral("ana"), .speed = {}}));
  EXPECT_EQ(reply.greeting, QStringLiteral("hi ana"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, DesktopWindowKind::annotationEditor);
  EXPECT_EQ(calls[0].second, "test.greetRequested");
}

TEST(MessageTest, ACodecRefusalFailsTheCallBeforeTheHandlerRuns) {
  MessageRegistry registry(unknownName());
  bool ran = false;
  registry.add(kGreet, [&](GreetRequest) -> QCoro::Task<GreetReply> {
    ran = true;
    co_return GreetReply{};
  });
  MessageContext call;
  call.method = kGreetRequested.toQString();
  call.payload = Json{{"who", 3}};
  try {
    waitForTask(registry.dispatch(std::move(call)));
    FAIL() << "a payload the codec refuses must fail the call";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("GREET_BAD_REQUEST"));
  }
  EXPECT_FALSE(ran);
  EXPECT_THROW(registry.add(kGreet, [](GreetRequest) -> QCoro::Task<GreetReply> { co_return GreetReply{}; }),
               std::logic_error)
      << "a declared message is added once, like its name";
}

TEST(MessageTest, TheGoldenRoundTripPassesTodaysWireAndFailsAChangedOne) {
  expectGoldenRoundTrip(kGreet, R"({"who":"ana","speed":"fast"})", R"({"greeting":"hi","count":1})");
  expectGoldenRoundTrip(kPing, "{}", "null");
  expectGoldenRoundTrip(kBarePing, "null", "null");
  struct Case {
    const char* request;
    const char* reply;
    const char* failure;
  };
  const Case faults[] = {
      {R"({"who":"ana","speed":"fast"})", R"({"count":1,"greeting":"hi"})", "the reply changed"},
      {R"({"who":"ana","speed":"slow","extra":1})", R"({"greeting":"hi","count":1})", "the request changed"},
      {R"({"who": "ana"})", R"({"greeting":"hi","count":1})", "not written as the wire writes it"},
      {R"({"who":"ana"})", R"({"greeting":"hi","count":1.0})", "the reply changed"},
      {R"({"who":"ana")", R"({"greeting":"hi","count":1})", "is not JSON"},
  };
  for (const Case& fault : faults) EXPECT_NONFATAL_FAILURE(expectGoldenRoundTrip(kGreet, fault.request, fault.reply), fault.failure);
  EXPECT_NONFATAL_FAILURE(expectGoldenRoundTrip(kGreetReordered, R"({"who":"ana","speed":"fast"})", R"({"greeting":"hi","count":1})"),
                          "the request changed");
}

}  // namespace message_test
}  // namespace app
