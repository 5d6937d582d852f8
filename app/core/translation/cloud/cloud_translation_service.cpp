#include "app/core/translation/cloud/cloud_translation_service.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

#include "app/core/ai/catalog/ai_gateway_targets.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "app/core/translation/cloud/cloud_translation_wire.h"

namespace app {

using Code = CloudTranslationFailureCode;

namespace {

constexpr std::chrono::seconds kSegmentTimeLimit{60};

const QString kCancelled = QStringLiteral("云端翻译已取消");
const QString kTimedOut = QStringLiteral("云端翻译响应超时，请稍后重试");
const QString kUnavailable = QStringLiteral("云端翻译服务暂时不可用，请稍后重试");
const QString kNoKey = QStringLiteral("请先在设置中配置云端翻译 API Key");

bool leadsToRepair(Code code) {
  return code == Code::invalidJson || code == Code::invalidOutput || code == Code::wrongTargetLanguage ||
         code == Code::emptyResponse;
}

void addTokens(std::optional<std::int64_t>& sum, const std::optional<std::int64_t>& value) {
  if (value) sum = sum.value_or(0) + *value;
}

}  // namespace

QString cloudTranslationFailureCodeName(CloudTranslationFailureCode code) {
  switch (code) {
    case Code::configurationMissing: return QStringLiteral("configurationMissing");
    case Code::unsupportedProvider: return QStringLiteral("unsupportedProvider");
    case Code::emptyResponse: return QStringLiteral("emptyResponse");
    case Code::invalidJson: return QStringLiteral("invalidJson");
    case Code::invalidOutput: return QStringLiteral("invalidOutput");
    case Code::wrongTargetLanguage: return QStringLiteral("wrongTargetLanguage");
    case Code::authenticationFailed: return QStringLiteral("authenticationFailed");
    case Code::rateLimited: return QStringLiteral("rateLimited");
    case Code::timedOut: return QStringLiteral("timedOut");
    case Code::cancelled: return QStringLiteral("cancelled");
    case Code::providerUnavailable: return QStringLiteral("providerUnavailable");
  }
  return QStringLiteral("providerUnavailable");
}

// The running translation of one request id.
struct CloudTranslationService::Operation {
  bool cancelled = false;
  std::map<int, common::CancelToken> calls;
  int nextCall = 0;

