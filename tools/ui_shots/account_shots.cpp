#include "tools/ui_shots/account_shots.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/legal_documents.h"
#include "app/core/account/session/testing/account_test_support.h"
#include "app/core/account/updates/about_update_flow.h"
#include "app/core/account/updates/client_release_client.h"
#include "app/core/account/updates/client_update_installer.h"
#include "app/features/account/account_card.h"
#include "app/features/account/account_page.h"
#include "app/features/account/auth_dialog.h"
#include "app/features/account/auth_input.h"
#include "app/features/account/change_password_dialog.h"
#include "app/features/account/devices_page.h"
#include "app/features/settings/about_page.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/settings_menu_page.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/legal_document_dialogs.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
namespace {

using common::waitForTask;
using testing::PageWindow;

// A round picture for the avatar: a sunset of two colours.
QByteArray avatarPng() {
  QImage image(256, 256, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 256);
  sky.setColorAt(0, QColor(0xF5, 0x9E, 0x0B));
  sky.setColorAt(1, QColor(0xDB, 0x27, 0x77));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xFF, 0xF7, 0xED));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(128, 150), 56, 56);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

constexpr const char* kAgreement =
    "# 用户协议\n\n欢迎使用 Tolvane。\n\n## 一、服务内容\n\n截图、标注、识别与翻译在本机完成。\n\n## 二、账户\n\n"
    "请妥善保管登录信息。";

// The service's answers by path; the legal document's answer can be held back or broken.
class StandInService {
 public:
  enum class Legal { loaded, failed, silent };

  StandInService() {
    bench.server.setHandler([this](const HttpRequest& request) { return answer(request); });
  }
  HttpReply answer(const HttpRequest& request) {
    const QByteArray path = request.path;
    if (path == "/avatar.png") {
      HttpReply reply;
      reply.headers = {{"Content-Type", "image/png"}};
      reply.body = avatarPng();
      return reply;
    }
    if (path.startsWith("/api/public/agreements/")) {
      if (legal == Legal::silent) {
        HttpReply reply;
        reply.silent = true;
        return reply;
      }
      if (legal == Legal::failed) return HttpReply::json(503, "");
      const common::Json body{{"code", 0},
                              {"data",
                               {{"contentMarkdown", kAgreement}, {"updatedAt", "2026-12-01"}, {"revision", 3}, {"title", "用户协议"}}}};
      return HttpReply::json(200, QByteArray::fromStdString(body.dump()));
    }
    if (path == "/api/app/auth/info") {
      const common::Json body{{"code", 0},
                              {"data",
                               {{"publicUserId", "u-5F3A9C"},
                                {"email", "lin@tolvane.app"},
                                {"userName", "林小满"},
                                {"avatar", (bench.server.baseUrl() + "/avatar.png").toStdString()}}}};
      return HttpReply::json(200, QByteArray::fromStdString(body.dump()));
    }
    if (path == "/api/app/account/devices") {
      return HttpReply::json(200, R"({"code":0,"data":{"devices":[
        {"installationId":"this","deviceName":"lin-thinkpad","platform":"linux","lastActiveAt":"2026-12-16T09:00:00Z","deviceType":"desktop","current":true},
        {"installationId":"office","deviceName":"OFFICE-PC","platform":"windows","lastActiveAt":"2026-12-09T16:20:00Z","deviceType":"desktop"},
        {"installationId":"old","deviceName":"","platform":"linux","lastSeenAt":"2026-10-02T08:00:00Z"}]}})");
    }
    if (path == "/api/app/auth/device-login") return HttpReply::json(200, R"({"code":0,"data":{"devices":[]}})");
    if (path == "/api/app/session/bootstrap")
      return HttpReply::json(200, R"({"code":0,"data":{"user":{"publicUserId":"u-5F3A9C"},"deviceSeats":{"devices":[]},"sync":{"cursor":"c-1"}}})");
    if (path == "/api/client/project/config") return HttpReply::json(200, R"({"code":0,"data":{"id":12}})");
    if (path == "/api/client/upgrade/desktop") {
      return HttpReply::json(200, R"({"code":0,"message":"新版本","data":{"hasUpdate":true,"version":"1.2.0",
        "buildNumber":5,"deliveryMode":"direct_download","packageUrl":"https://tolvane.app/d/tolvane_1.2.0_amd64.deb",
        "sha256":"2f1a0c9e5b7d4a3f8e6c1b0a9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e","packageBytes":48234496,
        "releaseNotes":"识别更快；历史记录支持按颜色搜索。"}})");
    }
    return HttpReply::json(404, "");
  }

  AccountTestBench bench;
  Legal legal = Legal::loaded;
};

std::unique_ptr<PageWindow> window(QWidget* page, QSize size, bool dark) {
  auto w = std::make_unique<PageWindow>(page, size, dark);
  applyQtTheme(w->window.get(), w->window.env->theme());
  PageWindow::settle();
  return w;
}

void closeAll(QWidget* window) {
  for (AppModalRoute* route : AppModalRoute::openRoutes(window)) route->close();
  PageWindow::settle();
}

std::unique_ptr<account::AccountController> controllerOf(StandInService& service, bool signedIn) {
  AccountTestBench& bench = service.bench;
  if (signedIn)
    waitForTask(bench.tokens->write("tok-shots"));
  else
    waitForTask(bench.tokens->clear());
  auto controller =
      std::make_unique<account::AccountController>(*bench.tokens, std::make_shared<account::AuthClient>(bench.api, *bench.tokens));
  waitForTask([](account::AccountController& c) -> QCoro::Task<void> { co_await c.restored().wait(); }(*controller));
  return controller;
}

