#include "app/core/account/testing/https_test_server.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EC key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr newCertificate(EVP_PKEY* key, const QByteArray& commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                       bool authority) {
  CertPtr cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.constData()), -1,
                             -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
  return cert;
}

QByteArray pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray out(data, size);
  BIO_free(bio);
  return out;
}

QByteArray pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray out(data, size);
  BIO_free(bio);
  return out;
}

}  // namespace

TestCertificates TestCertificates::create(const QByteArray& authorityName) {
  const KeyPtr caKey = newKey();
  const CertPtr ca = newCertificate(caKey.get(), authorityName, nullptr, nullptr, 1, true);
  const KeyPtr serverKey = newKey();
  const CertPtr server = newCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, false);
  TestCertificates result;
  result.authority = QSslCertificate(pem(ca.get()));
  result.server = QSslCertificate(pem(server.get()));
  result.serverKey = QSslKey(pem(serverKey.get()), QSsl::Ec);
  check(!result.authority.isNull() && !result.server.isNull() && !result.serverKey.isNull(), "Qt import");
  return result;
}

void trustTestAuthority(const QSslCertificate& authority) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificate(authority);
  QSslConfiguration::setDefaultConfiguration(config);
}

class HttpsTestServer::Listener : public QTcpServer {
 public:
  explicit Listener(HttpsTestServer* owner) : QTcpServer(owner), owner_(owner) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(owner_);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    owner_->serve(socket);
  }

 private:
  HttpsTestServer* owner_;
};

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates)
    : certificates_(certificates), listener_(new Listener(this)) {
  listener_->listen(QHostAddress::LocalHost, 0);
  handler_ = [](const Request&) { return json(500, R"({"message":"no handler"})"); };
}

QString HttpsTestServer::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(listener_->serverPort()); }

HttpsTestServer::Reply HttpsTestServer::json(int status, const QByteArray& body) {
  Reply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body;
  return reply;
}

namespace {

// Writes a reply's body as the socket drains, so a generated body never sits in memory whole.
struct BodyWriter {
  QPointer<QSslSocket> socket;
  HttpsTestServer::Reply reply;
  std::int64_t written = 0;

  std::int64_t total() const { return reply.generatedSize >= 0 ? reply.generatedSize : reply.body.size(); }
  std::int64_t limit() const { return reply.cutAfter ? std::min(*reply.cutAfter, total()) : total(); }

  void pump() {
    constexpr std::int64_t kPiece = 256 << 10;
    while (socket && socket->encryptedBytesToWrite() + socket->bytesToWrite() < 2 * kPiece && written < limit()) {
      const std::int64_t length = std::min(kPiece, limit() - written);
      const QByteArray piece =
          reply.generatedSize >= 0 ? reply.generate(written, length) : reply.body.mid(written, length);
      socket->write(piece);
      written += length;
    }
    if (!socket || written < limit()) return;
    if (socket->bytesToWrite() + socket->encryptedBytesToWrite() > 0) return;
    if (reply.cutAfter && *reply.cutAfter < total())
      socket->abort();
    else
      socket->disconnectFromHost();
  }
};

}  // namespace

void HttpsTestServer::serve(QSslSocket* socket) {
  socket->setLocalCertificate(certificates_.server);
  socket->setPrivateKey(certificates_.serverKey);
  socket->setPeerVerifyMode(QSslSocket::VerifyNone);
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    Request request;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer->size() < end + 4 + length) return;
    request.body = buffer->mid(end + 4, length);
    buffer->clear();
    requests_.push_back(request);
    Reply reply = handler_(request);
    if (reply.silent) return;
    auto writer = std::make_shared<BodyWriter>(BodyWriter{socket, std::move(reply)});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(writer->reply.status) + " Status\r\nConnection: close\r\n";
    head += "Content-Length: " + QByteArray::number(writer->total()) + "\r\n";
    for (const auto& [name, value] : writer->reply.headers) head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n");
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, [writer] { writer->pump(); });
    writer->pump();
  });
  socket->startServerEncryption();
}