  void cancel(const QString& reason) {
    cancelled = true;
    for (auto& [id, handle] : calls)
      if (!handle.isCancelled()) handle.cancel(reason);
  }
};

struct CloudTranslationService::Progress {
  int segmentCount = 0;
  bool repairUsed = false;
  std::optional<std::int64_t> promptTokens;
  std::optional<std::int64_t> completionTokens;
};

QCoro::Task<CloudTranslationTransportResponse> AiChatCloudTranslationTransport::send(CloudTranslationTransportRequest request,
                                                                                     common::CancelToken cancel) {
  ai::AiGatewayMessage message{.role = QStringLiteral("user"), .content = request.userPrompt};
  ai::AiGatewayRequest call{.provider = aiProviderTarget(request.provider),
                            .model = aiModelTarget(request.model),
                            .messages = {std::move(message)},
                            .systemPrompt = request.systemPrompt,
                            .useCase = ai::AiGatewayUseCase::translation,
                            .thinkingMode = ai::AiThinkingMode::disabled};
  const ai::AiGatewayResponse response = co_await gateway_.send(std::move(call), std::move(cancel));
  co_return CloudTranslationTransportResponse{response.content, response.promptTokens, response.completionTokens};
}

CloudTranslationService::CloudTranslationService(AiProviderCatalogSource& catalog)
    : catalog_(catalog),
      gateway_(std::make_unique<ai::AiChatGateway>(catalog)),
      ownTransport_(std::make_unique<AiChatCloudTranslationTransport>(*gateway_)),
      transport_(*ownTransport_) {}

CloudTranslationService::CloudTranslationService(AiProviderCatalogSource& catalog, CloudTranslationTransport& transport)
    : catalog_(catalog), transport_(transport) {}

void CloudTranslationService::cancel(const QString& requestId) {
  const auto found = operations_.find(requestId);
  if (found != operations_.end()) found->second->cancel(QStringLiteral("cancelled"));
}

CloudTranslationFailure CloudTranslationService::mapFailure(std::exception_ptr error, const Operation& operation) {
  try {
    std::rethrow_exception(error);
  } catch (const CloudTranslationFailure& failure) {
    return failure;
  } catch (const ai::AiGatewayFailure& failure) {
    if (operation.cancelled) return CloudTranslationFailure(Code::cancelled, kCancelled, failure);
    switch (failure.code()) {
      case ai::AiFailureCode::configurationMissing: return CloudTranslationFailure(Code::configurationMissing, kNoKey, failure);
      case ai::AiFailureCode::authenticationFailed:
        return CloudTranslationFailure(Code::authenticationFailed, QStringLiteral("云端翻译 API Key 无效或无权访问当前模型"), failure);
      case ai::AiFailureCode::rateLimited:
        return CloudTranslationFailure(Code::rateLimited, QStringLiteral("云端翻译请求过于频繁，请稍后重试"), failure);
      case ai::AiFailureCode::timedOut: return CloudTranslationFailure(Code::timedOut, kTimedOut, failure);
      case ai::AiFailureCode::cancelled: return CloudTranslationFailure(Code::cancelled, kCancelled, failure);
      default: return CloudTranslationFailure(Code::providerUnavailable, kUnavailable, failure);
    }
  } catch (const ai::AiHttpError& http) {
    if (operation.cancelled || http.kind() == ai::AiHttpError::Kind::cancelled)
      return CloudTranslationFailure(Code::cancelled, kCancelled);
    if (http.isTimeout()) return CloudTranslationFailure(Code::timedOut, kTimedOut);
  } catch (...) {
  }
  if (operation.cancelled) return CloudTranslationFailure(Code::cancelled, kCancelled);
  return CloudTranslationFailure(Code::providerUnavailable, kUnavailable);
}

QCoro::Task<CloudTranslationTransportResponse> CloudTranslationService::sendOnce(CloudTranslationTransportRequest request,
                                                                                 Operation& operation) {
  if (operation.cancelled) throw CloudTranslationFailure(Code::cancelled, kCancelled);
  common::CancelToken handle;
  const int call = operation.nextCall++;
  operation.calls.emplace(call, handle);
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&timedOut, handle]() mutable {
    timedOut = true;
    handle.cancel(QStringLiteral("timeout"));
  });
  limit.start(kSegmentTimeLimit);
  std::exception_ptr error;
  CloudTranslationTransportResponse response;
  try {
    response = co_await transport_.send(std::move(request), handle);
  } catch (...) {
    error = std::current_exception();
  }
  limit.stop();
  operation.calls.erase(call);
  if (timedOut) throw CloudTranslationFailure(Code::timedOut, kTimedOut);
  if (error) std::rethrow_exception(error);
  co_return response;
}

QCoro::Task<CloudTranslationParsedOutput> CloudTranslationService::translateSegment(
    const CloudTranslationRequest& request, const CloudTranslationTransportRequest& base, const QString& segment,
    Operation& operation, Progress& progress) {
  std::optional<CloudTranslationFailure> first;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      if (progress.repairUsed) throw *first;
      progress.repairUsed = true;
    }
    CloudTranslationTransportRequest call = base;
    call.systemPrompt = CloudTranslationPrompt::system(request.tier, attempt, request.targetLanguage);
    call.userPrompt = CloudTranslationPrompt::user(request.sourceLanguage, request.targetLanguage, segment);
    try {
      const CloudTranslationTransportResponse response = co_await sendOnce(std::move(call), operation);
      addTokens(progress.promptTokens, response.promptTokens);
      addTokens(progress.completionTokens, response.completionTokens);
      CloudTranslationParsedOutput parsed = parseCloudTranslationAnswer(response.text);
      if (!matchesTargetLanguage(parsed.translatedText, request.targetLanguage))
        throw CloudTranslationFailure(Code::wrongTargetLanguage, QStringLiteral("云端翻译输出语言与目标语言不符，请重试"));
      co_return parsed;
    } catch (const CloudTranslationFailure& failure) {
      if (attempt > 0 || !leadsToRepair(failure.code())) throw;
      first = failure;
    }
  }
  throw *first;
}

