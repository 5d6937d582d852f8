#include "app/core/account/updates/update_package_signature.h"

#include <memory>

#include <openssl/evp.h>

#include "common/crypto.h"

namespace app::updates {

QByteArray UpdatePackageSignature::builtInPublicKey() {
  return QByteArray::fromHex("ddad8ac11f9d8e43436de220beea45a447b22dad120f2b70a5196cec0f95357d");
}

QString UpdatePackageSignature::fingerprint(const QByteArray& publicKey) { return common::sha256Hex(publicKey); }

QByteArray UpdatePackageSignature::decode(const QByteArray& stored) {
  if (stored.size() == 64) return stored;
  const auto decoded = QByteArray::fromBase64Encoding(stored.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded && decoded.decoded.size() == 64 ? decoded.decoded : QByteArray();
}

bool UpdatePackageSignature::verify(const QByteArray& publicKey, const QByteArray& digest, const QByteArray& signature) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                  static_cast<size_t>(publicKey.size())),
      EVP_PKEY_free);
  if (!key) return false;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(digest.constData()),
                          static_cast<size_t>(digest.size())) == 1;
}

}  // namespace app::updates
