// Request lines and reply parsing with tensors beside the map.
#include "app/core/inference/inference_worker_wire.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "app/core/inference/inference_worker_errors.h"
#include "common/json_line.h"

namespace app {
namespace {

using common::Json;

QByteArray randomBytes(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator random(11);
  for (auto& byte : bytes) byte = static_cast<char>(random.bounded(256));
  return bytes;
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// The bytes are exactly those of the map with the tensors as base64 text, written by writeJson.
TEST(InferenceWorkerProtocol, RunLineWritesTensorsAsTheirBase64Text) {
  const QByteArray a = randomBytes(3001);
  const QByteArray b = randomBytes(2);
  InferenceWorkerPayload payload(Json{{"op", "run_multi"}, {"request_id", "replaced"}, {"type", "x"}});
  payload.fields["inputs"] = Json::array({{{"name", "a"}, {"data_base64", payload.tensors.add(a)}},
                                          {{"name", "b\xc3\xa9\""}, {"data_base64", payload.tensors.add(b)}}});
  payload.fields["empty"] = payload.tensors.add({});
  payload.fields["execution_plan"] = {{"cpu_threads", 4}, {"diagnostic", false}, {"ratio", 0.5}};

  const Json expected = {{"type", "run"},
                         {"op", "run_multi"},
                         {"inputs", Json::array({{{"name", "a"}, {"data_base64", base64(a)}},
                                                 {{"name", "b\xc3\xa9\""}, {"data_base64", base64(b)}}})},
                         {"empty", ""},
                         {"execution_plan", {{"cpu_threads", 4}, {"diagnostic", false}, {"ratio", 0.5}}},
                         {"request_id", "r-1"},
                         {"generation", 3},
                         {"deadline_ms", 1765792920000}};
  const auto line = encodeRunLine(payload, "r-1", 3, 1765792920000).toStdString();
  const auto written = common::writeJson(expected) + "\n";
  EXPECT_TRUE(line == written) << line.substr(0, 80) << "\n" << written.substr(0, 80);
}

TEST(InferenceWorkerProtocol, ReplyTensorsComeOutDecoded) {
  const QByteArray out = randomBytes(5000);
  const auto line = QByteArray::fromStdString(
      R"({"data_base64":")" + base64(out) + R"(","outputs":{"y":{"data_base64":"QUJD","dtype":"bool"}},)"
      R"("generation":2,"ok":true,"request_id":"r","type":"result","text":"data_base64"})");
  const auto response = InferenceWorkerResponse::parse(line);
  EXPECT_EQ(response.type, InferenceWorkerMessageType::result);
  EXPECT_EQ(response.tensors.bytesOf(&response.message["data_base64"]), out);
  EXPECT_EQ(response.tensors.bytesOf(&response.message["outputs"]["y"]["data_base64"]), QByteArray("ABC"));
  EXPECT_EQ(response.tensors.bytesOf(&response.message["text"]), std::nullopt);
  EXPECT_EQ(response.tensors.bytesOf(nullptr), std::nullopt);
}

TEST(InferenceWorkerProtocol, DeepOrBrokenRepliesAreMalformed) {
  const auto deep = [](int depth) {
    return QByteArray(R"({"type":"hello","x":)") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
  };
  EXPECT_NO_THROW(InferenceWorkerResponse::parse(deep(common::kJsonLineMaxDepth - 1)));
  for (const QByteArray& line : {deep(common::kJsonLineMaxDepth), deep(60000), QByteArray(R"({"type":)")}) {
    try {
      InferenceWorkerResponse::parse(line);
      ADD_FAILURE() << line.left(40).toStdString();
    } catch (const InferenceWorkerProtocolException& error) {
      EXPECT_EQ(error.message(), "Worker stdout contained malformed JSONL.");
    }
  }
}

}  // namespace
}  // namespace app