QCoro::Task<CloudTranslationResult> CloudTranslationService::run(CloudTranslationRequest request,
                                                                std::shared_ptr<Operation> operation, Progress& progress) {
  if (request.requestId.trimmed().isEmpty() || request.providerId.trimmed().isEmpty() || request.modelId.trimmed().isEmpty())
    throw CloudTranslationFailure(Code::configurationMissing, QStringLiteral("云端翻译配置不完整，请先选择供应商和模型"));
  if (request.text.trimmed().isEmpty()) throw CloudTranslationFailure(Code::emptyResponse, QStringLiteral("请输入原文"));
  const ConfiguredAiCatalog catalog = co_await catalog_.load();
  if (operation->cancelled) throw CloudTranslationFailure(Code::cancelled, kCancelled);
  const ConfiguredAiProvider* provider = catalog.providerById(request.providerId);
  if (!provider || !provider->enabled || !provider->credentialReady)
    throw CloudTranslationFailure(Code::configurationMissing, kNoKey);
  if (provider->presetId == QLatin1String(kTencentProfessionalOcrPresetId) ||
      provider->apiFormat != ConfiguredAiApiFormat::chatCompletions)
    throw CloudTranslationFailure(Code::unsupportedProvider, QStringLiteral("当前供应商不支持云端大模型翻译"));
  const ConfiguredAiModel* model = nullptr;
  for (const ConfiguredAiModel& m : provider->models)
    if (m.id == request.modelId) {
      model = &m;
      break;
    }
  if (!model || !model->capabilities.contains(CloudModelCapability::textInput) ||
      !model->capabilities.contains(CloudModelCapability::translation))
    throw CloudTranslationFailure(Code::unsupportedProvider, QStringLiteral("当前云端翻译模型未声明支持文本翻译，请重新选择模型"));

  const std::vector<CloudSegment> segments = splitCloudSegments(request.text);
  progress.segmentCount = int(segments.size());
  const CloudTranslationTransportRequest base{*provider, *model, {}, {}};
  std::vector<QString> translations;
  std::vector<QString> separators;
  QString detected;
  QStringList warnings;
  for (const CloudSegment& segment : segments) {
    if (operation->cancelled) throw CloudTranslationFailure(Code::cancelled, kCancelled);
    const CloudTranslationParsedOutput parsed = co_await translateSegment(request, base, segment.text, *operation, progress);
    if (translations.empty()) detected = parsed.detectedSourceLanguage;
    translations.push_back(parsed.translatedText);
    separators.push_back(segment.separator);
    for (const QString& warning : parsed.warnings)
      if (!warnings.contains(warning)) warnings.push_back(warning);
  }
  const QString joined = joinCloudSegments(translations, separators);
  if (joined.trimmed().isEmpty()) throw CloudTranslationFailure(Code::emptyResponse, QStringLiteral("云端翻译返回了空译文"));
  co_return CloudTranslationResult{joined, detected, warnings};
}

QCoro::Task<CloudTranslationOutcome> CloudTranslationService::translate(CloudTranslationRequest request) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  auto operation = std::make_shared<Operation>();
  if (const auto running = operations_.find(request.requestId); running != operations_.end())
    running->second->cancel(QStringLiteral("superseded"));
  operations_[request.requestId] = operation;

  Progress progress;
  CloudTranslationOutcome outcome;
  try {
    outcome.result = co_await run(request, operation, progress);
  } catch (...) {
    outcome.failure = mapFailure(std::current_exception(), *operation);
  }
  if (const auto registered = operations_.find(request.requestId);
      registered != operations_.end() && registered->second == operation)
    operations_.erase(registered);

  outcome.timing.durationMs = stopwatch.elapsed();
  outcome.timing.totalElapsedMs = stopwatch.elapsed();
  outcome.timing.segmentCount = progress.segmentCount;
  outcome.timing.repairUsed = progress.repairUsed;
  outcome.timing.promptTokens = progress.promptTokens;
  outcome.timing.completionTokens = progress.completionTokens;
  outcome.request = std::move(request);
  co_return outcome;
}

}  // namespace app
