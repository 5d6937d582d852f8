#include "app/core/inference/native_tensor.h"

#include <cstring>

#include <QtEndian>

namespace app {

namespace {

template <class T>
QByteArray littleEndianBytes(const std::vector<T>& values) {
  QByteArray bytes(static_cast<qsizetype>(values.size() * sizeof(T)), Qt::Uninitialized);
  auto* out = reinterpret_cast<uchar*>(bytes.data());
  for (std::size_t i = 0; i < values.size(); ++i) qToLittleEndian(values[i], out + i * sizeof(T));
  return bytes;
}

}  // namespace

std::vector<float> NativeTensor::asFloat32List() const {
  std::vector<float> values(static_cast<std::size_t>(data.size()) / sizeof(float));
  const auto* in = reinterpret_cast<const uchar*>(data.constData());
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = qFromLittleEndian<float>(in + i * sizeof(float));
  return values;
}

NativeTensorInput NativeTensorInput::float32(QString name, std::vector<qint64> shape,
                                             const std::vector<float>& values) {
  return {std::move(name), std::move(shape), floatBytes(values), QStringLiteral("float32")};
}

NativeTensorInput NativeTensorInput::int64(QString name, std::vector<qint64> shape,
                                           const std::vector<qint64>& values) {
  return {std::move(name), std::move(shape), littleEndianBytes(values), QStringLiteral("int64")};
}

NativeTensorInput NativeTensorInput::boolean(bool value) {
  return {QStringLiteral("use_cache_branch"), {1}, QByteArray(1, value ? '\1' : '\0'), QStringLiteral("bool")};
}

QByteArray floatBytes(const std::vector<float>& values) { return littleEndianBytes(values); }

}  // namespace app
