// The signed client and the professional OCR gateway against a loopback server whose handler
// checks every request's TC3 signature on its own (Qt's hash and HMAC, not the client's code).
#include "app/core/ocr/cloud/tencent_cloud_ocr_gateway.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QMessageAuthenticationCode>
#include <QTimer>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/wait_for_task.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using common::waitForTask;
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
using Code = TencentCloudFailureCode;

const QString kProvider = QStringLiteral("tencent-cloud-professional-cn");

QByteArray hmac(const QByteArray& key, const QByteArray& message) {
  return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}
QByteArray hex256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }

// True when the request carries the signature the secret key gives it.
bool signatureValid(const HttpRequest& r, const QByteArray& secretId, const QByteArray& secretKey) {
  const auto header = [&](const char* name) { return r.headers.value(name); };
  const qint64 ts = header("x-tc-timestamp").toLongLong();
  const QByteArray date = QDateTime::fromSecsSinceEpoch(ts, QTimeZone::utc()).date().toString(Qt::ISODate).toUtf8();
  const QByteArray canonical = "POST\n/\n\ncontent-type:" + header("content-type") + "\nhost:" + header("host") +
                               "\nx-tc-action:" + header("x-tc-action").toLower() + "\n\ncontent-type;host;x-tc-action\n" +
                               hex256(r.body);
  const QByteArray scope = date + "/ocr/tc3_request";
  const QByteArray toSign = "TC3-HMAC-SHA256\n" + QByteArray::number(ts) + "\n" + scope + "\n" + hex256(canonical);
  const QByteArray key = hmac(hmac(hmac("TC3" + secretKey, date), "ocr"), "tc3_request");
  const QByteArray expected = "TC3-HMAC-SHA256 Credential=" + secretId + "/" + scope +
                              ", SignedHeaders=content-type;host;x-tc-action, Signature=" + hmac(key, toSign).toHex();
  return header("authorization") == expected && header("x-tc-region") == "ap-guangzhou" &&
         header("x-tc-version") == "2018-11-19";
}

class TencentCloudOcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    waitForTask(credentials.write(kProvider, "secretId", " AKIDtest "));
    waitForTask(credentials.write(kProvider, "secretKey", "key-test"));
  }
  void TearDown() override {
    waitForTask(credentials.remove(kProvider, "secretId"));
    waitForTask(credentials.remove(kProvider, "secretKey"));
  }
  TencentOcrResult recognize(QByteArray image) { return waitForTask(gateway.recognize(token, std::move(image))); }
  TencentCloudFailure failure(QByteArray image = "png-bytes") {
    try {
      recognize(std::move(image));
    } catch (const TencentCloudFailure& f) {
      return f;
    }
    ADD_FAILURE() << "no failure";
    return TencentCloudFailure(Code::badResponse);
  }

  HttpReply answer = HttpReply::json(200, R"({"Response":{"TextDetections":[{"DetectedText":"a"},{"DetectedText":"b"},7,
      {"Confidence":9},{"DetectedText":"c"}],"Language":"zh","RequestId":"req-1"}})");
  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own, .handler = [this](const HttpRequest& r) {
    if (!signatureValid(r, "AKIDtest", "key-test"))
      return HttpReply::json(200, R"({"Response":{"Error":{"Code":"AuthFailure.SignatureFailure"},"RequestId":"bad"}})");
    return answer;
  }}};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
  common::ManualClock clock{1'765'843'200'000'000};
  TencentCloudApiClient client{secrets, clock, QUrl(server.url()), {std::chrono::seconds(2), std::chrono::seconds(2),
                                                                    std::chrono::seconds(1)}};
  TencentCloudOcrGateway gateway{client};
  common::CancelToken token;
};

