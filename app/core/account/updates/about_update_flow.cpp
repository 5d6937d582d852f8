#include "app/core/account/updates/about_update_flow.h"

#include <QPointer>

#include <cmath>

#include "app/core/account/session/api_exception.h"
#include "app/core/account/updates/update_install_failure.h"
#include "common/log.h"

namespace app::updates {
namespace {

using Guard = QPointer<AboutUpdateFlow>;

bool isBaidu(const std::optional<UpdateAvailable>& update) {
  return update && update->deliveryMode == UpgradeDeliveryMode::baiduCloud;
}

}  // namespace

AboutUpdateFlow::AboutUpdateFlow(std::shared_ptr<ClientReleaseClient> releases,
                                 std::shared_ptr<ClientUpdateInstaller> installer, QObject* parent)
    : QObject(parent), releases_(std::move(releases)), installer_(std::move(installer)) {}

AboutUpdateFlow::~AboutUpdateFlow() {
  if (cancel_) cancel_->cancel(QStringLiteral("page closed"));
  discardInstaller();
}

void AboutUpdateFlow::set(State state, std::optional<QString> message) {
  state_ = state;
  message_ = std::move(message);
  emit changed();
}

void AboutUpdateFlow::recordFailure(const QString& code, const QString& location) {
  report_.emplace(code, location, QStringLiteral("应用更新失败"));
}

void AboutUpdateFlow::discardInstaller() {
  if (!downloaded_) return;
  installer_->discard(*downloaded_);
  downloaded_.reset();
}

QString AboutUpdateFlow::updateLabel() const {
  switch (state_) {
    case State::loading: return QStringLiteral("检查中…");
    case State::downloading: return QStringLiteral("取消 %1%").arg(std::lround(progress_ * 100));
    case State::readyToInstall: return QStringLiteral("确认安装");
    case State::installing: return QStringLiteral("处理中…");
    case State::error: return QStringLiteral("重试");
    case State::idle:
    case State::noUpdate: return QStringLiteral("检查更新");
    case State::available:
      if (isBaidu(update_)) return QStringLiteral("打开下载");
      if (manualDownload_) return QStringLiteral("打开 HTTPS 下载");
      return QStringLiteral("下载更新");
  }
  return QStringLiteral("检查更新");
}

QString AboutUpdateFlow::statusText() const {
  switch (state_) {
    case State::noUpdate: return message_.value_or(QStringLiteral("已是最新版本"));
    case State::downloading: return message_.value_or(QStringLiteral("正在下载更新"));
    case State::readyToInstall:
    case State::installing: return message_.value_or(QStringLiteral("正在更新"));
    case State::available:
      if (!update_) return QStringLiteral("发现新版本");
      return QStringLiteral("发现 ") + update_->version + "+" + update_->buildNumber + QStringLiteral(" · ") +
             message_.value_or(QString());
    case State::error: return message_.value_or(QStringLiteral("检查更新失败"));
    case State::idle:
    case State::loading: return QStringLiteral("当前版本 linux · w1.0.1");
  }
  return QString();
}

QString AboutUpdateFlow::updateDetails() const {
  QStringList lines{statusText()};
  if (isBaidu(update_) && !update_->accessCode.isEmpty()) lines << QStringLiteral("提取码：") + update_->accessCode;
  if (update_ && !update_->releaseNotes.isEmpty()) lines << QStringLiteral("更新说明：") + update_->releaseNotes;
  return lines.join(u'\n');
}

QCoro::Task<void> AboutUpdateFlow::pressMain() {
  if (busy()) co_return;
  if (state_ == State::downloading) {
    cancelDownload();
  } else if (state_ == State::readyToInstall) {
    co_await installUpdate();
  } else if (state_ == State::available && update_) {
    co_await openUpdate();
  } else {
    co_await checkForUpdate();
  }
}

QCoro::Task<void> AboutUpdateFlow::checkForUpdate() {
  if (busy() || state_ == State::downloading || state_ == State::readyToInstall) co_return;
  const Guard self(this);
  update_.reset();
  report_.reset();
  manualDownload_ = false;
  set(State::loading, std::nullopt);
  const auto releases = releases_;
  std::optional<ClientUpgradeResult> result;
  std::optional<account::ApiException> apiFailure;
  std::optional<QString> otherFailure;
  try {
    const std::int64_t project = co_await releases->projectConfig();
    if (project != kProjectId)
      throw account::ApiException(account::ApiFailureKind::contract, QStringLiteral("服务配置项目不匹配"));
    result = co_await releases->clientUpgrade();
  } catch (const account::ApiException& e) {
    apiFailure = e;
  } catch (const std::exception& e) {
    otherFailure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (apiFailure) {
    recordFailure(account::apiFailureKindName(apiFailure->kind()), QStringLiteral("update.check"));
    set(State::error, apiFailure->message());
  } else if (otherFailure) {
    recordFailure(QStringLiteral("unexpected"), QStringLiteral("update.check"));
    set(State::error, *otherFailure);
  } else if (!result->update) {
    set(State::noUpdate, result->message);
  } else {
    update_ = result->update;
    QString message = result->message;
    const UpdateAvailable& u = *update_;
    if (u.deliveryMode == UpgradeDeliveryMode::directDownload &&
        (!u.sha256 || !u.packageBytes || !u.signatureThumbprint)) {
      manualDownload_ = true;
      message += QStringLiteral("；缺少自动安装校验信息，请通过 HTTPS 链接手动下载");
    }
    set(State::available, message);
  }
}

QCoro::Task<void> AboutUpdateFlow::openUpdate() {
  if (state_ != State::available || !update_) co_return;
  const Guard self(this);
  const bool linkPath = manualDownload_ || isBaidu(update_);
  const common::CancelToken token;
  cancel_ = token;
  progress_ = 0;
  report_.reset();
  const UpdateAvailable update = *update_;
  const auto installer = installer_;
  if (linkPath) {
    set(State::installing, QStringLiteral("正在打开下载链接…"));
    bool opened = false;
    try {
      installer->openFallbackUrl(update);
      opened = true;
    } catch (const std::exception& e) {
      common::debugLog("update", QStringLiteral("opening the download link failed: ") + QString::fromUtf8(e.what()));
    }
    if (opened) {
      set(State::available, QStringLiteral("已打开下载链接"));
    } else {
      recordFailure(QStringLiteral("unexpected"), QStringLiteral("update.open"));
      set(State::error, QStringLiteral("下载链接打开失败，请重试"));
    }
    cancel_.reset();
    co_return;
  }

  set(State::downloading, QStringLiteral("正在下载更新…"));
  std::optional<DownloadedInstaller> done;
  std::optional<UpdateInstallFailure> failure;
  bool unexpected = false;
  const auto onProgress = [self](std::int64_t received, std::int64_t total) {
    if (!self) return;
    self->progress_ = total < 1 ? 0 : static_cast<double>(received) / static_cast<double>(total);
    emit self->changed();
  };
  try {
    QCoro::Task<DownloadedInstaller> downloading = installer->download(update, token, onProgress);
    done = co_await std::move(downloading);
  } catch (const UpdateInstallFailure& e) {
    failure = e;
  } catch (const std::exception&) {
    unexpected = true;
  }
  if (done && token.isCancelled()) failure.emplace(QStringLiteral("cancelled"), QStringLiteral("已取消下载"));
  if (!self) {
    if (done) installer->discard(*done);
    co_return;
  }
  cancel_.reset();
  progress_ = 0;
  if (failure) {
    if (done) installer->discard(*done);
    const QString& code = failure->code();
    if (code != QLatin1String("cancelled")) recordFailure(code, QStringLiteral("update.install"));
    manualDownload_ = code == QLatin1String("downloadFailed");
    const bool backToAvailable = code == QLatin1String("downloadFailed") || code == QLatin1String("cancelled");
    set(backToAvailable ? State::available : State::error, failure->message());
  } else if (unexpected) {
    recordFailure(QStringLiteral("unexpected"), QStringLiteral("update.download"));
    manualDownload_ = true;
    set(State::available, QStringLiteral("下载失败，可打开下载链接"));
  } else {
    downloaded_ = done;
    set(State::readyToInstall, QStringLiteral("下载完成，确认后将启动安装器"));
  }
}

void AboutUpdateFlow::cancelDownload() {
  if (cancel_) cancel_->cancel(QStringLiteral("cancelled by the user"));
}

QCoro::Task<void> AboutUpdateFlow::installUpdate() {
  if (state_ != State::readyToInstall || !downloaded_ || !update_) co_return;
  const Guard self(this);
  const DownloadedInstaller installerFile = *downloaded_;
  downloaded_.reset();
  const UpdateAvailable update = *update_;
  const auto installer = installer_;
  set(State::installing, QStringLiteral("正在启动安装器…"));
  std::optional<UpdateInstallFailure> failure;
  bool unexpected = false;
  try {
    QCoro::Task<void> verifying = installer->verifyAndLaunch(installerFile, update);
    co_await std::move(verifying);
  } catch (const UpdateInstallFailure& e) {
    failure = e;
  } catch (const std::exception&) {
    unexpected = true;
  }
  if (!self) {
    installer->discard(installerFile);
    co_return;
  }
  if (failure) {
    installer->discard(installerFile);
    recordFailure(failure->code(), QStringLiteral("update.install"));
    set(State::error, failure->message());
  } else if (unexpected) {
    installer->discard(installerFile);
    recordFailure(QStringLiteral("unexpected"), QStringLiteral("update.install"));
    set(State::error, QStringLiteral("安装器启动失败，请重试"));
  } else {
    set(State::available, QStringLiteral("安装器已启动"));
  }
}

void AboutUpdateFlow::cancelInstall() {
  if (state_ != State::readyToInstall || !downloaded_) return;
  set(State::installing, message_);
  discardInstaller();
  set(State::available, QStringLiteral("已取消安装"));
}

}  // namespace app::updates
