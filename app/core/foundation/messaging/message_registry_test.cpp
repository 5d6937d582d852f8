// The registry's routing: added names, reservations, checks, wrappers and the unknown-name answer.
#include "app/core/foundation/messaging/registry_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/foundation/channel/channel_error.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

MessageRegistry::Handler echo(const char* tag) {
  return [tag](MessageContext call) -> QCoro::Task<Json> {
    co_return Json{{"tag", tag}, {"method", call.method.toStdString()}, {"payload", call.payload}};
  };
}

Json call(const MessageRegistry& registry, const char* method, Json payload = Json::object()) {
  MessageContext context;
  context.method = QString::fromLatin1(method);
  context.payload = std::move(payload);
  return waitForTask(registry.dispatch(std::move(context)));
}

QString codeOf(const MessageRegistry& registry, const char* method, Json payload = Json::object()) {
  try {
    call(registry, method, std::move(payload));
  } catch (const ChannelError& e) {
    return e.code();
  }
  return QStringLiteral("no error");
}

TEST(MessageRegistryTest, RoutesByNameAndGivesUnknownNamesTheFallback) {
  MessageRegistry registry(echo("unknown"));
  registry.add(MessageName{"a.one"}, echo("one"));
  registry.add(MessageName{"a.two"}, echo("two"));
  EXPECT_EQ(call(registry, "a.one", {{"x", 1}}), (Json{{"tag", "one"}, {"method", "a.one"}, {"payload", {{"x", 1}}}}));
  EXPECT_EQ(call(registry, "a.two")["tag"], "two");
  EXPECT_EQ(call(registry, "a.three")["tag"], "unknown");
  EXPECT_TRUE(registry.knows(MessageName{"a.one"}));
  EXPECT_FALSE(registry.knows(MessageName{"a.three"}));
}

TEST(MessageRegistryTest, AReservationAnswersUntilItsServiceAddsTheName) {
  MessageRegistry registry(echo("unknown"));
  registry.reserve(MessageName{"ocr.cancelRequested"}, MessageRegistry::failWith("OCR_SERVICE_UNAVAILABLE"));
  registry.reserve(MessageName{"x.prefetch"}, MessageRegistry::replyWith(Json{{"ok", false}}));
  EXPECT_EQ(codeOf(registry, "ocr.cancelRequested"), "OCR_SERVICE_UNAVAILABLE");
  EXPECT_EQ(call(registry, "x.prefetch"), (Json{{"ok", false}}));
  EXPECT_TRUE(registry.knows(MessageName{"ocr.cancelRequested"}));

  registry.add(MessageName{"ocr.cancelRequested"}, echo("service"));
  EXPECT_EQ(call(registry, "ocr.cancelRequested")["tag"], "service");
  // A service that came first keeps its handler when the reservation arrives late.
  registry.add(MessageName{"late.reserved"}, echo("service"));
  registry.reserve(MessageName{"late.reserved"}, MessageRegistry::failWith("LATE_UNAVAILABLE"));
  EXPECT_EQ(call(registry, "late.reserved")["tag"], "service");
}

TEST(MessageRegistryTest, DuplicatesAreProgrammingErrorsThatNameTheMessage) {
  MessageRegistry registry(echo("unknown"));
  registry.add(MessageName{"a.one"}, echo("one"));
  try {
    registry.add(MessageName{"a.one"}, echo("again"));
    FAIL() << "a second add must throw";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"a.one\" is added twice"), std::string::npos) << e.what();
  }
  registry.reserve(MessageName{"b.one"}, MessageRegistry::failWith("B_UNAVAILABLE"));
  EXPECT_THROW(registry.reserve(MessageName{"b.one"}, MessageRegistry::failWith("B_UNAVAILABLE")), std::logic_error);
  EXPECT_THROW(registry.add(MessageName{"c.one"}, nullptr), std::logic_error);
  EXPECT_EQ(call(registry, "a.one")["tag"], "one") << "the first handler stays";
}

TEST(MessageRegistryTest, ChecksRefuseBeforeTheHandlerAndWrappersRunAroundAddedHandlersOnly) {
  MessageRegistry registry(echo("unknown"));
  std::vector<std::string> order;
  const auto wrapper = [&order](const char* name) {
    return [&order, name](MessageContext call, MessageRegistry::Handler next) -> QCoro::Task<Json> {
      order.push_back(std::string(name) + ":before");
      Json reply = co_await next(std::move(call));
      order.push_back(std::string(name) + ":after");
      co_return reply;
    };
  };
  registry.wrap(MessageName{"ocr.recognizeRequested"}, wrapper("inner"));
  registry.wrap(MessageName{"ocr.recognizeRequested"}, wrapper("outer"));
  registry.reserve(MessageName{"ocr.recognizeRequested"}, MessageRegistry::failWith("OCR_SERVICE_UNAVAILABLE"));
  EXPECT_EQ(codeOf(registry, "ocr.recognizeRequested"), "OCR_SERVICE_UNAVAILABLE");
  EXPECT_TRUE(order.empty()) << "a reservation is not wrapped";

  bool ran = false;
  registry.add(
      MessageName{"ocr.recognizeRequested"},
      [&](MessageContext) -> QCoro::Task<Json> {
        ran = true;
        order.push_back("handler");
        co_return Json{{"ok", true}};
      },
      [](const MessageContext& call) {
        if (!call.payload.contains("requestId")) throw ChannelError(QStringLiteral("OCR_BAD_REQUEST_ID"), QString());
      });
  EXPECT_EQ(codeOf(registry, "ocr.recognizeRequested"), "OCR_BAD_REQUEST_ID");
  EXPECT_FALSE(ran);
  EXPECT_TRUE(order.empty()) << "a refused call reaches no wrapper";

  EXPECT_EQ(call(registry, "ocr.recognizeRequested", {{"requestId", "r"}}), (Json{{"ok", true}}));
  EXPECT_EQ(order, (std::vector<std::string>{"outer:before", "inner:before", "handler", "inner:after", "outer:after"}));
}

}  // namespace
}  // namespace app
