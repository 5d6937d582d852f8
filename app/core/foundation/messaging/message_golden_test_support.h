#pragma once
// Golden round trips of declared messages: today's wire, byte for byte, through the message's codec.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message.h"
#include "common/json.h"

namespace app {

namespace golden_detail {

// The golden text parsed; it must be written as the wire writes it (compact, keys in their order).
inline std::optional<common::Json> parseGolden(std::string_view text, const char* half, std::string_view name) {
  std::optional<common::Json> value = common::parseJson(text);
  if (!value) {
    ADD_FAILURE() << name << ": the golden " << half << " is not JSON: " << text;
    return std::nullopt;
  }
  if (common::writeJson(*value) != text) {
    ADD_FAILURE() << name << ": the golden " << half << " is not written as the wire writes it: " << text;
    return std::nullopt;
  }
  return value;
}

template <class T>
void expectRoundTrip(const MessageCodec<T>& codec, std::string_view golden, const char* half, std::string_view name) {
  const std::optional<common::Json> value = parseGolden(golden, half, name);
  if (!value) return;
  common::Json copy = *value;
  EXPECT_EQ(common::writeJson(encodeHalf(codec, decodeHalf(codec, std::move(copy)))), golden)
      << name << ": the " << half << " changed";
}

}  // namespace golden_detail

// Decoding `request` and encoding it again gives the same bytes, and the same for `reply` ("null"
// for a NoReply message, "{}" for a NoPayload request). A message may have several cases.
template <class Request, class Reply>
void expectGoldenRoundTrip(const Message<Request, Reply>& message, std::string_view request, std::string_view reply) {
  golden_detail::expectRoundTrip(message.request, request, "request", message.name.text());
  golden_detail::expectRoundTrip(message.reply, reply, "reply", message.name.text());
}

// A request its codec refuses, with the code the refusal carries.
struct RefusedRequest {
  const char* payload;
  const char* code;
};

template <class Request, class Reply>
void expectRefusals(const Message<Request, Reply>& message, std::initializer_list<RefusedRequest> refusals) {
  for (const RefusedRequest& refusal : refusals) {
    std::optional<common::Json> payload = common::parseJson(refusal.payload);
    if (!payload) {
      ADD_FAILURE() << message.name.text() << ": the refused payload is not JSON: " << refusal.payload;
      continue;
    }
    try {
      decodeHalf(message.request, std::move(*payload));
      ADD_FAILURE() << message.name.text() << ": " << refusal.payload << " was accepted";
    } catch (const ChannelError& e) {
      EXPECT_EQ(e.code(), QString::fromLatin1(refusal.code)) << message.name.text() << ": " << refusal.payload;
    }
  }
}

}  // namespace app
