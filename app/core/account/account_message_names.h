#pragma once

// The account's messages to the main window.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kAccountFeedbackSubmit{"account.feedbackSubmit"};

}  // namespace app
