#pragma once

#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <vector>

#include "app/app/router/app_router.h"

namespace app {

// The pages behind the main window's routes. A page that no area provides yet shows as a
// pending page with its title.
struct AppRoutePages {
  using Page = std::function<QWidget*()>;
  Page settingsMenu, appearance, general, shortcuts, engines, ai, capabilities, account, devices, about, captureOverlay;
  // Given the route's extra when it is a colour picker request, else an empty value.
  std::function<QWidget*(const std::any& request)> colorPicker;
  // Whether a route extra is a colour picker request.
  std::function<bool(const std::any& extra)> isColorPickerRequest;
  // The capture state keeps the main surface (the colour picker then overlays it).
  std::function<bool()> capturePreservesMainSurface;
};

// An overlay page when there is a request or the capture keeps the main surface; else plain.
RoutePageKind colorPickerPageKind(bool isRequest, bool preservesMainSurface);

// The route table, in the router's order.
std::vector<RouteDefinition> appRoutes(AppRoutePages pages);

}  // namespace app
