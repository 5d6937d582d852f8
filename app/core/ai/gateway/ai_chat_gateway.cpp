#include "app/core/ai/gateway/ai_chat_gateway.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <map>

#include "app/core/ai/gateway/ai_chat_completions_wire.h"
#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "app/core/ai/gateway/ai_messages_wire.h"
#include "app/core/ai/gateway/ai_provider_kinds.h"
#include "app/core/ai/gateway/ai_reply_wire.h"
#include "app/core/ai/gateway/ai_responses_wire.h"
#include "app/core/ai/gateway/ai_sse_parser.h"
#include "app/core/ai/gateway/ai_stream_decoder.h"
#include "app/core/ai/gateway/ai_wire_content.h"
#include "common/background_work.h"

#include <qcoro/qcorotimer.h>

namespace app::ai {
namespace {

using common::Json;

// Hands the event loop a turn after this much work, so a flood never holds a frame up: the
// decoder's share of a turn, which also draws what arrived (about 8 ms) and paints it.
constexpr std::chrono::milliseconds kDecodeSlice{4};

AiGatewayFailure failure(AiFailureCode code, const char* message, bool retryable, AiGatewayFailure::Details details = {}) {
  return AiGatewayFailure(code, QString::fromUtf8(message), retryable, std::move(details));
}

AiGatewayFailure emptyResponse() { return failure(AiFailureCode::emptyResponse, "AI 供应商返回了空响应", true); }

AiGatewayFailure withBody(AiFailureCode code, const char* message, bool retryable, const QString& detail, const char* category) {
  AiGatewayFailure::Details details;
  details.providerResponseBody = redactAiDiagnostics(detail);
  details.category = QString::fromLatin1(category);
  return failure(code, message, retryable, std::move(details));
}

std::optional<QString> requestIdOf(const AiHttpExchange& exchange) {
  auto id = exchange.header("x-request-id");
  return id ? id : exchange.header("request-id");
}

bool isJsonReply(const AiHttpExchange& exchange) {
  return exchange.header("content-type").value_or(QString()).toLower().contains(QLatin1String("json"));
}

// An error reply's body as the classification reads it: decoded JSON when the reply says JSON.
QString errorBody(const AiHttpExchange& exchange, const QByteArray& bytes) {
  if (isJsonReply(exchange))
    if (auto parsed = common::parseJson(std::string_view(bytes.constData(), bytes.size()))) return errorReplyText(*parsed);
  return QString::fromUtf8(bytes);
}

// The failure of a reply whose status is not 2xx, read up to the body limit.
QCoro::Task<AiGatewayFailure> statusFailure(AiHttpExchange& exchange, int status, qsizetype limit, bool decodeJson) {
  const QByteArray bytes = co_await exchange.readBody(limit);
  const QString body = decodeJson ? errorBody(exchange, bytes) : QString::fromUtf8(bytes);
  co_return AiGatewayFailure::fromResponse(status, body, requestIdOf(exchange), retryAfterSeconds(exchange.header("retry-after")));
}

AiHttpExchange::Timeouts timeoutsOf(const AiProviderTarget& provider) {
  const std::chrono::milliseconds each(std::max(1, provider.timeoutSeconds) * 1000LL);
  return {each, each, each};
}

AiHttpExchange::Headers headersFor(const AiProviderTarget& provider, const QString& key, bool streaming) {
  AiHttpExchange::Headers headers{{"Content-Type", "application/json"}};
  if (streaming) headers.emplace_back("Accept", "text/event-stream");
  if (provider.apiFormat == ConfiguredAiApiFormat::anthropicMessages) {
    headers.emplace_back("x-api-key", key.toUtf8());
    headers.emplace_back("anthropic-version", "2023-06-01");
  } else {
    headers.emplace_back("Authorization", "Bearer " + key.toUtf8());
  }
  return headers;
}

QByteArray bodyFor(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments, bool streaming) {
  Json body;
  switch (request.provider.apiFormat) {
    case ConfiguredAiApiFormat::chatCompletions: body = buildChatCompletionsBody(request, attachments, streaming); break;
    case ConfiguredAiApiFormat::responses: body = buildResponsesBody(request, attachments); break;
    case ConfiguredAiApiFormat::anthropicMessages: body = buildMessagesBody(request, attachments); break;
  }
  return QByteArray::fromStdString(common::writeJson(body));
}

// Written off the window's loop: a history that holds a huge reply takes longer than a frame. The
// work owns copies, so a caller that drops the request meanwhile leaves it nothing dangling.
QCoro::Task<QByteArray> writeBody(AiGatewayRequest request, std::vector<AiMessageAttachments> attachments, bool streaming) {
  auto writing = common::runInBackground([request = std::move(request), attachments = std::move(attachments), streaming] {
    return bodyFor(request, attachments, streaming);
  });
  co_return co_await writing;
}

AiGatewayResponse parseReply(ConfiguredAiApiFormat format, const Json& reply, std::int64_t elapsedMs) {
  switch (format) {
    case ConfiguredAiApiFormat::chatCompletions: return parseChatCompletions(reply, elapsedMs);
    case ConfiguredAiApiFormat::responses: return parseResponses(reply, elapsedMs);
    case ConfiguredAiApiFormat::anthropicMessages: return parseMessages(reply, elapsedMs);
  }
  throw std::logic_error("unknown wire format");
}

// The failure for an error raised after the checks of a send.
AiGatewayFailure sendFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AiGatewayFailure& failure) {
    return failure;
  } catch (const AiHttpError& httpError) {
    return failureForHttpError(httpError);
  } catch (const AiToolArgumentsTooDeep& deep) {
    return nestedTooDeep(QString::fromUtf8(deep.what()));
  } catch (const AiAttachmentError& attachment) {
    if (attachment.kind() == AiAttachmentError::Kind::textUnavailable)
      return failure(AiFailureCode::providerUnavailable, "AI 请求文本附件不可用，请重新添加附件", false);
    return failure(AiFailureCode::providerUnavailable, "AI 请求附件读取失败，请重新添加附件", false);
  } catch (const std::exception& other) {
    return withBody(AiFailureCode::providerUnavailable, "AI 返回格式异常或请求处理失败，请查看错误日志", false,
                    QString::fromUtf8(other.what()), "responseFormat");
  }
}

