#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/browser/ai_agent_browser_types.h"
#include "common/json.h"

namespace app {

class CdpSession;

// The DevTools commands the agent's browser sends to its page and the values its page scripts
// (agent_browser_scripts.h) return, read into typed values. Each command fails as the session does.

// Page and Runtime events on.
QCoro::Task<void> enablePageDomains(CdpSession& session);
// Runtime.evaluate with a user gesture, awaiting a promise; the script's value, null when it has
// none. A script that throws fails with "网页脚本执行失败：" and the exception's description.
QCoro::Task<common::Json> evaluateInPage(CdpSession& session, QString expression);
// Whether document.readyState is "interactive" or "complete".
QCoro::Task<bool> isPageReady(CdpSession& session);
// The host of location.href; empty when it is no URL.
QCoro::Task<QString> pageHost(CdpSession& session);
// Page.navigate; a navigation error stays in the answer's errorText.
QCoro::Task<AiAgentBrowserNavigation> navigatePage(CdpSession& session, QString address);
// A desktop viewport of this size at scale 1.
QCoro::Task<void> setDeviceMetrics(CdpSession& session, int width, int height);

// The size of the page's content, each side as far as the browser gave it.
struct CdpContentSize {
  std::optional<double> width;
  std::optional<double> height;
};
QCoro::Task<CdpContentSize> pageContentSize(CdpSession& session);
// A PNG of the viewport, or of the full page clipped to width x height; fails when the browser
// returns no picture.
QCoro::Task<QByteArray> capturePagePng(CdpSession& session, bool fullPage, int width, int height);

AiAgentBrowserPageState decodePageState(const common::Json& value);
AiAgentBrowserElementAction decodeElementAction(const common::Json& value);
AiAgentBrowserScrollPosition decodeScrollPosition(const common::Json& value);

}  // namespace app
