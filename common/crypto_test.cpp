#include "common/crypto.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(sha256Hex(""), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Sha256, StreamingMatchesOneShotAndFiles) {
  const QByteArray data = QByteArray("0123456789").repeated(20000);  // crosses the file chunk size
  Sha256Hasher hasher;
  hasher.addData(QByteArrayView(data).first(7));
  hasher.addData(QByteArrayView(data).sliced(7));
  EXPECT_EQ(hasher.result(), sha256(data));
  hasher.addData("abc");
  EXPECT_EQ(hasher.result(), sha256("abc"));  // result() starts over

  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write(data);
  file.flush();
  const auto hashed = Sha256Hasher::hashFile(file.fileName());
  ASSERT_TRUE(hashed);
  EXPECT_EQ(*hashed, sha256(data));
  const auto missing = Sha256Hasher::hashFile(file.fileName() + QStringLiteral(".missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, QStringLiteral("fileOpenFailed"));
  EXPECT_TRUE(missing.error().message.contains(QStringLiteral(".missing")));
}

TEST(HmacSha256, Rfc4231Vectors) {
  struct Case {
    QByteArray key;
    QByteArray data;
    const char* mac;
  };
  const Case cases[] = {
      {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) EXPECT_EQ(hmacSha256(c.key, c.data).toHex(), QByteArray(c.mac)) << c.data.constData();
  EXPECT_EQ(hmacSha256("", "").toHex(), QByteArray("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));
}

}  // namespace
}  // namespace common
