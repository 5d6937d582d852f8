#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace app {

// Whether an address is reachable only inside this machine or a private network (loopback,
// RFC 1918, carrier-grade NAT, link-local, unique-local, multicast, unspecified and reserved).
bool isLoopbackAddress(const QHostAddress& address);
bool isNonPublicAddress(const QHostAddress& address);

struct WebAddressRules {
  // Only for tests against a server on this machine; private networks stay refused.
  bool allowLoopback = false;
};

// Resolves the URL's host without blocking and gives an empty text when every address is public,
// else the reason it is refused (Chinese, for the user). Only http and https are accepted.
QCoro::Task<QString> refusalOfWebAddress(QUrl url, WebAddressRules rules);

}  // namespace app
