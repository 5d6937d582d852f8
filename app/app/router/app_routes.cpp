#include "app/app/router/app_routes.h"

#include "app/app/router/pending_page.h"

namespace app {
namespace {

RouteDefinition shellRoute(const char* path, AppRoutePages::Page page, const char* title) {
  return {QString::fromUtf8(path), RouteParent::shell, std::nullopt,
          [page = std::move(page), title = QString::fromUtf8(title)](const RouteMatch&) {
            return RoutePage{page ? page() : new PendingPage(title), RoutePageKind::plain};
          }};
}

RouteDefinition redirect(const char* path, const char* to) {
  return {QString::fromUtf8(path), RouteParent::shell, QString::fromUtf8(to), {}};
}

}  // namespace

RoutePageKind colorPickerPageKind(bool isRequest, bool preservesMainSurface) {
  return isRequest || preservesMainSurface ? RoutePageKind::overlay : RoutePageKind::plain;
}

std::vector<RouteDefinition> appRoutes(AppRoutePages pages) {
  std::vector<RouteDefinition> routes;
  routes.push_back(shellRoute("/", pages.settingsMenu, "设置"));
  routes.push_back(shellRoute("/settings/appearance", pages.appearance, "外观与主题"));
  routes.push_back(redirect("/settings/theme", "/settings/appearance"));
  routes.push_back(shellRoute("/settings/general", pages.general, "通用设置"));
  routes.push_back(redirect("/settings/capture", "/settings/general"));
  routes.push_back(shellRoute("/settings/shortcuts", pages.shortcuts, "快捷键设置"));
  routes.push_back(shellRoute("/settings/engines", pages.engines, "本地模型"));
  routes.push_back(shellRoute("/settings/ai", pages.ai, "云端模型"));
  routes.push_back(shellRoute("/settings/capabilities", pages.capabilities, "模型能力"));
  routes.push_back(shellRoute("/account", pages.account, "账户"));
  routes.push_back(shellRoute("/account/devices", pages.devices, "登录设备"));
  routes.push_back(shellRoute("/about", pages.about, "关于"));
  routes.push_back({QStringLiteral("/capture-overlay"), RouteParent::root, std::nullopt,
                    [page = pages.captureOverlay](const RouteMatch&) {
                      return RoutePage{page ? page() : new PendingPage(QStringLiteral("截图")), RoutePageKind::plain};
                    }});
  routes.push_back({QStringLiteral("/color-picker-overlay"), RouteParent::root, std::nullopt,
                    [pages](const RouteMatch& match) {
                      // Any other extra counts as no request.
                      const bool isRequest = pages.isColorPickerRequest && match.extra.has_value() &&
                                             pages.isColorPickerRequest(match.extra);
                      const bool preserves = pages.capturePreservesMainSurface && pages.capturePreservesMainSurface();
                      QWidget* widget = pages.colorPicker ? pages.colorPicker(isRequest ? match.extra : std::any())
                                                          : new PendingPage(QStringLiteral("取色"));
                      return RoutePage{widget, colorPickerPageKind(isRequest, preserves)};
                    }});
  return routes;
}

}  // namespace app