AiGatewayFailure streamFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AiGatewayFailure& failure) {
    return failure;
  } catch (const AiHttpError& httpError) {
    return failureForHttpError(httpError);
  } catch (const AiSseLimitError& limit) {
    return withBody(AiFailureCode::providerUnavailable, "AI 流式输出的单行或单个事件超过大小上限，已停止接收并保留收到的内容", false,
                    QString::fromUtf8(limit.what()), "tooLarge");
  } catch (const std::exception& other) {
    return withBody(AiFailureCode::providerUnavailable, "AI 流式输出中断或返回格式异常，已保留收到的内容；请查看错误日志", true,
                    QString::fromUtf8(other.what()), "streamInterrupted");
  }
}

}  // namespace

void validateCapabilities(const AiGatewayRequest& request) {
  if (!request.provider.enabled || !request.model.enabled)
    throw failure(AiFailureCode::configurationMissing, "当前供应商或模型已关闭，请重新启用后再试", false);
  const AiModelTarget& model = request.model;
  switch (request.useCase) {
    case AiGatewayUseCase::translation:
      if (!model.supportsTranslation)
        throw failure(AiFailureCode::unsupportedInput, "当前云端翻译模型未声明支持文本输入和翻译", false);
      return;
    case AiGatewayUseCase::ocr:
      if (!model.supportsOcr) throw failure(AiFailureCode::unsupportedInput, "当前云端模型未声明支持图片输入和 OCR", false);
      return;
    case AiGatewayUseCase::chat: break;
  }
  const bool images = std::any_of(request.messages.begin(), request.messages.end(), [](const AiGatewayMessage& m) {
    return std::any_of(m.attachments.begin(), m.attachments.end(), isImageAttachment);
  });
  if (images && !model.supportsImageChat)
    throw failure(AiFailureCode::unsupportedInput,
                  "当前模型不支持图片输入，请切换到支持图片的模型，或仅发送识别后的文字。", false);
  if (!images && !model.supportsTextChat)
    throw failure(AiFailureCode::unsupportedInput, "当前模型未声明支持文本 AI 问答，请重新选择模型", false);
}

AiGatewayResponse restoreInternalToolNames(AiGatewayResponse response, const std::vector<AiToolWireDefinition>& tools) {
  if (response.toolCalls.empty() || tools.empty()) return response;
  std::map<QString, QString> internal;
  for (const AiToolWireDefinition& tool : tools) internal[aiAgentToolWireName(tool.name)] = tool.name;
  std::vector<AiAgentToolCall> calls = response.toolCalls;
  for (AiAgentToolCall& call : calls)
    if (const auto it = internal.find(call.name); it != internal.end()) call.name = it->second;
  return response.copyWith(std::move(calls));
}

