#include "app/core/agent/browser/cdp_page_wire.h"

#include <QUrl>

#include "app/core/agent/browser/agent_browser_scripts.h"
#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "app/core/agent/browser/cdp_session_wire.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

QCoro::Task<void> enablePageDomains(CdpSession& session) {
  co_await session.command(QStringLiteral("Page.enable"));
  co_await session.command(QStringLiteral("Runtime.enable"));
  Json watch = Json::object();
  watch["source"] = browserSecretWatchScript().toStdString();
  co_await session.command(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), std::move(watch));
}

QCoro::Task<Json> evaluateInPage(CdpSession& session, QString expression) {
  Json params{{"expression", expression.toStdString()}, {"awaitPromise", true}, {"returnByValue", true}, {"userGesture", true}};
  const Json reply = co_await session.command(QStringLiteral("Runtime.evaluate"), std::move(params));
  if (const Json* details = common::givenMemberOf(reply, "exceptionDetails")) {
    const Json* exception = common::objectOf(*details, "exception");
    const auto description = exception ? common::textOf(*exception, "description") : std::nullopt;
    throw AiAgentBrowserFailure(QStringLiteral("网页脚本执行失败：") +
                                description.value_or(QString::fromStdString(common::writeJson(*details))));
  }
  if (const Json* result = common::objectOf(reply, "result")) {
    if (const Json* value = common::memberOf(*result, "value")) co_return *value;
  }
  co_return Json();
}

QCoro::Task<bool> isPageReady(CdpSession& session) {
  Json params{{"expression", "document.readyState"}, {"returnByValue", true}};
  const Json reply = co_await session.command(QStringLiteral("Runtime.evaluate"), std::move(params));
  const Json* result = common::objectOf(reply, "result");
  const auto state = result ? common::textOf(*result, "value") : std::nullopt;
  co_return state == QLatin1String("interactive") || state == QLatin1String("complete");
}

QCoro::Task<QString> pageHost(CdpSession& session) {
  const Json href = co_await evaluateInPage(session, QStringLiteral("location.href"));
  if (!href.is_string()) co_return QString();
  const QUrl url(QString::fromStdString(href.get<std::string>()));
  co_return url.isValid() ? url.host() : QString();
}

QCoro::Task<AiAgentBrowserNavigation> navigatePage(CdpSession& session, QString address) {
  Json params{{"url", address.toStdString()}};
  const Json reply = co_await session.command(QStringLiteral("Page.navigate"), std::move(params));
  AiAgentBrowserNavigation navigation;
  navigation.frameId = common::textOf(reply, "frameId");
  navigation.loaderId = common::textOf(reply, "loaderId");
  navigation.errorText = common::textOf(reply, "errorText");
  navigation.isDownload = common::boolOf(reply, "isDownload");
  co_return navigation;
}

QCoro::Task<void> setDeviceMetrics(CdpSession& session, int width, int height) {
  Json params{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}};
  co_await session.command(QStringLiteral("Emulation.setDeviceMetricsOverride"), std::move(params));
}

QCoro::Task<CdpContentSize> pageContentSize(CdpSession& session) {
  const Json layout = co_await session.command(QStringLiteral("Page.getLayoutMetrics"));
  CdpContentSize size;
  if (const Json* content = common::objectOf(layout, "contentSize")) {
    size.width = common::numberOf(*content, "width");
    size.height = common::numberOf(*content, "height");
  }
  co_return size;
}

QCoro::Task<QByteArray> capturePagePng(CdpSession& session, bool fullPage, int width, int height) {
  Json params{{"format", "png"}, {"fromSurface", true}, {"captureBeyondViewport", fullPage}};
  // Without a clip Chromium captures the whole page even beyond the clamped height.
  if (fullPage) params["clip"] = Json{{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}};
  const Json shot = co_await session.command(QStringLiteral("Page.captureScreenshot"), std::move(params));
  const auto data = common::stringOf(shot, "data");
  if (!data) throw AiAgentBrowserFailure(QStringLiteral("浏览器没有返回截图数据"));
  co_return QByteArray::fromBase64(QByteArray::fromStdString(*data));
}

AiAgentBrowserPageState decodePageState(const Json& value) {
  AiAgentBrowserPageState page;
  page.url = common::textOf(value, "url").value_or(QString());
  page.title = common::textOf(value, "title").value_or(QString());
  page.text = common::textOf(value, "text").value_or(QString());
  if (const Json* names = common::arrayOf(value, "secretNames")) {
    for (const Json& name : *names)
      if (name.is_string() && page.secretFieldNames.size() < 200) page.secretFieldNames << QString::fromStdString(name.get<std::string>());
  }
  if (const Json* elements = common::arrayOf(value, "elements")) {
    for (const Json& entry : *elements) {
      const auto text = [&entry](std::string_view key) { return common::textOf(entry, key); };
      page.elements.push_back(AiAgentBrowserElement{text("agentId").value_or(QString()), text("tag").value_or(QString()),
                                                    text("type"), text("text").value_or(QString()), text("ariaLabel"),
                                                    text("name"), text("placeholder"), text("value")});
    }
  }
  return page;
}

AiAgentBrowserElementAction decodeElementAction(const Json& value) {
  return AiAgentBrowserElementAction{common::isTrue(value, "ok"), common::textOf(value, "action").value_or(QString())};
}

AiAgentBrowserScrollPosition decodeScrollPosition(const Json& value) {
  const auto number = [&value](std::string_view key) { return common::numberOf(value, key).value_or(0); };
  return AiAgentBrowserScrollPosition{number("x"), number("y"), number("height"), number("viewportHeight")};
}

}  // namespace app
