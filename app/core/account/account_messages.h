#pragma once

// The account's messages, each declared once: name, request, reply and codec.
#include "app/core/account/account_message_names.h"
#include "app/core/account/session/feedback_messages.h"
#include "app/core/foundation/messaging/message.h"

namespace app {

inline constexpr Message<account::FeedbackSubmitRequest, account::FeedbackReceipt> kAccountFeedback{
    kAccountFeedbackSubmit,
    {&account::decodeFeedbackSubmitRequest, &account::encodeFeedbackSubmitRequest},
    {&account::decodeFeedbackSubmitReply, &account::encodeFeedbackSubmitReply}};

}  // namespace app