AiGatewayFailure failureForHttpError(const AiHttpError& error) {
  if (error.kind() == AiHttpError::Kind::cancelled) return failure(AiFailureCode::cancelled, "已取消 AI 请求", false);
  if (error.kind() == AiHttpError::Kind::tooLarge) return replyTooLarge(AiReplyLimits{}, false);
  const char* kind = "connectionError";
  switch (error.kind()) {
    case AiHttpError::Kind::connectTimeout: kind = "connectionTimeout"; break;
    case AiHttpError::Kind::sendTimeout: kind = "sendTimeout"; break;
    case AiHttpError::Kind::receiveTimeout: kind = "receiveTimeout"; break;
    case AiHttpError::Kind::progressTimeout: kind = "dripTimeout"; break;
    case AiHttpError::Kind::totalTimeout: kind = "totalTimeout"; break;
    default: break;
  }
  const QString detail = QString::fromLatin1(kind) + QStringLiteral(": ") +
                         (error.message().isEmpty() ? QStringLiteral("未返回详情") : error.message());
  if (error.isTimeout())
    return withBody(AiFailureCode::timedOut, "AI 供应商响应超时，请稍后重试", true, detail, "timeout");
  return withBody(AiFailureCode::providerUnavailable, "无法连接 AI 供应商，请检查网络或地址", true, detail, "connection");
}

bool AiChatGateway::supportsStreaming(const AiGatewayRequest& request) {
  return request.tools.empty() && request.provider.apiFormat == ConfiguredAiApiFormat::chatCompletions &&
         isDeepSeekProvider(request.provider);
}

QCoro::Task<QString> AiChatGateway::checkAndReadKey(const AiGatewayRequest& request) {
  validateCapabilities(request);
  // Keys never travel in clear: only loopback hosts may be reached without TLS.
  if (!isAllowedProviderUrl(aiEndpoint(request.provider)))
    throw failure(AiFailureCode::configurationMissing, "AI 接口地址必须使用 HTTPS（仅本机地址可使用 HTTP），请在设置中修改", false);
  const std::optional<QString> key = co_await keys_.readApiKey(request.provider.id);
  if (!key || key->isEmpty()) throw failure(AiFailureCode::configurationMissing, "请先在设置中配置 AI API Key", false);
  co_return *key;
}

QCoro::Task<AiGatewayResponse> AiChatGateway::send(AiGatewayRequest request, common::CancelToken cancel) {
  // Copied before the first wait: a gateway may go while its replies are still on the way.
  const AiReplyLimits limits = limits_;
  const QString key = co_await checkAndReadKey(request);
  if (request.provider.apiFormat == ConfiguredAiApiFormat::anthropicMessages) checkMiniMaxMessagesRequest(request);
  QElapsedTimer stopwatch;
  stopwatch.start();
  std::exception_ptr error;
  try {
    auto attachments = co_await loadMessageAttachments(request.messages, request.imageCache);
    auto writing = writeBody(request, std::move(attachments), false);
    const QByteArray requestBody = co_await writing;
    const AiHttpExchange::Timeouts timeouts = timeoutsOf(request.provider);
    // A stop while the body was written ends here: the exchange refuses a cancelled token.
    AiHttpExchange exchange(QUrl(aiEndpoint(request.provider)), headersFor(request.provider, key, false), requestBody,
                            timeouts, cancel);
    co_await exchange.waitForHeaders();
    // The whole body within one time-out of its headers: a drip must not hold the turn open.
    exchange.requireProgressWithin(timeouts.receive);
    const int status = exchange.status().value_or(500);
    if (status < 200 || status > 299) {
      // Awaited into a value first: this compiler mishandles a throw of an awaited expression.
      const AiGatewayFailure refused = co_await statusFailure(exchange, status, limits.bodyBytes, true);
      throw refused;
    }
    QByteArray body;
    try {
      body = co_await exchange.readWholeBody(limits.bodyBytes);
    } catch (const AiHttpError& cut) {
      if (cut.kind() == AiHttpError::Kind::tooLarge) throw replyTooLarge(limits, false);
      throw;
    }
    const std::int64_t elapsedMs = stopwatch.elapsed();
    // Decoded off the window's loop: a body of many megabytes or calls takes longer than a frame,
    // and one with too many calls goes there too.
    const ConfiguredAiApiFormat format = request.provider.apiFormat;
    auto decoding = common::runInBackground([body = std::move(body), contentType = exchange.header("content-type"), format,
                                             elapsedMs, limits]() mutable {
      const common::Json reply = replyObjectOf(body, contentType);
      body = QByteArray();  // parsed: a reply of tens of megabytes is not held twice while its calls are read
      AiGatewayResponse response = parseReply(format, reply, elapsedMs);
      if (response.toolCalls.size() > limits.toolCalls) throw tooManyToolCalls(response.toolCalls.size(), limits);
      return response;
    });
    AiGatewayResponse response = co_await decoding;
    co_return restoreInternalToolNames(std::move(response), request.tools);
  } catch (...) {
    error = std::current_exception();
  }
  throw sendFailure(error);
}

