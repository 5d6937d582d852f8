// The translation methods of InferenceHost: loadTranslationModel, runTranslation,
// cancelTranslation and unloadTranslation, and the completions of their jobs.
#include <algorithm>
#include <utility>

#include "common/json_fields.h"
#include "host/inference/channel_arguments.h"
#include "host/inference/decoding_config.h"
#include "host/inference/inference_host.h"

namespace host {

namespace {

constexpr char kBadArgs[] = "TRANSLATION_BAD_ARGS";
constexpr char kNoSession[] = "TRANSLATION_NO_SESSION";
constexpr char kUnknownSession[] = "Unknown translation sessionId.";
constexpr char kInvalidConfig[] = "Invalid translation decodingConfig.";
constexpr std::int64_t kMaxNewTokens = 8192;

// The plan's thread count when it lies in 1..hardwareThreads, else `fallback`.
std::int32_t planThreads(std::optional<std::int64_t> given, int hardwareThreads, std::int32_t fallback) {
  const std::int64_t value = given.value_or(0);
  return value >= 1 && value <= std::max(1, hardwareThreads) ? static_cast<std::int32_t>(value) : fallback;
}

std::string nonEmptyOr(std::optional<std::string> value, const char* fallback) {
  return value && !value->empty() ? *value : fallback;
}

std::string readPriority(const common::Json& arguments) {
  std::string priority = common::stringOf(arguments, "priority").value_or("");
  return priority.empty() ? "interactive" : priority;
}

}  // namespace

void InferenceHost::handleLoadTranslationModel(const Json& arguments, Reply reply) {
  const int hardwareThreads = std::max(1, logicalProcessors_);
  TranslationLoadRequest request;
  request.path = common::stringOf(arguments, "path").value_or("");
  request.modelId = common::stringOf(arguments, "modelId").value_or("");
  request.promptFamily = common::stringOf(arguments, "promptFamily").value_or("");
  // A plan that is no map has no members.
  const common::Json& plan = common::memberOrNull(arguments, "executionPlan");
  request.cpuThreads = planThreads(common::integerOf(plan, "cpu_threads"), hardwareThreads, std::max(1, hardwareThreads / 2));
  request.cpuBatchThreads = planThreads(common::integerOf(plan, "cpu_threads_batch"), hardwareThreads, 0);
  const std::int64_t contextTokens = common::integerOf(plan, "context_tokens").value_or(0);
  request.contextTokens = contextTokens > 0 && contextTokens <= INT32_MAX ? static_cast<std::int32_t>(contextTokens) : 0;
  request.planRequestId = nonEmptyOr(common::stringOf(plan, "request_id"), "translation-load");
  request.taskKind = nonEmptyOr(common::stringOf(plan, "task_kind"), "translation");
  request.requestedBackend = nonEmptyOr(common::stringOf(plan, "backend"), "cpu");
  request.requestedPriority = readPriority(arguments);
  const DecodingConfig config = parseDecodingConfig(arguments);

  if (request.path.empty() || request.modelId.empty() || request.promptFamily.empty()) {
    reply.error(kBadArgs, "loadTranslationModel requires path, modelId and promptFamily.");
    return;
  }
  if (!isValidDecodingConfig(config)) {
    reply.error(kBadArgs, kInvalidConfig);
    return;
  }
  std::int64_t pendingId = 0;
  {
    std::lock_guard lock(mutex_);
    if (refuseWhenTornDown(reply)) return;
    pendingId = nextLoadId_++;
    pendingTranslationLoads_.emplace(pendingId, std::move(reply));
  }
  auto work = [request = std::move(request)](TranslationLoadCompletion& completion) {
    runTranslationLoadJob(request, completion);
  };
  startPendingJob(pendingTranslationLoads_, pendingId, std::move(work), &InferenceHost::completeTranslationLoad,
                  "TRANSLATION_LOAD_FAILED", "Unable to start translation load worker.");
}

void InferenceHost::handleRunTranslation(const Json& arguments, Reply reply) {
  const std::int64_t sessionId = common::integerOf(arguments, "sessionId").value_or(0);
  TranslationRunRequest request;
  request.requestId = common::stringOf(arguments, "requestId").value_or("");
  request.prompt.text = common::stringOf(arguments, "text").value_or("");
  request.sourceLanguage = common::stringOf(arguments, "sourceLanguage").value_or("");
  request.targetLanguage = common::stringOf(arguments, "targetLanguage").value_or("");
  request.prompt.sourcePromptCode = common::stringOf(arguments, "sourcePromptCode").value_or("");
  request.prompt.targetPromptCode = common::stringOf(arguments, "targetPromptCode").value_or("");
  request.prompt.sourcePromptName = common::stringOf(arguments, "sourcePromptName").value_or("");
  request.prompt.targetPromptName = common::stringOf(arguments, "targetPromptName").value_or("");
  request.prompt.translationContext = common::stringOf(arguments, "translationContext").value_or("");
  request.prompt.promptVariant = common::stringOf(arguments, "promptVariant").value_or("");
  const std::int64_t maxNewTokens = common::integerOf(arguments, "maxNewTokens").value_or(0);
  request.deadlineAtMs = common::integerOf(arguments, "deadlineAtMs").value_or(0);
  request.priority = readPriority(arguments);
  request.decodingConfig = parseDecodingConfig(arguments);

  const PromptRequest& p = request.prompt;
  if (sessionId < 1 || request.requestId.empty() || p.text.empty() || request.sourceLanguage.empty() ||
      request.targetLanguage.empty() || p.sourcePromptCode.empty() || p.targetPromptCode.empty() ||
      p.sourcePromptName.empty() || p.targetPromptName.empty() || maxNewTokens < 1 || maxNewTokens > kMaxNewTokens) {
    reply.error(kBadArgs, "runTranslation received invalid arguments.");
    return;
  }
  if (!isValidDecodingConfig(request.decodingConfig)) {
    reply.error(kBadArgs, kInvalidConfig);
    return;
  }
  request.maxNewTokens = static_cast<std::uint64_t>(maxNewTokens);
  std::string key = makeTranslationRequestKey(sessionId, request.requestId);
  auto cancelled = std::make_shared<std::atomic<bool>>(false);

  std::shared_ptr<TranslationNativeRuntime> runtime;
  std::int64_t pendingId = 0;
  {
    std::lock_guard lock(mutex_);
    auto session = findSession(translationSessions_, sessionId, reply, kNoSession, kUnknownSession);
    if (session == translationSessions_.end()) return;
    if (runningTranslations_.count(key) != 0) {
      reply.error("TRANSLATION_DUPLICATE_REQUEST", "A translation request with this id is already running.");
      return;
    }
    runtime = session->second;
    pendingId = nextRunId_++;
    pendingTranslationRuns_.emplace(pendingId, std::move(reply));
    runningTranslations_.emplace(key, cancelled);
  }
  auto work = [runtime = std::move(runtime), cancelled, key, request = std::move(request)](
                  TranslationRunCompletion& completion) {
    completion.requestKey = key;
    runTranslationRunJob(*runtime, request, *cancelled, completion);
  };
  if (!startJob(makeJob(pendingId, std::move(work), &InferenceHost::completeTranslationRun))) {
    {
      std::lock_guard lock(mutex_);
      runningTranslations_.erase(key);
    }
    if (auto stored = takePending(pendingTranslationRuns_, pendingId)) {
      stored->error("TRANSLATION_RUN_FAILED", "Unable to start translation worker.");
    }
  }
}

void InferenceHost::handleCancelTranslation(const Json& arguments, Reply reply) {
  const std::int64_t sessionId = common::integerOf(arguments, "sessionId").value_or(0);
  const std::string requestId = common::stringOf(arguments, "requestId").value_or("");
  if (sessionId < 1 || requestId.empty()) {
    reply.error(kBadArgs, "cancelTranslation received invalid arguments.");
    return;
  }
  const std::string key = makeTranslationRequestKey(sessionId, requestId);
  {
    std::lock_guard lock(mutex_);
    // The entry stays: the run's completion removes it.
    if (auto it = runningTranslations_.find(key); it != runningTranslations_.end()) it->second->exchange(true);
  }
  reply.success(nullptr);
}

void InferenceHost::handleUnloadTranslation(const Json& arguments, Reply reply) {
  const std::int64_t sessionId = common::integerOf(arguments, "sessionId").value_or(0);
  if (sessionId < 1) {
    reply.error(kBadArgs, "unloadTranslation requires a valid sessionId.");
    return;
  }
  const std::string prefix = std::to_string(sessionId) + ":";
  std::shared_ptr<TranslationNativeRuntime> runtime;
  {
    std::lock_guard lock(mutex_);
    auto session = findSession(translationSessions_, sessionId, reply, kNoSession, kUnknownSession);
    if (session == translationSessions_.end()) return;
    runtime = std::move(session->second);
    translationSessions_.erase(session);
    for (auto it = runningTranslations_.begin(); it != runningTranslations_.end();) {
      if (it->first.compare(0, prefix.size(), prefix) == 0) {
        it->second->exchange(true);
        it = runningTranslations_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Destroying a model takes a while: it happens on a thread of its own, or on the last job that
  // still holds the runtime.
  // When no thread can be started, the reference goes here with the job.
  startJob([runtime = std::move(runtime)]() mutable -> std::function<void()> {
    runtime.reset();
    return {};
  });
  reply.success(nullptr);
}

void InferenceHost::completeTranslationLoad(const TranslationLoadCompletion& completion) {
  auto claimed = claimLoadCompletion(pendingTranslationLoads_, completion.pendingId,
                                     completion.ok ? completion.runtime : nullptr, translationSessions_);
  if (!claimed) return;
  auto& [reply, sessionId] = *claimed;
  if (sessionId == 0) {
    reply.error(kTranslationLoadFailed, kTranslationLoadFailedMessage, translationLoadFailureDetails());
    return;
  }
  reply.success(translationLoadReply(sessionId, completion.runtime->report, cpuCapEvidence()));
}

void InferenceHost::completeTranslationRun(const TranslationRunCompletion& completion) {
  std::optional<Reply> reply = claimCompletion(pendingTranslationRuns_, completion.pendingId,
                                               [&] { runningTranslations_.erase(completion.requestKey); });
  if (!reply) return;
  if (!completion.ok) {
    reply->error(QString::fromStdString(runFailureCode(completion.output)), kTranslationRunFailedMessage,
                 runFailureDetails(completion.output, cpuCapEvidence()));
    return;
  }
  reply->success(translationRunReply(completion.output, cpuCapEvidence()));
}

}  // namespace host