TEST_F(TencentCloudOcrTest, SignedRequestGivesTheLinesJoined) {
  const TencentOcrResult result = recognize("png-bytes");
  EXPECT_EQ(result.text, "a\nb\n\nc");  // the detection without text keeps its empty line
  const std::vector<HttpRequest> sent = server.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(signatureValid(sent[0], "AKIDtest", "key-test"));
  EXPECT_EQ(sent[0].headers.value("x-tc-action"), "GeneralAccurateOCR");
  EXPECT_EQ(sent[0].headers.value("x-tc-timestamp"), "1765843200");
  EXPECT_EQ(sent[0].body, R"({"ImageBase64":"cG5nLWJ5dGVz"})");
}

TEST_F(TencentCloudOcrTest, ServiceErrorsAreClassified) {
  answer = HttpReply::json(200, R"({"Response":{"Error":{"Code":"AuthFailure.SignatureExpire","Message":"expired"},"RequestId":"r-9"}})");
  TencentCloudFailure f = failure();
  EXPECT_EQ(f.code(), Code::systemTimeSkew);
  EXPECT_EQ(f.providerCode(), "AuthFailure.SignatureExpire");
  EXPECT_EQ(f.requestId(), "r-9");

  answer = HttpReply::json(401, "not json");
  EXPECT_EQ(failure().code(), Code::authenticationFailed);
  answer = HttpReply::json(429, R"({"Response":{"RequestId":"r"}})");
  EXPECT_EQ(failure().code(), Code::rateLimited);
  answer = HttpReply::json(200, R"({"Result":{}})");
  EXPECT_EQ(failure().code(), Code::badResponse);
  answer = HttpReply::json(200, R"({"Response":{}})");
  EXPECT_EQ(failure().code(), Code::badResponse);
  answer = HttpReply::json(200, R"({"Response":{"TextDetections":[]}})");
  EXPECT_EQ(recognize("x").text, "");
  answer = HttpReply::json(200, R"({"Response":{"TextDetections":[{"DetectedText":5}]}})");
  EXPECT_THROW(recognize("x"), std::runtime_error);
  try {
    recognize("x");
  } catch (const TencentCloudFailure&) {
    ADD_FAILURE() << "a mistyped field is not a cloud failure";
  } catch (const std::runtime_error&) {
  }

  // A wrong key: the server's own check refuses it.
  waitForTask(credentials.write(kProvider, "secretKey", "other-key"));
  answer = HttpReply::json(200, R"({"Response":{"TextDetections":[]}})");
  EXPECT_EQ(failure().code(), Code::authenticationFailed);
}

TEST_F(TencentCloudOcrTest, RefusedBeforeSending) {
  EXPECT_EQ(failure(QByteArray()).providerCode(), "EmptyImage");
  EXPECT_EQ(failure(QByteArray(10485760 / 4 * 3 + 1, 'x')).providerCode(), "ImageTooLarge");
  clock.setWallMicros(1'560'000'000'000'000);  // 2019
  EXPECT_EQ(failure().code(), Code::systemTimeSkew);
  clock.setWallMicros(1'765'843'200'000'000);
  EXPECT_THROW(waitForTask(client.post("GeneralHandwritingOCR", token, QByteArray("{}"))), TencentCloudFailure);
  waitForTask(credentials.write(kProvider, "secretKey", "   "));
  EXPECT_EQ(failure().code(), Code::credentialsMissing);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TencentCloudOcrTest, TheLargestAcceptedImageIsSent) {
  answer = HttpReply::json(200, R"({"Response":{"TextDetections":[{"DetectedText":"big"}]}})");
  EXPECT_EQ(recognize(QByteArray(10485760 / 4 * 3, 'x')).text, "big");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body.size(), 10485760 + 18);  // {"ImageBase64":"…"}
}

TEST_F(TencentCloudOcrTest, CancelAndTimeOut) {
  answer.silent = true;
  QTimer::singleShot(100, [this] { token.cancel("stop"); });
  TencentCloudFailure cancelled = failure();
  EXPECT_EQ(cancelled.code(), Code::cancelled);
  EXPECT_TRUE(cancelled.cancelled());
  token = common::CancelToken();
  EXPECT_EQ(failure().code(), Code::timedOut);  // the 1 s receive limit
}

}  // namespace
}  // namespace app
