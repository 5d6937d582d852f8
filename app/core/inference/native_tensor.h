#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace app {

// A tensor as the native route returns it: shape and little-endian element bytes.
struct NativeTensor {
  std::vector<qint64> shape;
  QByteArray data;

  // Little-endian float32 elements; trailing bytes that do not fill a float are ignored.
  std::vector<float> asFloat32List() const;
};

// One named input of a multi-tensor run.
struct NativeTensorInput {
  QString name;
  std::vector<qint64> shape;
  QByteArray data;
  QString dtype;  // "float32", "int64" or "bool"

  static NativeTensorInput float32(QString name, std::vector<qint64> shape, const std::vector<float>& values);
  static NativeTensorInput int64(QString name, std::vector<qint64> shape, const std::vector<qint64>& values);
  // The decoder's cache switch: "use_cache_branch", shape [1].
  static NativeTensorInput boolean(bool value);
};

// The floats' little-endian bytes. Copied: the bytes travel through asynchronous calls that may
// outlive the caller's list.
QByteArray floatBytes(const std::vector<float>& values);

}  // namespace app
