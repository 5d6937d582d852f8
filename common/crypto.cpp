#include "common/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <QFile>

#include <stdexcept>

namespace common {

namespace {

// Failures here mean a broken OpenSSL install, not bad input.
[[noreturn]] void cryptoFailure(const char* what) {
  throw std::runtime_error(std::string("OpenSSL failure in ") + what);
}

}  // namespace

struct Sha256Hasher::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
  void reset() {
    if (EVP_DigestInit_ex2(context, EVP_sha256(), nullptr) != 1) cryptoFailure("EVP_DigestInit_ex2");
  }
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (!state_->context) cryptoFailure("EVP_MD_CTX_new");
  state_->reset();
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::addData(QByteArrayView data) {
  if (data.isEmpty()) return;
  if (EVP_DigestUpdate(state_->context, data.data(), static_cast<size_t>(data.size())) != 1) {
    cryptoFailure("EVP_DigestUpdate");
  }
}

QByteArray Sha256Hasher::result() {
  QByteArray digest(32, Qt::Uninitialized);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
    cryptoFailure("EVP_DigestFinal_ex");
  }
  state_->reset();
  return digest;
}

Expected<QByteArray> Sha256Hasher::hashFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return Error{QStringLiteral("fileOpenFailed"), QStringLiteral("cannot open %1: %2").arg(path, file.errorString()),
                 nullptr};
  }
  Sha256Hasher hasher;
  QByteArray chunk(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(chunk.data(), chunk.size());
    if (n < 0) {
      return Error{QStringLiteral("fileReadFailed"), QStringLiteral("cannot read %1: %2").arg(path, file.errorString()),
                   nullptr};
    }
    if (n == 0) break;
    hasher.addData(QByteArrayView(chunk.constData(), n));
  }
  return hasher.result();
}

QByteArray sha256(QByteArrayView data) {
  Sha256Hasher hasher;
  hasher.addData(data);
  return hasher.result();
}

QString sha256Hex(QByteArrayView data) { return QString::fromLatin1(sha256(data).toHex()); }

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (!mac) cryptoFailure("EVP_MAC_fetch");
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
  EVP_MAC_free(mac);
  if (!context) cryptoFailure("EVP_MAC_CTX_new");
  char digestName[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                               OSSL_PARAM_construct_end()};
  // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
  static const unsigned char kEmpty = 0;
  const auto* keyBytes = key.isEmpty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
  QByteArray out(32, Qt::Uninitialized);
  size_t length = 0;
  const bool ok = EVP_MAC_init(context, keyBytes, static_cast<size_t>(key.size()), params) == 1 &&
                  EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<size_t>(data.size())) == 1 &&
                  EVP_MAC_final(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                                static_cast<size_t>(out.size())) == 1;
  EVP_MAC_CTX_free(context);
  if (!ok || length != 32) cryptoFailure("HMAC-SHA256");
  return out;
}

}  // namespace common
