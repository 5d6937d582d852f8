#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>
#include <QString>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "common/json.h"

namespace platform {
class MethodChannel;
}

namespace app {

class ChannelError;

// The host translation runtime's channel: its calls, its replies' execution reports and its errors.

// One call on the host's translation runtime: the reply value (null for none), a ChannelError for
// an error reply.
using HostTranslationCall = std::function<QCoro::Task<common::Json>(QString method, common::Json arguments)>;
HostTranslationCall hostTranslationCall(std::shared_ptr<platform::MethodChannel> channel);

// The execution report of a host reply, completed from the plan and the reply's own fields.
common::Json executionReportFromNative(const common::Json& reply, const QString& modelId, const InferenceExecutionPlan& plan,
                                       InferencePriority priority);
// The failure of a host error reply, with the caller's elapsed time and lease wait.
TranslationRuntimeFailure runtimeFailureFromChannelError(const ChannelError& error, qint64 elapsedMs, qint64 queueWaitMs);

}  // namespace app
