#include "app/core/account/updates/client_update_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/safe_file_name.h"
#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/downloads/streamed_http_response.h"
#include "app/core/account/updates/update_install_failure.h"
#include "app/core/account/updates/update_package_signature.h"
#include "common/crypto.h"
#include "common/json.h"
#include "common/private_temp.h"

namespace app::updates {

struct ClientUpdateInstaller::Paths {
  QString part, package, state, stateTemp, signature;
  common::Json expected;
};

namespace {

using common::Json;

constexpr qsizetype kMaxSignatureBytes = 4096;

UpdateInstallFailure failure(const char* code, const QString& message) {
  return UpdateInstallFailure(QString::fromLatin1(code), message);
}

QString lowerSha(const UpdateAvailable& update) { return update.sha256.value_or(QString()).toLower(); }

void checkDirectDownload(const UpdateAvailable& update) {
  static const QRegularExpression sha(QStringLiteral("^[0-9a-f]{64}$"));
  if (update.deliveryMode != UpgradeDeliveryMode::directDownload)
    throw failure("wrongDeliveryMode", QStringLiteral("该更新不是直传下载，不能进入 App 内校验流程"));
  if (!sha.match(lowerSha(update)).hasMatch()) throw failure("missingHash", QStringLiteral("更新缺少有效 SHA-256"));
  if (update.packageUrl.scheme() != QLatin1String("https")) throw failure("unsafeUrl", QStringLiteral("更新链接必须使用 HTTPS"));
  if (!update.packageUrl.path().toLower().endsWith(ClientReleaseClient::packageSuffix()))
    throw failure("unsupportedPackage", QStringLiteral("App 内更新只接受 .deb 安装包"));
  if (!update.packageBytes || *update.packageBytes < 1) throw failure("missingSize", QStringLiteral("更新缺少有效包大小"));
  if (!update.signatureThumbprint || update.signatureThumbprint->trimmed().isEmpty())
    throw failure("missingSignature", QStringLiteral("更新缺少签名指纹"));
}

void removeIfPresent(const QString& path) {
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
    if (!QFile::remove(path)) throw std::runtime_error(("cannot remove " + path).toStdString());
  }
}

bool matchesPendingState(const QString& statePath, const QString& partPath, const Json& expected) {
  QFile file(statePath);
  if (!QFileInfo::exists(partPath) || !file.open(QIODevice::ReadOnly)) return false;
  const auto state = common::parseJson(file.readAll().toStdString());
  if (!state || !state->is_object()) return false;
  for (const auto& [key, value] : expected.items()) {
    const auto it = state->find(key);
    if (it == state->end()) return false;
    const bool same = value.is_number() ? it->is_number() && it->get<double>() == value.get<double>() : *it == value;
    if (!same) return false;
  }
  return true;
}

// Only when the part file exists: the expected state and its length, written under a temporary
// name and moved into place.
void persistPendingState(const QString& statePath, const QString& tempPath, const QString& partPath, Json expected) {
  const QFileInfo part(partPath);
  if (!part.exists()) return;
  expected["receivedBytes"] = static_cast<std::int64_t>(part.size());
  QFile temp(tempPath);
  if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  temp.write(QByteArray::fromStdString(common::writeJson(expected)));
  temp.flush();
  ::fsync(temp.handle());
  temp.close();
  QFile::remove(statePath);
  QFile::rename(tempPath, statePath);
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

struct DescriptorCheck {
  enum class Outcome { verified, unreadable, hashMismatch, badSignature } outcome = Outcome::unreadable;
  QString reason;
  FileIdentity identity;
};

// Hashes the file through one descriptor, checks the digest and the signature, and makes the file
// read-only through the same descriptor. Off the GUI thread.
DescriptorCheck checkThroughDescriptor(const QString& path, const QString& expectedSha, const QByteArray& signature,
                                       const QByteArray& publicKey) {
  DescriptorCheck check;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    check.reason = QString::fromLocal8Bit(strerror(errno));
    return check;
  }
  struct stat info {};
  common::Sha256Hasher hasher;
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  bool readOk = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (readOk) {
    const ssize_t n = ::read(fd, buffer.data(), static_cast<size_t>(buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readOk = n == 0;
      break;
    }
    hasher.addData(QByteArrayView(buffer.constData(), n));
  }
  if (!readOk) {
    check.reason = QStringLiteral("cannot read the package");
  } else {
    const QByteArray digest = hasher.result();
    if (QString::fromLatin1(digest.toHex()) != expectedSha) {
      check.outcome = DescriptorCheck::Outcome::hashMismatch;
    } else if (!UpdatePackageSignature::verify(publicKey, digest, signature)) {
      check.outcome = DescriptorCheck::Outcome::badSignature;
    } else if (::fchmod(fd, 0400) != 0) {
      check.reason = QString::fromLocal8Bit(strerror(errno));
    } else {
      check.outcome = DescriptorCheck::Outcome::verified;
      check.identity = {info.st_dev, info.st_ino};
    }
  }
  ::close(fd);
  return check;
}

// Hex SHA-256 of a file read through one descriptor; empty when it cannot be read.
QString hashFile(const QString& path) {
  const auto digest = common::Sha256Hasher::hashFile(path);
  return digest ? QString::fromLatin1(digest->toHex()) : QString();
}

StreamedHttpResponse::Headers requestHeaders(std::int64_t offset) {
  StreamedHttpResponse::Headers headers{{"User-Agent", "Tolvane/1.0.1"}};
  if (offset >= 1) headers.emplace_back("Range", "bytes=" + QByteArray::number(static_cast<qlonglong>(offset)) + "-");
  return headers;
}

}  // namespace

ClientUpdateInstaller::ClientUpdateInstaller(Options options) : options_(std::move(options)), folder_(options_.folder) {
  if (options_.publicKey.isEmpty()) options_.publicKey = UpdatePackageSignature::builtInPublicKey();
  if (!options_.launchInstaller) options_.launchInstaller = defaultLaunchInstaller;
  if (!options_.launchExternalUrl) options_.launchExternalUrl = defaultLaunchUrl;
}

QString ClientUpdateInstaller::baseName(const UpdateAvailable& update) {
  return QStringLiteral("Tolvane-") + safeFileNamePart(update.version) + "-" + safeFileNamePart(update.buildNumber);
}

void ClientUpdateInstaller::defaultLaunchInstaller(const QString& packagePath) {
  // The system's package installer, with the administrator's consent asked by polkit.
  if (!QProcess::startDetached(QStringLiteral("pkexec"),
                               {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("--yes"),
                                packagePath}))
    throw std::runtime_error("pkexec could not be started");
}

void ClientUpdateInstaller::defaultLaunchUrl(const QUrl& url) {
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
    throw std::runtime_error("xdg-open could not be started");
}

void ClientUpdateInstaller::openFallbackUrl(const UpdateAvailable& update) { options_.launchExternalUrl(update.packageUrl); }

void ClientUpdateInstaller::discard(const DownloadedInstaller& installer) {
  for (const QString& path : {installer.path, installer.signaturePath}) {
    if (path.isEmpty()) continue;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(path);
  }
}

QCoro::Task<DownloadedInstaller> ClientUpdateInstaller::download(UpdateAvailable update, common::CancelToken cancel,
                                                                 Progress progress) {
  checkDirectDownload(update);
  if (folder_.isEmpty()) {
    const auto temp = common::privateTempDirChecked();
    if (!temp) throw std::runtime_error(temp.error().message.toStdString());
    folder_ = *temp + QStringLiteral("/tolvane-update");
  }
  const auto folder = common::ensurePrivateDir(folder_);
  if (!folder) throw std::runtime_error(folder.error().message.toStdString());

  Paths paths;
  const QString base = folder_ + "/" + baseName(update);
  paths.package = base + ClientReleaseClient::packageSuffix();
  paths.part = paths.package + QStringLiteral(".part");
  paths.signature = paths.package + QStringLiteral(".sig");
  paths.state = base + QStringLiteral(".json");
  paths.stateTemp = paths.state + QStringLiteral(".tmp");
  paths.expected = Json::object();
  paths.expected["version"] = update.version.toStdString();
  paths.expected["buildNumber"] = update.buildNumber.toStdString();
  paths.expected["packageUrl"] = update.packageUrl.toString().toStdString();
  paths.expected["sha256"] = lowerSha(update).toStdString();
  paths.expected["packageBytes"] = *update.packageBytes;

  const bool resume = matchesPendingState(paths.state, paths.part, paths.expected);
  if (!resume) {
    removeIfPresent(paths.part);
    removeIfPresent(paths.state);
  }
  removeIfPresent(paths.package);
  removeIfPresent(paths.signature);
  persistPendingState(paths.state, paths.stateTemp, paths.part, paths.expected);

  // No co_await inside the try and nothing but plain steps in its handlers (GCC 12).
  std::optional<UpdateInstallFailure> failed;
  try {
    co_await transfer(update, paths, resume, cancel, progress);
  } catch (const UpdateInstallFailure& caught) {
    failed = caught;
  } catch (const ModelDownloadCancelled&) {
    failed = failure("cancelled", QStringLiteral("更新下载已取消"));
  } catch (const std::exception& caught) {
    failed = failure("downloadFailed", QStringLiteral("更新下载失败：") + QString::fromUtf8(caught.what()));
  }
  if (failed) {
    if (failed->code() == QLatin1String("hashMismatch")) {
      QFile::remove(paths.part);
      QFile::remove(paths.state);
      QFile::remove(paths.stateTemp);
    } else {
      persistPendingState(paths.state, paths.stateTemp, paths.part, paths.expected);
    }
    throw *failed;
  }
  co_return DownloadedInstaller{paths.package, paths.signature};
}

QCoro::Task<void> ClientUpdateInstaller::transfer(const UpdateAvailable& update, const Paths& paths, bool resume,
                                                  common::CancelToken cancel, Progress progress) {
  const std::int64_t offset = resume ? QFileInfo(paths.part).size() : 0;
  const int status = co_await downloadPart(cancel, offset, progress, paths.part, update);
  if (offset > 0 && status != 206) {
    // The server ignored the range: start over from the first byte.
    QFile::remove(paths.part);
    persistPendingState(paths.state, paths.stateTemp, paths.part, paths.expected);
    co_await downloadPart(cancel, 0, progress, paths.part, update);
  }
  if (QFileInfo(paths.part).size() != *update.packageBytes)
    throw failure("sizeMismatch", QStringLiteral("更新包字节数校验失败"));
  const QString partPath = paths.part;
  QFuture<QString> hashing = QtConcurrent::run([partPath] { return hashFile(partPath); });
  const QString digest = co_await hashing;
  if (digest != lowerSha(update)) throw failure("hashMismatch", QStringLiteral("更新包 SHA-256 校验失败，文件已删除"));

  QUrl signatureUrl = update.packageUrl;
  signatureUrl.setPath(update.packageUrl.path() + QStringLiteral(".sig"));
  const QByteArray signature = co_await fetchSignature(signatureUrl, cancel);
  QFile signatureFile(paths.signature);
  if (!signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || signatureFile.write(signature) != signature.size())
    throw std::runtime_error(("cannot write " + paths.signature).toStdString());
  signatureFile.close();

  removeIfPresent(paths.package);
  if (!QFile::rename(paths.part, paths.package)) throw std::runtime_error(("cannot move " + paths.part).toStdString());
  QFile::remove(paths.state);
  QFile::remove(paths.stateTemp);
}

QCoro::Task<int> ClientUpdateInstaller::downloadPart(common::CancelToken cancel, std::int64_t offset,
                                                     const Progress& progress, const QString& partPath,
                                                     const UpdateAvailable& update) {
  const StreamedHttpResponse::Timeouts timeouts{options_.connectTimeout, options_.idleTimeout};
  StreamedHttpResponse response(network_, update.packageUrl.toString(QUrl::FullyEncoded), requestHeaders(offset), timeouts,
                                cancel);
  co_await response.waitForHeaders();
  const int status = response.status();
  if (status != 200 && status != 206)
    throw failure("downloadFailed", QStringLiteral("更新下载失败：HTTP %1").arg(status));
  if (offset > 0 && status != 206) {
    response.abort();
    co_return status;
  }
  const std::int64_t start = status == 206 ? offset : 0;
  QFile part(partPath);
  if (!part.open(start > 0 ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(("cannot open " + partPath).toStdString());
  const std::int64_t announced = response.header("Content-Length").value_or(QByteArray()).toLongLong();
  const std::int64_t total = announced >= 1 ? announced + start : *update.packageBytes;
  std::int64_t received = 0;
  while (true) {
    const QByteArray chunk = co_await response.nextChunk();
    if (chunk.isEmpty()) break;
    // More than announced would only fill the disk: the size check fails it anyway.
    if (start + received + chunk.size() > *update.packageBytes) {
      part.close();
      throw failure("sizeMismatch", QStringLiteral("更新包字节数校验失败"));
    }
    if (part.write(chunk) != chunk.size()) throw std::runtime_error(("cannot write " + partPath).toStdString());
    received += chunk.size();
    if (progress) progress(start + received, total);
  }
  part.close();
  co_return status;
}

QCoro::Task<QByteArray> ClientUpdateInstaller::fetchSignature(const QUrl& url, common::CancelToken cancel) {
  const StreamedHttpResponse::Timeouts timeouts{options_.connectTimeout, options_.idleTimeout};
  StreamedHttpResponse response(network_, url.toString(QUrl::FullyEncoded), requestHeaders(0), timeouts, cancel);
  co_await response.waitForHeaders();
  if (response.status() != 200)
    throw failure("downloadFailed", QStringLiteral("更新下载失败：签名文件 HTTP %1").arg(response.status()));
  QByteArray body;
  while (true) {
    const QByteArray chunk = co_await response.nextChunk();
    if (chunk.isEmpty()) break;
    body += chunk;
    if (body.size() > kMaxSignatureBytes) throw failure("downloadFailed", QStringLiteral("更新下载失败：签名文件过大"));
  }
  co_return body;
}

QCoro::Task<void> ClientUpdateInstaller::verifyAndLaunch(DownloadedInstaller installer, UpdateAvailable update) {
  QString expected = update.signatureThumbprint.value_or(QString());
  expected.remove(u' ');
  expected = expected.toLower();
  if (expected.isEmpty())
    throw failure("signaturePolicyMissing", QStringLiteral("发布策略未提供安装包签名指纹，已拒绝安装"));
  if (expected != UpdatePackageSignature::fingerprint(options_.publicKey))
    throw failure("signatureMismatch", QStringLiteral("安装包签名指纹不符合发布策略"));

  QFile signatureFile(installer.signaturePath);
  if (!signatureFile.open(QIODevice::ReadOnly))
    throw failure("signatureReadFailed", QStringLiteral("安装包签名读取失败：") + signatureFile.errorString());
  const QByteArray signature = UpdatePackageSignature::decode(signatureFile.read(kMaxSignatureBytes));
  signatureFile.close();
  if (signature.isEmpty()) throw failure("signatureInvalid", QStringLiteral("安装包没有可读取的签名"));

  const QString path = installer.path, sha = lowerSha(update);
  const QByteArray key = options_.publicKey;
  QFuture<DescriptorCheck> checking =
      QtConcurrent::run([path, sha, signature, key] { return checkThroughDescriptor(path, sha, signature, key); });
  const DescriptorCheck check = co_await checking;
  switch (check.outcome) {
    case DescriptorCheck::Outcome::unreadable:
      throw failure("signatureReadFailed", QStringLiteral("安装包签名读取失败：") + check.reason);
    case DescriptorCheck::Outcome::hashMismatch:
      throw failure("hashMismatch", QStringLiteral("更新包 SHA-256 校验失败，文件已删除"));
    case DescriptorCheck::Outcome::badSignature:
      throw failure("signatureInvalid", QStringLiteral("安装包签名无效，已拒绝安装"));
    case DescriptorCheck::Outcome::verified: break;
  }
  // The file handed over must still be the one whose bytes were checked.
  struct stat now {};
  if (::lstat(QFile::encodeName(path).constData(), &now) != 0 || !S_ISREG(now.st_mode) ||
      now.st_dev != check.identity.device || now.st_ino != check.identity.inode || (now.st_mode & 0222) != 0)
    throw failure("signatureInvalid", QStringLiteral("安装包在校验后被改动，已拒绝安装"));
  options_.launchInstaller(path);
}

}  // namespace app::updates
