#include "app/core/tool_windows/widgets/tool_window_opacity.h"

#include <algorithm>

#include "app/shared/widgets/view_environment.h"

namespace app {

double toolWindowEffectiveOpacity(const QWidget* widget) {
  const ViewEnvironment* env = ViewEnvironment::of(widget);
  return env && env->toolWindowOpacity() ? std::clamp(*env->toolWindowOpacity(), 0.0, 1.0) : 1.0;
}

}  // namespace app
