#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "app/core/agent/browser/cdp_session_wire.h"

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

  QCoro::Task<AiAgentBrowserNavigation> navigate(QString url) override;
  QCoro::Task<AiAgentBrowserPageState> inspect() override;
  QCoro::Task<AiAgentBrowserElementAction> click(AiAgentBrowserTarget target) override;
  QCoro::Task<AiAgentBrowserElementAction> type(AiAgentBrowserTarget target, QString text) override;
  QCoro::Task<AiAgentBrowserScrollPosition> scroll(double delta) override;
  QCoro::Task<AiAgentBrowserCapture> capture(int width, int height, bool fullPage) override;
  QCoro::Task<void> dispose() override;

  // For tests: the running browser's process id (0 when none) and its profile folder.
  qint64 browserProcessId() const;
  QString profileFolder() const { return profileFolder_.value_or(QString()); }

 private:
  QCoro::Task<CdpSession*> ensureSession();
  QCoro::Task<void> waitForReady(CdpSession* session);
  QCoro::Task<AiAgentBrowserElementAction> targetAction(QString action, AiAgentBrowserTarget target, QString text);

  std::unique_ptr<CdpSession> session_;
  std::unique_ptr<QProcess> process_;
  std::optional<QString> profileFolder_;
  QStringList secretFieldNames_;  // names of secret fields the inspections met
  bool disposed_ = false;
};

}  // namespace app
