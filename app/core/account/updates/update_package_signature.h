#pragma once

#include <QByteArray>
#include <QString>

namespace app::updates {

// A release package carries a detached Ed25519 signature (64 bytes, raw or Base64 text, in
// "<package URL>.sig") over the SHA-256 digest of the package's bytes, made with the maker's
// release key; the program holds the public half. Checked with OpenSSL.
class UpdatePackageSignature {
 public:
  // The release key built into the program: 32 raw bytes.
  static QByteArray builtInPublicKey();
  // Lower-case hex SHA-256 of the raw public key: what a release answer names in
  // "signatureThumbprint".
  static QString fingerprint(const QByteArray& publicKey);
  // The signature text as stored: 64 raw bytes, or their Base64 text; empty when it is neither.
  static QByteArray decode(const QByteArray& stored);
  // True only when `signature` (64 bytes) is valid for `digest` under `publicKey` (32 bytes).
  static bool verify(const QByteArray& publicKey, const QByteArray& digest, const QByteArray& signature);
};

}  // namespace app::updates
