#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "common/expected.h"

namespace common {

// 32-byte digest.
QByteArray sha256(QByteArrayView data);
// Lower-case hex of the digest (64 characters).
QString sha256Hex(QByteArrayView data);
// 32-byte HMAC-SHA256 of data under key.
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// Incremental SHA-256 for data that arrives in pieces or lives in a file.
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void addData(QByteArrayView data);
  // Digest of everything added; the hasher then starts over.
  QByteArray result();

  // Digest of a whole file, read in chunks; an error (code "fileOpenFailed" or "fileReadFailed")
  // when it cannot be read.
  static Expected<QByteArray> hashFile(const QString& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace common
