#pragma once

#include <map>
#include <optional>

#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"

namespace app {

struct ModelFileDigest {
  qint64 size = 0;
  QString sha256;  // 64 lower-case hexadecimal digits
  bool operator==(const ModelFileDigest&) const = default;
};

// The one place that hashes model files: off the event loop, one file at a time in request order,
// identical pending requests shared, a file that changes while read rejected. One per engine: the
// engine's root creates it and hands it to the registries and the download manager.
class ModelFileVerifier {
 public:
  ModelFileVerifier();
  ~ModelFileVerifier();
  ModelFileVerifier(const ModelFileVerifier&) = delete;
  ModelFileVerifier& operator=(const ModelFileVerifier&) = delete;

  // True only for a regular file of the expected size (skipped when <= 0) and digest (either case)
  // that did not change while it was read. Never throws.
  QCoro::Task<bool> verifyModelFile(QString path, QString expectedSha256, qint64 expectedSize);
  // Size and digest of a regular file that did not change while it was read; none otherwise.
  QCoro::Task<std::optional<ModelFileDigest>> digestFile(QString path);

  // Number of hashes actually run; tests use it to see sharing.
  int hashesStarted() const { return hashesStarted_; }

 private:
  template <class T, class Work>
  Completion<T> enqueue(std::map<QString, Completion<T>>& table, const QString& key, Work work, T onError);

  QThreadPool pool_;
  std::map<QString, Completion<bool>> checks_;
  std::map<QString, Completion<std::optional<ModelFileDigest>>> digests_;
  int hashesStarted_ = 0;
};

// The key under which requests for one file are shared: absolute, "." and ".." resolved.
// Case-sensitive, as paths are on Linux.
QString modelPathKey(const QString& path);

}  // namespace app