QCoro::AsyncGenerator<AiGatewayStreamEvent> AiChatGateway::stream(AiGatewayRequest request, common::CancelToken cancel) {
  if (!supportsStreaming(request))
    throw failure(AiFailureCode::unsupportedInput, "当前 AI 供应商暂不支持流式输出", false);
  const AiReplyLimits limits = limits_;
  const QString key = co_await checkAndReadKey(request);
  QElapsedTimer stopwatch;
  stopwatch.start();
  std::exception_ptr error;
  AiChatCompletionsStreamDecoder decoder;
  try {
    auto attachments = co_await loadMessageAttachments(request.messages, request.imageCache);
    auto writing = writeBody(request, std::move(attachments), true);
    const QByteArray body = co_await writing;
    AiHttpExchange::Timeouts timeouts = timeoutsOf(request.provider);
    timeouts.total = timeouts.receive * limits.streamDeadlineFactor;
    AiHttpExchange exchange(QUrl(aiEndpoint(request.provider)), headersFor(request.provider, key, true), body, timeouts,
                            cancel);
    co_await exchange.waitForHeaders();
    const int status = exchange.status().value_or(500);
    if (status < 200 || status > 299) {
      // Awaited into a value first: this compiler mishandles a throw of an awaited expression.
      const AiGatewayFailure refused = co_await statusFailure(exchange, status, limits.bodyBytes, false);
      throw refused;
    }
    if (isHtmlReply(exchange.header("content-type"), {})) {
      const QByteArray page = co_await exchange.readBody(64 << 10);
      throw htmlReply(page);
    }
    // Every line (a keep-alive comment too) must end within one time-out of the last.
    exchange.requireProgressWithin(timeouts.receive);
    AiSseParser parser(limits.sse);
    std::vector<AiGatewayStreamEvent> events;
    qsizetype textUnits = 0;
    std::exception_ptr stop;  // raised by a payload: the events before it are still handed on
    const AiSseParser::Sink sink = [&](std::string_view payload) {
      if (stop) return;
      try {
        if (auto event = decoder.process(payload)) {
          textUnits += event->contentDelta.size() + event->reasoningDelta.size();
          if (textUnits > limits.textUnits) throw replyTooLarge(limits, true);
          events.push_back(std::move(*event));
        }
      } catch (...) {
        stop = std::current_exception();
      }
    };
    bool anyBytes = false;
    qsizetype received = 0;
    QElapsedTimer slice;
    slice.start();
    while (true) {
      const QByteArray chunk = co_await exchange.nextChunk();
      events.clear();
      received += chunk.size();
      const std::size_t linesBefore = parser.linesEnded();
      try {
        if (received > limits.bodyBytes) throw replyTooLarge(limits, true);
        if (chunk.isEmpty()) parser.finish(sink);
        else parser.feed(std::string_view(chunk.constData(), chunk.size()), sink);
      } catch (...) {
        if (!stop) stop = std::current_exception();
      }
      if (parser.linesEnded() != linesBefore) exchange.reportProgress();
      anyBytes = anyBytes || !chunk.isEmpty();
      for (AiGatewayStreamEvent& event : events) co_yield std::move(event);
      if (stop) std::rethrow_exception(stop);
      if (chunk.isEmpty()) break;
      if (slice.elapsed() >= kDecodeSlice.count()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        slice.restart();
      }
    }
    if (!anyBytes) throw emptyResponse();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) throw streamFailure(error);
  if (!decoder.contentReceived()) throw emptyResponse();
  const std::int64_t elapsedMs = stopwatch.elapsed();
  if (!decoder.endMarked())
    throw failure(AiFailureCode::providerUnavailable, "AI 流式输出未正常结束，已保留收到的内容；请检查网络后重试", true,
                  {.category = QStringLiteral("streamInterrupted")});
  AiGatewayStreamEvent final;
  final.done = true;
  final.elapsedMs = elapsedMs;
  final.promptTokens = decoder.promptTokens();
  final.completionTokens = decoder.completionTokens();
  co_yield final;
}

}  // namespace app::ai
