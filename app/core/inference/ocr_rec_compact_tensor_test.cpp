#include "app/core/inference/ocr_rec_compact_wire.h"

#include <cmath>
#include <functional>
#include <limits>

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

namespace app {
namespace {

using common::Json;

std::string indicesBase64(const std::vector<quint32>& values) {
  QByteArray bytes(static_cast<qsizetype>(values.size() * 4), '\0');
  for (std::size_t i = 0; i < values.size(); ++i) qToLittleEndian(values[i], bytes.data() + i * 4);
  return bytes.toBase64().toStdString();
}

std::string probabilitiesBase64(const std::vector<double>& values) {
  QByteArray bytes(static_cast<qsizetype>(values.size() * 8), '\0');
  for (std::size_t i = 0; i < values.size(); ++i) qToLittleEndian(values[i], bytes.data() + i * 8);
  return bytes.toBase64().toStdString();
}

// batch 1, steps 40, classes 6625, as the recogniser answers for one text line.
Json validReply(std::vector<quint32> indices = std::vector<quint32>(40, 3),
                std::vector<double> probabilities = std::vector<double>(40, 0.5)) {
  return {{"output_mode", "ocr_rec_ctc_compact_v1"},
          {"source_shape", {1, 40, 6625}},
          {"batch", 1},
          {"steps", 40},
          {"classes", 6625},
          {"indices_dtype", "uint32_le"},
          {"probabilities_dtype", "float64_le"},
          {"indices_base64", indicesBase64(indices)},
          {"probabilities_base64", probabilitiesBase64(probabilities)},
          {"legacy_equivalent_output_bytes", 1 * 40 * 6625 * 4},
          {"compact_output_bytes", 480}};
}

QString failureOf(const Json& reply) {
  try {
    parseOcrRecCompactTensor(reply);
  } catch (const CompactOutputProtocolException& error) {
    return error.message();
  }
  return {};
}

TEST(OcrRecCompactTensor, AValidReplyGivesEveryField) {
  std::vector<quint32> indices(40, 0);
  indices[39] = 6624;
  std::vector<double> probabilities(40, 0.25);
  probabilities[0] = 0.0;
  probabilities[1] = 1.0;
  const auto tensor = parseOcrRecCompactTensor(validReply(indices, probabilities));
  EXPECT_EQ(tensor.sourceShape, (std::array<qint64, 3>{1, 40, 6625}));
  EXPECT_EQ(tensor.indices, indices);
  EXPECT_EQ(tensor.probabilities, probabilities);
  EXPECT_EQ(tensor.compactOutputBytes, 480);
  EXPECT_EQ(tensor.legacyEquivalentOutputBytes, 1'060'000);
}

TEST(OcrRecCompactTensor, EachBrokenFieldIsNamed) {
  const auto with = [](const std::function<void(Json&)>& change) {
    Json reply = validReply();
    change(reply);
    return reply;
  };
  std::vector<double> overOne(40, 0.5);
  overOne[7] = 1.0000001;
  std::vector<double> notANumber(40, 0.5);
  notANumber[3] = std::numeric_limits<double>::quiet_NaN();
  std::vector<quint32> outOfRange(40, 1);
  outOfRange[5] = 6625;
  const struct {
    Json reply;
    const char* message;
  } cases[] = {
      {with([](Json& r) { r["output_mode"] = "raw_tensor_v1"; }), "compact response output_mode is invalid."},
      {with([](Json& r) { r["probabilities_dtype"] = "float32_le"; }), "compact response dtype is invalid."},
      {with([](Json& r) { r["source_shape"] = {1, 40}; }), "compact response source_shape is invalid."},
      {with([](Json& r) { r["source_shape"] = {1, 40.5, 6625}; }), "compact response source_shape is invalid."},
      {with([](Json& r) { r["source_shape"] = {0, 40, 6625}; }), "compact response source_shape must be positive."},
      {with([](Json& r) { r["steps"] = -1; }), "compact response steps is invalid."},
      {with([](Json& r) { r["classes"] = "6625"; }), "compact response classes is invalid."},
      {with([](Json& r) { r["steps"] = 41; }), "compact response shape metadata is inconsistent."},
      {with([](Json& r) { r["indices_base64"] = ""; }), "compact response indices base64 is invalid."},
      {with([](Json& r) { r["probabilities_base64"] = "abc"; }), "compact response probabilities base64 is invalid."},
      {with([](Json& r) { r["indices_base64"] = indicesBase64(std::vector<quint32>(39, 0)); }),
       "compact indices byte length is invalid."},
      {with([](Json& r) { r["probabilities_base64"] = probabilitiesBase64(std::vector<double>(41, 0)); }),
       "compact probability byte length is invalid."},
      {with([](Json& r) { r["compact_output_bytes"] = 481; }), "compact output byte length is invalid."},
      {with([](Json& r) { r["legacy_equivalent_output_bytes"] = 479; }),
       "compact output cannot exceed the reported legacy size contract."},
      {validReply(outOfRange), "compact argmax index is out of range."},
      {validReply(std::vector<quint32>(40, 1), overOne), "compact probability is not finite or is out of range."},
      {validReply(std::vector<quint32>(40, 1), notANumber), "compact probability is not finite or is out of range."},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.reply).toStdString(), c.message) << c.reply.dump();

  const auto undecodable = failureOf(with([](Json& r) { r["indices_base64"] = "!!!!"; }));
  EXPECT_TRUE(undecodable.startsWith("compact response indices base64 decode failed: ")) << undecodable.toStdString();
}

TEST(OcrRecCompactTensor, IntegralDoublesCountAsIntegers) {
  Json reply = validReply();
  reply["batch"] = 1.0;
  reply["source_shape"] = {1.0, 40.0, 6625.0};
  EXPECT_EQ(parseOcrRecCompactTensor(reply).batch, 1);
}

}  // namespace
}  // namespace app
