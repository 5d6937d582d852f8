#pragma once

#include <utility>

#include "app/core/foundation/messaging/message_name.h"
#include "common/json.h"

namespace app {

// A request that carries nothing: sent as an empty map, and any payload reads as it.
struct NoPayload {
  friend bool operator==(NoPayload, NoPayload) = default;
};

// A reply that carries nothing: answered as null, and any answer reads as it.
struct NoReply {
  friend bool operator==(NoReply, NoReply) = default;
};

NoPayload decodeNoPayload(const common::Json& payload);
common::Json encodeNoPayload(const NoPayload& request);
// The same request for a peer that sends a bare call as null.
common::Json encodeNullPayload(const NoPayload& request);
NoReply decodeNoReply(const common::Json& reply);
common::Json encodeNoReply(const NoReply& reply);

// The codec half of one direction of a message: a typed value read from, and written as, its map once.
// A half that carries megabytes (a whole stored conversation) gives `take` and `give` instead, which
// may take the map or the value apart, so neither end copies the tree on the window's loop.
template <class T>
struct MessageCodec {
  T (*decode)(const common::Json&) = nullptr;
  common::Json (*encode)(const T&) = nullptr;
  T (*take)(common::Json&&) = nullptr;
  common::Json (*give)(T&&) = nullptr;
};

// `value` read by `codec`, taken apart when the codec can.
template <class T>
T decodeHalf(const MessageCodec<T>& codec, common::Json&& value) {
  return codec.take ? codec.take(std::move(value)) : codec.decode(value);
}

// `value` written by `codec`, taken apart when the codec can.
template <class T>
common::Json encodeHalf(const MessageCodec<T>& codec, T&& value) {
  return codec.give ? codec.give(std::move(value)) : codec.encode(value);
}

// The codecs of the payload-less halves, so that a declaration names them once.
inline constexpr MessageCodec<NoPayload> kNoPayload{&decodeNoPayload, &encodeNoPayload};
inline constexpr MessageCodec<NoPayload> kNullPayload{&decodeNoPayload, &encodeNullPayload};
inline constexpr MessageCodec<NoReply> kNoReply{&decodeNoReply, &encodeNoReply};

// A message declared once, in the answering wing beside its names: its name, and the codec of its
// request and of its reply (functions of the wing's *_messages.cpp). The registry answers it with a
// typed handler and a sender sends it typed; only the envelope around the payload stays a map.
//   inline constexpr Message<TranslationPairsRequest, TranslationPairsReply> kTranslationPairs{
//       kTranslationPairsRequested, {&decodePairsRequest, &encodePairsRequest}, {&decodePairsReply, &encodePairsReply}};
template <class Request, class Reply>
struct Message {
  using RequestType = Request;
  using ReplyType = Reply;
  MessageName name;
  MessageCodec<Request> request;
  MessageCodec<Reply> reply;
};

}  // namespace app
