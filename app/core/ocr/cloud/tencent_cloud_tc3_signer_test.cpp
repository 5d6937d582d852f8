#include "app/core/ocr/cloud/tencent_cloud_tc3_signer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <stdexcept>

#include "app/core/ocr/cloud/tencent_cloud_api_client.h"
#include "common/json.h"

namespace app {
namespace {

// The worked example of the vendor's "Signature v3" API documentation (CVM DescribeInstances,
// two signed headers): the documented intermediate hash and signature.
TEST(TencentCloudTc3SignerTest, ReproducesTheVendorsPublishedExample) {
  const QString payload = QStringLiteral(R"({"Limit": 1, "Filters": [{"Values": ["\u672a\u547d\u540d"], "Name": "instance-name"}]})");
  const QString canonical = TencentCloudTc3Signer::canonicalRequest(
      {{"content-type", "application/json; charset=utf-8"}, {"host", "cvm.tencentcloudapi.com"}}, payload);
  EXPECT_EQ(canonical,
            "POST\n/\n\ncontent-type:application/json; charset=utf-8\nhost:cvm.tencentcloudapi.com\n\ncontent-type;host\n"
            "35e9c5b0e3ae67532d3c9f17ead6c90222632e5b1ff7f6e89887f1398934f064");
  EXPECT_EQ(TencentCloudTc3Signer::sha256Hex(canonical), "5ffe6a04c0664d6b969fab9a13bdab201d63ee709638e2749d62a09ca18d7031");
  EXPECT_EQ(TencentCloudTc3Signer::utcDate(1551113065), "2019-02-25");
  const QString toSign = TencentCloudTc3Signer::stringToSign(1551113065, "2019-02-25/cvm/tc3_request", canonical);
  EXPECT_EQ(toSign, "TC3-HMAC-SHA256\n1551113065\n2019-02-25/cvm/tc3_request\n"
                    "5ffe6a04c0664d6b969fab9a13bdab201d63ee709638e2749d62a09ca18d7031");
  EXPECT_EQ(TencentCloudTc3Signer::signature("Gu5t9xGARNpq86cd98joQYCN3EXAMPLE", "2019-02-25", "cvm", toSign),
            "72e494ea809ad7a8c8f7a4507b9bddcbaa8e581f516e8da2f66e2c5a96525168");
}

// The three-header form this client signs, against Python's hashlib and hmac over the same steps.
QString pythonAuthorization(const common::Json& input) {
  static const char* script = R"PY(
import hashlib, hmac, json, sys, datetime
a = json.load(sys.stdin)
h = lambda s: hashlib.sha256(s.encode("utf-8")).hexdigest()
mac = lambda k, m: hmac.new(k, m.encode("utf-8"), hashlib.sha256).digest()
date = datetime.datetime.fromtimestamp(a["ts"], datetime.timezone.utc).strftime("%Y-%m-%d")
canonical = "POST\n/\n\ncontent-type:application/json; charset=utf-8\nhost:%s\nx-tc-action:%s\n\ncontent-type;host;x-tc-action\n%s" % (
    a["host"], a["action"].lower(), h(a["payload"]))
scope = "%s/%s/tc3_request" % (date, a["service"])
to_sign = "TC3-HMAC-SHA256\n%d\n%s\n%s" % (a["ts"], scope, h(canonical))
key = mac(mac(mac(("TC3" + a["key"]).encode("utf-8"), date), a["service"]), "tc3_request")
sig = hmac.new(key, to_sign.encode("utf-8"), hashlib.sha256).hexdigest()
sys.stdout.write("TC3-HMAC-SHA256 Credential=%s/%s, SignedHeaders=content-type;host;x-tc-action, Signature=%s" % (a["id"], scope, sig))
)PY";
  QProcess python;
  python.start("python3", {"-c", script});
  python.write(QByteArray::fromStdString(input.dump()));
  python.closeWriteChannel();
  if (!python.waitForFinished(30000) || python.exitCode() != 0) return "python failed: " + python.readAllStandardError();
  return QString::fromUtf8(python.readAllStandardOutput());
}

TEST(TencentCloudTc3SignerTest, MatchesAPythonHmacReference) {
  struct Case {
    const char* action;
    const char* host;
    const char* payload;
    const char* id;
    const char* key;
    qint64 ts;
  };
  const Case cases[] = {
      {"GeneralAccurateOCR", "ocr.tencentcloudapi.com", R"({"ImageBase64":"aGVsbG8="})", "AKIDexample", "secret-key", 1765843200},
      {"GeneralBasicOCR", "127.0.0.1:8443", "{\"t\":\"中文\"}", "id-2", "键 with blanks", 1609459199},  // a UTC day's last second
  };
  const TencentCloudTc3Signer signer;
  for (const Case& c : cases) {
    const TencentCloudSignedRequest signed_ = signer.sign(c.action, c.host, QString::fromUtf8(c.payload), c.id,
                                                          QString::fromUtf8(c.key), "ocr", c.ts);
    common::Json input{{"action", c.action}, {"host", c.host}, {"payload", c.payload}, {"id", c.id},
                       {"key", c.key},       {"service", "ocr"}, {"ts", c.ts}};
    EXPECT_EQ(signed_.header("Authorization"), pythonAuthorization(input)) << c.action;
    EXPECT_EQ(signed_.header("X-TC-Action"), c.action);
    EXPECT_EQ(signed_.header("X-TC-Timestamp"), QString::number(c.ts));
    EXPECT_EQ(signed_.header("X-TC-Region"), "ap-guangzhou");
    EXPECT_EQ(signed_.header("X-TC-Version"), "2018-11-19");
    EXPECT_EQ(signed_.header("Host"), c.host);
    EXPECT_EQ(signed_.header("Content-Type"), "application/json; charset=utf-8");
    // Deterministic for the same inputs.
    EXPECT_EQ(signer.sign(c.action, c.host, QString::fromUtf8(c.payload), c.id, QString::fromUtf8(c.key), "ocr", c.ts)
                  .header("Authorization"),
              signed_.header("Authorization"));
  }
}

TEST(TencentCloudTc3SignerTest, RefusesEmptyInput) {
  const TencentCloudTc3Signer s;
  EXPECT_THROW(s.sign("A", "h", "{}", "", "k", "ocr", 1), std::invalid_argument);
  EXPECT_THROW(s.sign("A", "h", "{}", "i", "", "ocr", 1), std::invalid_argument);
  EXPECT_THROW(s.sign("A", "", "{}", "i", "k", "ocr", 1), std::invalid_argument);
  EXPECT_THROW(s.sign("", "h", "{}", "i", "k", "ocr", 1), std::invalid_argument);
  EXPECT_THROW(s.sign("A", "h", "{}", "i", "k", "", 1), std::invalid_argument);
  EXPECT_THROW(s.sign("A", "h", "{}", "i", "k", "ocr", 0), std::invalid_argument);
}

TEST(TencentCloudFailureTest, ClassificationTable) {
  using C = TencentCloudFailureCode;
  using K = ai::AiHttpError::Kind;
  struct Row {
    std::optional<QString> code;
    std::optional<int> status;
    std::optional<K> kind;
    C expected;
  };
  const Row rows[] = {
      {"AuthFailure.SignatureExpire", 200, {}, C::systemTimeSkew},
      {"AuthFailure.SecretIdNotFound", {}, {}, C::authenticationFailed},
      {"AuthFailure", {}, {}, C::authenticationFailed},
      {"AuthFailure.UnauthorizedOperation", {}, {}, C::permissionDenied},
      {"RequestLimitExceeded", {}, {}, C::rateLimited},
      {"InternalError.BackendTimeout", {}, {}, C::timedOut},
      {"ResourceUnavailable.InArrears", {}, {}, C::serverFailure},
      {"FailedOperation.UserNotRegistered", {}, {}, C::serviceNotEnabled},
      {"ResourceUnavailable.ServiceIsolate", {}, {}, C::insufficientBalance},
      {"InvalidParameterValue", {}, {}, C::invalidRegionOrParameter},
      {{}, 401, {}, C::authenticationFailed},
      {{}, 403, {}, C::permissionDenied},
      {{}, 429, {}, C::rateLimited},
      {{}, 400, {}, C::invalidRegionOrParameter},
      {{}, 503, {}, C::serverFailure},
      {"AuthFailure", 200, K::cancelled, C::cancelled},
      {{}, {}, K::receiveTimeout, C::timedOut},
      {{}, {}, K::connection, C::serverFailure},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TencentCloudApiClient::classifyTencentCloudFailure(r.code, r.status, r.kind), r.expected)
        << r.code.value_or("-").toStdString() << " " << r.status.value_or(0);
  EXPECT_EQ(TencentCloudFailure(C::rateLimited, QStringLiteral("RequestLimitExceeded")).toString(),
            "TencentCloudFailure(code: rateLimited, providerCode: RequestLimitExceeded)");
  EXPECT_EQ(TencentCloudFailure(C::cancelled).toString(), "TencentCloudFailure(code: cancelled, providerCode: null)");
  EXPECT_EQ(TencentCloudFailure(C::systemTimeSkew).userMessage(), "系统时间与标准时间偏差过大，请同步系统时间后重试");
}

}  // namespace
}  // namespace app
