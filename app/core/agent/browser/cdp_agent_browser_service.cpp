#include "app/core/agent/browser/cdp_agent_browser_service.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <thread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

#include <signal.h>
#include <unistd.h>

#include "app/core/agent/browser/agent_browser_scripts.h"
#include "app/core/agent/browser/cdp_page_wire.h"
#include "common/private_temp.h"
#include "common/process_reaper.h"
#include "common/random_name.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr int kReadyPolls = 50;
constexpr auto kReadyPause = 100ms;
constexpr auto kStartTimeout = 10000ms;
// The browser and its helpers get 5 s to go after the kill, polled every 50 ms.
constexpr int kEndPolls = 100;
constexpr auto kEndPause = 50ms;
constexpr int kMaxSide = 10000;
constexpr int kMaxFullPageHeight = 30000;
constexpr auto kAborted = "net::ERR_ABORTED";

const QString kClosed = QStringLiteral("浏览器会话已关闭");

[[noreturn]] void fail(const QString& message) { throw AiAgentBrowserFailure(message); }

int reservePort() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) fail(QStringLiteral("无法为浏览器调试保留本地端口：") + server.errorString());
  return server.serverPort();
}

// A new folder "<prefix><random>" in the private temporary folder.
QString createTempFolder(const QString& prefix) {
  const auto root = common::privateTempDirChecked();
  if (!root) fail(QStringLiteral("无法创建临时文件夹：") + root.error().message);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const QString path = QDir(*root).filePath(prefix + common::randomFileNameChars(12));
    if (QDir().mkdir(path)) return path;
  }
  fail(QStringLiteral("无法在 %1 中创建临时文件夹").arg(*root));
}

QUrl validatedUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
    fail(QStringLiteral("只允许打开 http 或 https 网址"));
  }
  return url;
}

// Whether a process of the group is still running (zombies waiting for their reaper do not count).
bool groupHasLiveProcesses(pid_t group) {
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    entry.toInt(&number);
    if (!number) continue;
    QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // After "pid (name) ": state, ppid, pgrp.
    const auto fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X") return true;
  }
  return false;
}

// On the pool: waits for the killed group to go, then removes its profile.
void removeProfileOnceGone(pid_t group, std::optional<QString> profile) {
  for (int poll = 0; group > 0 && poll < kEndPolls && groupHasLiveProcesses(group); ++poll)
    std::this_thread::sleep_for(kEndPause);
  if (profile) QDir(*profile).removeRecursively();
}

// A free function: the service may be gone before its browser is.
QCoro::Task<void> endBrowser(std::unique_ptr<QProcess> process, std::optional<QString> profile) {
  const pid_t group = process ? static_cast<pid_t>(process->processId()) : 0;
  if (group > 0) ::kill(-group, SIGKILL);
  common::reapWithoutWaiting(std::move(process));
  co_await QtConcurrent::run(&removeProfileOnceGone, group, std::move(profile));
}

}  // namespace

QStringList CdpAgentBrowserService::browserProgramNames() {
  return {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("google-chrome-stable"),
          QStringLiteral("google-chrome"), QStringLiteral("microsoft-edge-stable"), QStringLiteral("microsoft-edge")};
}

std::optional<QString> CdpAgentBrowserService::resolveBrowserExecutable() {
  for (const QString& name : browserProgramNames()) {
    const QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty()) return path;
  }
  return std::nullopt;
}

CdpAgentBrowserService::CdpAgentBrowserService() = default;
// The browser's end goes on after the service.
CdpAgentBrowserService::~CdpAgentBrowserService() { dispose(); }

qint64 CdpAgentBrowserService::browserProcessId() const { return process_ ? process_->processId() : 0; }

QCoro::Task<CdpSession*> CdpAgentBrowserService::ensureSession() {
  if (disposed_) fail(kClosed);
  if (session_) co_return session_.get();
  if (process_) fail(QStringLiteral("浏览器正在启动"));
  const auto executable = resolveBrowserExecutable();
  if (!executable) fail(QStringLiteral("未找到 Chromium，无法启动浏览器自动化会话"));
  const int port = reservePort();
  const QString profile = createTempFolder(QStringLiteral("tolvane-agent-browser-profile-"));
  QStringList arguments{QStringLiteral("--remote-debugging-port=%1").arg(port),
                        QStringLiteral("--user-data-dir=") + profile,
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--new-window"),
                        QStringLiteral("--window-size=1280,900"),
                        // The throw-away profile never reaches the user's keyring.
                        QStringLiteral("--password-store=basic")};
  // Chromium refuses to start its sandbox as root.
  if (::geteuid() == 0) arguments << QStringLiteral("--no-sandbox");
  arguments << QStringLiteral("about:blank");

  auto process = std::make_unique<QProcess>();
  process->setProgram(*executable);
  process->setArguments(arguments);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->setChildProcessModifier([] { ::setsid(); });
  process->start();
  if (!co_await qCoro(process.get()).waitForStarted(kStartTimeout)) {
    const QString why = process->errorString();
    QDir(profile).removeRecursively();
    fail(QStringLiteral("浏览器启动失败：") + why);
  }
  process_ = std::move(process);
  profileFolder_ = profile;
  try {
    auto session = co_await CdpSession::connect(port);
    if (disposed_) fail(kClosed);
    co_await enablePageDomains(*session);
    if (disposed_) fail(kClosed);
    session_ = std::move(session);
  } catch (...) {
    dispose();
    throw;
  }
  co_return session_.get();
}

