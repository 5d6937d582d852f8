#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/app/router/pending_page.h"

namespace app {

class MainWindowServicesInBuild;

// Why the local models page cannot run and what fixes it: a models folder that cannot hold models
// is replaced by one the user chooses (or, when the environment names it, corrected there); before
// the start-up reaches the local models the page is tried again.
PageUnavailableReason localModelsUnavailable(MainWindowServicesInBuild& services,
                                             std::function<QCoro::Task<std::optional<QString>>()> chooseFolder,
                                             std::function<AppRouter*()> router);

}  // namespace app
