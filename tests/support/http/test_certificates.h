#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

namespace tolvane::test {

// A certificate authority made at test time with OpenSSL, and a server certificate for
// 127.0.0.1 and localhost that it signs.
struct TestCertificates {
  QSslCertificate authority;
  QSslCertificate server;
  QSslKey serverKey;

  static TestCertificates create(const QByteArray& authorityName);
};

// Makes `authority` trusted by every TLS connection the process opens from now on.
void trustTestAuthority(const QSslCertificate& authority);

}  // namespace tolvane::test
