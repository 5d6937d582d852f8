#include "app/core/chat/reply/public_web_address.h"

#include <QAbstractSocket>
#include <QHostInfo>


#include "common/async_event.h"

namespace app {

namespace {

bool inAnySubnet(const QHostAddress& address, std::initializer_list<const char*> subnets) {
  for (const char* subnet : subnets)
    if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet)))) return true;
  return false;
}

QHostAddress unmapped(const QHostAddress& address) {
  bool mapped = false;
  const quint32 ipv4 = address.toIPv4Address(&mapped);
  return mapped && address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(ipv4) : address;
}

QCoro::Task<QHostInfo> lookUp(QString host) {
  common::AsyncEvent done;
  auto result = std::make_shared<QHostInfo>();
  QHostInfo::lookupHost(host, [done, result](const QHostInfo& info) {
    *result = info;
    done.set();
  });
  co_await done.wait();
  co_return *result;
}

}  // namespace

bool isLoopbackAddress(const QHostAddress& address) { return unmapped(address).isLoopback(); }

bool isNonPublicAddress(const QHostAddress& given) {
  const QHostAddress address = unmapped(given);
  if (address.isNull() || address.isLoopback() || address.isMulticast() || address.isBroadcast() || address.isLinkLocal() ||
      address.isSiteLocal() || address.isUniqueLocalUnicast())
    return true;
  if (address.protocol() == QAbstractSocket::IPv4Protocol)
    return inAnySubnet(address, {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
                                 "172.16.0.0/12", "192.0.0.0/24", "192.168.0.0/16", "198.18.0.0/15", "240.0.0.0/4"});
  return inAnySubnet(address, {"::/128", "::1/128", "64:ff9b:1::/48", "fc00::/7", "fe80::/10"});
}

QCoro::Task<QString> refusalOfWebAddress(QUrl url, WebAddressRules rules) {
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
    co_return QStringLiteral("图片地址不是 http 或 https 网址，已拒绝下载");
  const QString host = url.host();
  if (host.isEmpty()) co_return QStringLiteral("图片地址缺少主机名，已拒绝下载");
  QList<QHostAddress> addresses;
  if (QHostAddress literal; literal.setAddress(host)) {
    addresses.append(literal);
  } else {
    const QHostInfo info = co_await lookUp(host);
    if (info.error() != QHostInfo::NoError) co_return QStringLiteral("图片地址的主机无法解析：") + host;
    addresses = info.addresses();
  }
  if (addresses.isEmpty()) co_return QStringLiteral("图片地址的主机无法解析：") + host;
  for (const QHostAddress& address : addresses) {
    if (rules.allowLoopback && isLoopbackAddress(address)) continue;
    if (isNonPublicAddress(address)) co_return QStringLiteral("图片地址指向本机或内网，已拒绝下载");
  }
  co_return QString();
}

}  // namespace app