QCoro::Task<void> CdpAgentBrowserService::waitForReady(CdpSession* session) {
  for (int poll = 0; poll < kReadyPolls; ++poll) {
    if (co_await isPageReady(*session)) co_return;
    co_await QCoro::sleepFor(kReadyPause);
  }
}

QCoro::Task<AiAgentBrowserNavigation> CdpAgentBrowserService::navigate(QString url) {
  const QUrl target = validatedUrl(url);
  const QString address = target.toString(QUrl::FullyEncoded);
  auto* session = co_await ensureSession();
  AiAgentBrowserNavigation navigation = co_await navigatePage(*session, address);
  if (!navigation.errorText) {
    co_await waitForReady(session);
    co_return navigation;
  }
  const QString errorText = *navigation.errorText;
  if (errorText != QLatin1String(kAborted)) fail(QStringLiteral("网页导航失败：") + errorText);
  co_await waitForReady(session);
  if (co_await pageHost(*co_await ensureSession()) == target.host()) {
    navigation.navigationWarning = errorText;
    co_return navigation;
  }
  try {
    co_await evaluateInPage(*co_await ensureSession(), browserLocationScript(address));
  } catch (const AiAgentBrowserFailure&) {
    // The assignment navigates away while it runs; the host check below decides.
  }
  co_await QCoro::sleepFor(250ms);
  co_await waitForReady(co_await ensureSession());
  if (co_await pageHost(*co_await ensureSession()) == target.host()) {
    navigation.navigationWarning = errorText;
    navigation.usedLocationFallback = true;
    co_return navigation;
  }
  fail(QStringLiteral("网页导航失败：") + QString::fromLatin1(kAborted));
}

QCoro::Task<AiAgentBrowserPageState> CdpAgentBrowserService::inspect() {
  auto* session = co_await ensureSession();
  AiAgentBrowserPageState page = decodePageState(co_await evaluateInPage(*session, browserInspectScript(secretFieldNames_)));
  // Kept across pages: a secret field's name stays secret in the address a form sends it to.
  for (const QString& name : page.secretFieldNames)
    if (!secretFieldNames_.contains(name) && secretFieldNames_.size() < 200) secretFieldNames_ << name;
  co_return page;
}

QCoro::Task<AiAgentBrowserElementAction> CdpAgentBrowserService::targetAction(QString action, AiAgentBrowserTarget target,
                                                                              QString text) {
  auto* session = co_await ensureSession();
  co_return decodeElementAction(co_await evaluateInPage(*session, browserTargetActionScript(action, target, text)));
}

QCoro::Task<AiAgentBrowserElementAction> CdpAgentBrowserService::click(AiAgentBrowserTarget target) {
  co_return co_await targetAction(QStringLiteral("click"), std::move(target), QString());
}

QCoro::Task<AiAgentBrowserElementAction> CdpAgentBrowserService::type(AiAgentBrowserTarget target, QString text) {
  co_return co_await targetAction(QStringLiteral("type"), std::move(target), std::move(text));
}

QCoro::Task<AiAgentBrowserScrollPosition> CdpAgentBrowserService::scroll(double delta) {
  auto* session = co_await ensureSession();
  co_return decodeScrollPosition(co_await evaluateInPage(*session, browserScrollScript(delta)));
}

QCoro::Task<AiAgentBrowserCapture> CdpAgentBrowserService::capture(int width, int height, bool fullPage) {
  auto* session = co_await ensureSession();
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  co_await setDeviceMetrics(*session, width, height);
  if (fullPage) {
    const CdpContentSize size = co_await pageContentSize(*session);
    if (size.width) width = static_cast<int>(std::ceil(*size.width));
    if (size.height) height = static_cast<int>(std::ceil(*size.height));
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxFullPageHeight);
    co_await setDeviceMetrics(*session, width, height);
  }
  const QByteArray png = co_await capturePagePng(*session, fullPage, width, height);
  const QString path = QDir(createTempFolder(QStringLiteral("tolvane-agent-browser-capture-"))).filePath("page.png");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(png) != png.size()) {
    fail(QStringLiteral("无法写入网页截图：") + path);
  }
  co_return AiAgentBrowserCapture{path, width, height, fullPage};
}

QCoro::Task<void> CdpAgentBrowserService::dispose() {
  if (disposed_) return endBrowser(nullptr, std::nullopt);
  disposed_ = true;
  if (session_) {
    session_->close();
    session_.reset();
  }
  // The renderers and helpers are in the browser's group: all of them go before the profile.
  return endBrowser(std::move(process_), std::exchange(profileFolder_, std::nullopt));
}

}  // namespace app
