#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "app/core/agent/browser/cdp_agent_browser_session.h"

class QProcess;

namespace app {

// Chromium (or Chrome/Edge) started on demand with remote debugging on a free loopback port and a
// throw-away profile, driven over the DevTools protocol. The browser runs in its own process group,
// which dispose ends as a whole.
class CdpAgentBrowserService final : public AiAgentBrowserService {
 public:
  // The first of these programs found on PATH is started.
  static QStringList browserProgramNames();
  static std::optional<QString> resolveBrowserExecutable();

  CdpAgentBrowserService();
  ~CdpAgentBrowserService() override;

  QCoro::Task<common::Json> navigate(QString url) override;
  QCoro::Task<common::Json> inspect() override;
  QCoro::Task<common::Json> click(common::Json target) override;
  QCoro::Task<common::Json> type(common::Json target, QString text) override;
  QCoro::Task<common::Json> scroll(double delta) override;
  QCoro::Task<common::Json> capture(int width, int height, bool fullPage) override;
  QCoro::Task<void> dispose() override;

  // For tests: the running browser's process id (0 when none) and its profile folder.
  qint64 browserProcessId() const;
  QString profileFolder() const { return profileFolder_.value_or(QString()); }

 private:
  QCoro::Task<CdpAgentBrowserSession*> ensureSession();
  QCoro::Task<common::Json> evaluate(QString expression);
  QCoro::Task<void> waitForReady(CdpAgentBrowserSession* session);
  QCoro::Task<common::Json> targetAction(QString action, common::Json target, QString text);

  std::unique_ptr<CdpAgentBrowserSession> session_;
  std::unique_ptr<QProcess> process_;
  std::optional<QString> profileFolder_;
  bool disposed_ = false;
};

}  // namespace app
