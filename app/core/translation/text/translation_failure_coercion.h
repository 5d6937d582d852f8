#pragma once

#include <exception>

#include "app/core/translation/text/translation_failure.h"

namespace app {

// Any error caught at the service boundary as a member of the failure family: family members as
// they are, host-runtime failures by stage and code, pipeline cancellation as cancelled, anything
// else by the first family code (in fromCode order) found in its text. The result of a mapping
// carries no detail.
TranslationFailure coerceTranslationFailure(const std::exception_ptr& error);

}  // namespace app
