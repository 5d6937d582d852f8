#include "app/core/inference/ocr_rec_compact_wire.h"

#include <cmath>
#include <optional>
#include <limits>

#include <QByteArray>
#include <QtEndian>

#include "common/json_fields.h"

namespace app {

namespace {

[[noreturn]] void fail(const QString& message) { throw CompactOutputProtocolException(message); }

// A JSON number whose value is integral; 40.0 counts, 40.5 does not.
std::optional<qint64> integralNumber(const common::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<qint64>();
  if (!value->is_number_float()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15) return std::nullopt;
  return static_cast<qint64>(number);
}

qint64 nonNegative(const common::JsonField& field) {
  const auto value = integralNumber(field.value);
  if (!value || *value < 0) fail(QStringLiteral("compact response %1 is invalid.").arg(field.keyText()));
  return *value;
}

QByteArray decodeBase64(const common::Json* value, const QString& word) {
  if (value == nullptr || !value->is_string() || value->get<std::string>().empty() ||
      value->get<std::string>().size() % 4 != 0)
    fail(QStringLiteral("compact response %1 base64 is invalid.").arg(word));
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value->get<std::string>()),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    fail(QStringLiteral("compact response %1 base64 decode failed: the text holds characters outside the standard "
                        "base64 alphabet or misplaced padding")
             .arg(word));
  return std::move(*decoded);
}

}  // namespace

NativeOcrRecCompactTensor parseOcrRecCompactTensor(const common::Json& reply) {
  if (!reply.is_object()) fail(QStringLiteral("compact response output_mode is invalid."));
  if (common::stringOf(reply, "output_mode") != "ocr_rec_ctc_compact_v1")
    fail(QStringLiteral("compact response output_mode is invalid."));
  if (common::stringOf(reply, "indices_dtype") != "uint32_le" || common::stringOf(reply, "probabilities_dtype") != "float64_le")
    fail(QStringLiteral("compact response dtype is invalid."));

  NativeOcrRecCompactTensor tensor;
  const auto* shape = common::memberOf(reply, "source_shape");
  if (shape == nullptr || !shape->is_array() || shape->size() != 3)
    fail(QStringLiteral("compact response source_shape is invalid."));
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dimension = integralNumber(&(*shape)[i]);
    if (!dimension) fail(QStringLiteral("compact response source_shape is invalid."));
    tensor.sourceShape[i] = *dimension;
  }
  for (const qint64 dimension : tensor.sourceShape)
    if (dimension < 1) fail(QStringLiteral("compact response source_shape must be positive."));

  tensor.batch = nonNegative(common::fieldOf(reply, "batch"));
  tensor.steps = nonNegative(common::fieldOf(reply, "steps"));
  tensor.classes = nonNegative(common::fieldOf(reply, "classes"));
  if (tensor.batch != tensor.sourceShape[0] || tensor.steps != tensor.sourceShape[1] ||
      tensor.classes != tensor.sourceShape[2] || tensor.batch < 1 || tensor.steps < 1 || tensor.classes < 1)
    fail(QStringLiteral("compact response shape metadata is inconsistent."));

  const QByteArray indexBytes = decodeBase64(common::memberOf(reply, "indices_base64"), QStringLiteral("indices"));
  const QByteArray probabilityBytes =
      decodeBase64(common::memberOf(reply, "probabilities_base64"), QStringLiteral("probabilities"));
  // Both dimensions are positive; a product that overflows cannot match any byte count.
  qint64 count = 0;
  if (__builtin_mul_overflow(tensor.batch, tensor.steps, &count) || count > std::numeric_limits<qint64>::max() / 8)
    fail(QStringLiteral("compact indices byte length is invalid."));
  if (indexBytes.size() != count * 4) fail(QStringLiteral("compact indices byte length is invalid."));
  if (probabilityBytes.size() != count * 8) fail(QStringLiteral("compact probability byte length is invalid."));

  tensor.legacyEquivalentOutputBytes = nonNegative(common::fieldOf(reply, "legacy_equivalent_output_bytes"));
  tensor.compactOutputBytes = nonNegative(common::fieldOf(reply, "compact_output_bytes"));
  if (tensor.compactOutputBytes != indexBytes.size() + probabilityBytes.size())
    fail(QStringLiteral("compact output byte length is invalid."));
  if (tensor.legacyEquivalentOutputBytes < tensor.compactOutputBytes)
    fail(QStringLiteral("compact output cannot exceed the reported legacy size contract."));

  const auto* indexIn = reinterpret_cast<const uchar*>(indexBytes.constData());
  const auto* probabilityIn = reinterpret_cast<const uchar*>(probabilityBytes.constData());
  tensor.indices.resize(static_cast<std::size_t>(count));
  tensor.probabilities.resize(static_cast<std::size_t>(count));
  for (qint64 i = 0; i < count; ++i) {
    const quint32 index = qFromLittleEndian<quint32>(indexIn + i * 4);
    if (index >= static_cast<quint64>(tensor.classes)) fail(QStringLiteral("compact argmax index is out of range."));
    const double probability = qFromLittleEndian<double>(probabilityIn + i * 8);
    if (!std::isfinite(probability) || probability < 0.0 || probability > 1.0)
      fail(QStringLiteral("compact probability is not finite or is out of range."));
    tensor.indices[static_cast<std::size_t>(i)] = index;
    tensor.probabilities[static_cast<std::size_t>(i)] = probability;
  }
  return tensor;
}

}  // namespace app