template <class Condition>
void waitUntil(Condition condition) {
  for (int i = 0; i < 60 && !condition(); ++i) QTest::qWait(50);
}

}  // namespace

void accountShots(const std::function<void(QWidget*, const QString&)>& save) {
  StandInService service;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store(prefsDir.filePath("prefs.json"));
  Prefs prefs([&store] { return &store; });
  account::LegalDocumentStore::Config legalConfig;
  legalConfig.serviceBase = QUrl(service.bench.server.baseUrl());
  account::LegalDocumentStore legal(prefs, legalConfig);

  for (bool dark : {false, true}) {
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    {
      auto guest = controllerOf(service, false);
      auto w = window(new SettingsMenuPage(new AccountCard(*guest, legal), {}), {480, 720}, dark);
      save(w->window.get(), "account-card-guest-" + look + ".png");
      showAuthDialog(w->window.get(), *guest, legal);
      PageWindow::settle();
      auto* body = w->window->findChild<AuthDialogBody*>();
      save(w->window.get(), "sign-in-password-" + look + ".png");
      for (const auto& [mode, name] : {std::pair{account::AuthMode::code, "code"},
                                       std::pair{account::AuthMode::registration, "registration"},
                                       std::pair{account::AuthMode::reset, "reset"}}) {
        body->switchTo(mode);
        save(w->window.get(), QStringLiteral("sign-in-%1-%2.png").arg(QLatin1String(name), look));
      }
      body->switchTo(account::AuthMode::password);
      body->emailField()->field()->setText(QStringLiteral("ann@example.cn"));
      body->passwordField()->field()->setText(QStringLiteral("secret123"));
      body->setAgreementAccepted(true);
      waitForTask(body->submit());
      save(w->window.get(), "sign-in-failed-" + look + ".png");
      closeAll(w->window.get());
      auto page = window(new AccountPage(*guest, legal, [] {}), {480, 720}, dark);
      save(page->window.get(), "account-page-signed-out-" + look + ".png");
    }
    auto controller = controllerOf(service, true);
    {
      auto* card = new AccountCard(*controller, legal);
      auto w = window(new SettingsMenuPage(card, {}), {480, 720}, dark);
      waitUntil([&] { return card->avatar() != nullptr; });
      QTest::qWait(800);  // the avatar picture comes from the service
      save(w->window.get(), "account-card-" + look + ".png");
    }
    {
      auto w = window(new AccountPage(*controller, legal, [] {}), {480, 720}, dark);
      save(w->window.get(), "account-page-" + look + ".png");
      showChangePasswordDialog(w->window.get(), *controller);
      save(w->window.get(), "change-password-" + look + ".png");
      closeAll(w->window.get());
    }
    {
      auto* page = new DevicesPage(*controller, *service.bench.tokens);
      auto w = window(page, {480, 720}, dark);
      waitForTask(page->refreshDevices());
      save(w->window.get(), "devices-" + look + ".png");
    }
    {
      QTemporaryDir updates;
      updates::ClientUpdateInstaller::Options options;
      options.folder = updates.filePath("tolvane-update");
      auto flow = std::make_unique<updates::AboutUpdateFlow>(
          std::make_shared<updates::ClientReleaseClient>(service.bench.api, updates::AboutUpdateFlow::kProjectId),
          std::make_shared<updates::ClientUpdateInstaller>(options));
      updates::AboutUpdateFlow* checks = flow.get();
      auto w = window(new AboutPage(std::move(flow), legal, qEnvironmentVariable("TOLVANE_BIN_DIR", QStringLiteral("build/bin")) + "/data/notices"),
                      {480, 720}, dark);
      save(w->window.get(), "about-" + look + ".png");
      waitForTask(checks->checkForUpdate());
      save(w->window.get(), "about-update-available-" + look + ".png");
      showAppLegalInfo(w->window.get(), legal);
      save(w->window.get(), "legal-info-" + look + ".png");
      closeAll(w->window.get());
      for (const auto& [state, name] : {std::pair{StandInService::Legal::silent, "loading"},
                                        std::pair{StandInService::Legal::failed, "failed"},
                                        std::pair{StandInService::Legal::loaded, "loaded"}}) {
        service.legal = state;
        showLegalDocument(w->window.get(), legal, QStringLiteral("terms"));
        if (state != StandInService::Legal::silent) {
          auto* view = w->window->findChild<LegalDocumentView*>();
          waitUntil([&] { return view && view->phase() != LegalDocumentView::Phase::loading; });
        }
        save(w->window.get(), QStringLiteral("legal-terms-%1-%2.png").arg(QLatin1String(name), look));
        closeAll(w->window.get());
      }
      AppRequestFailureOptions failure;
      failure.statusCode = 429;
      failure.errorCode = QStringLiteral("rate_limited");
      showAppRequestFailureDialog(w->window.get(), QStringLiteral("请求过于频繁，请稍后重试"),
                                  QStringLiteral(R"({"error":{"code":"rate_limit_exceeded","type":"requests","message":"slow down"}})"),
                                  failure);
      save(w->window.get(), "request-failure-" + look + ".png");
      closeAll(w->window.get());
    }
  }
}

}  // namespace app
