#include "app/core/ocr/cloud/cloud_ocr_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ocr/cloud/cloud_ocr_response_parser.h"
#include "common/async_event.h"

namespace app {

namespace {

using Code = CloudOcrFailureCode;

const QString kUnavailable = QStringLiteral("云端 OCR 服务暂不可用，请稍后重试");
const QString kCancelled = QStringLiteral("已取消云端 OCR 请求");
const QString kTimedOut = QStringLiteral("云端 OCR 网络请求超时，请稍后重试");
const QString kNoCredential = QStringLiteral("请先配置云端 OCR 凭证，未授权时不会上传图片");
const QString kModelUnsupported = QStringLiteral("当前云端模型未声明支持图片输入和 OCR");

bool servesVisionOcr(const ConfiguredAiProvider& provider) {
  return provider.enabled && provider.presetId != QLatin1String(kTencentProfessionalOcrPresetId) &&
         provider.apiFormat == ConfiguredAiApiFormat::chatCompletions;
}

QString aliasOf(const ConfiguredAiModel& model) {
  const QString name = model.name.trimmed();
  return name.isEmpty() ? model.id : name;
}

struct SendRace {
  common::AsyncEvent settled;
  // The waiter resumes on a later turn, never inside the timer's or the handle's callback.
  void settle() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [event = settled] { event.set(); }, Qt::QueuedConnection);
  }
  std::optional<CloudOcrVisionReply> reply;
  std::exception_ptr error;
  bool finished = false;
};

QCoro::Task<void> forward(QCoro::Task<CloudOcrVisionReply> call, std::shared_ptr<SendRace> race) {
  try {
    race->reply = co_await std::move(call);
  } catch (...) {
    race->error = std::current_exception();
  }
  race->finished = true;
  race->settle();
}

}  // namespace

QString CloudOcrBackend::systemPrompt() {
  static const QStringList lines{
      QStringLiteral("你是严格的 OCR 转录器，只处理图片中实际可见的文字。"),
      QString(),
      QStringLiteral("必须遵守以下规则："),
      QStringLiteral("1. 严格转录图片中可见文字，保持原有阅读顺序、段落和换行。"),
      QStringLiteral("2. 不翻译、不总结、不纠错、不补全文字，不根据常识猜测不可见内容。"),
      QStringLiteral("3. 无法辨认的文字统一使用 [无法辨认] 占位，不要使用其他占位形式。"),
      QStringLiteral("4. 只返回一个 JSON 对象，不要返回解释、前后缀或 Markdown 代码围栏。"),
      QStringLiteral("5. JSON 必须包含 text、languageHint、warnings 三个字段：text 和 languageHint 为字符串，warnings 为字符串数组。"),
      QStringLiteral("6. languageHint 只填写从图片文字中能够可靠判断的语言提示，无法判断时返回空字符串。"),
      QStringLiteral("7. warnings 只记录确实影响转录可靠性的可见问题；没有问题时返回空数组。"),
      QStringLiteral("8. 多模态模型无法可靠提供文字坐标或置信度时，不得伪造 coordinates、boundingBoxes 或 confidence 字段。"),
      QString(),
      QStringLiteral("JSON 形状必须是："),
      QStringLiteral(R"({"text":"...","languageHint":"...","warnings":[]})"),
  };
  return lines.join(QLatin1Char('\n'));
}

std::chrono::seconds CloudOcrBackend::timeLimit(const ConfiguredAiProvider& provider) {
  return std::chrono::seconds(std::clamp<std::int64_t>(provider.timeoutSeconds, 1, 3600));
}

CloudOcrFailure CloudOcrBackend::mapGatewayFailure(const ai::AiGatewayFailure& failure) {
  using ai::AiFailureCode;
  const auto mapped = [&failure](Code code, const QString& message) { return CloudOcrFailure(code, message, failure); };
  switch (failure.code()) {
    case AiFailureCode::configurationMissing: return mapped(Code::configurationMissing, kNoCredential);
    case AiFailureCode::authenticationFailed: return mapped(Code::authenticationFailed, QStringLiteral("云端 OCR 认证失败，请检查凭证或模型权限"));
    case AiFailureCode::rateLimited: return mapped(Code::rateLimited, QStringLiteral("云端 OCR 请求过于频繁，请稍后重试"));
    case AiFailureCode::timedOut: return mapped(Code::timedOut, kTimedOut);
    case AiFailureCode::providerUnavailable: return mapped(Code::providerUnavailable, kUnavailable);
    case AiFailureCode::emptyResponse: return mapped(Code::emptyResponse, QStringLiteral("云端 OCR 返回了空响应"));
    case AiFailureCode::cancelled: return mapped(Code::cancelled, kCancelled);
    case AiFailureCode::unsupportedInput: return mapped(Code::unsupportedModel, kModelUnsupported);
  }
  return CloudOcrFailure(Code::providerUnavailable, kUnavailable, failure);
}

QCoro::Task<CloudOcrVisionReply> CloudOcrBackend::sendWithin(CloudOcrVisionRequest request, common::CancelToken token,
                                                             std::chrono::seconds limit) {
  auto race = std::make_shared<SendRace>();
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&timedOut, token]() mutable {
    timedOut = true;
    token.cancel(QStringLiteral("cloud OCR timeout"));
  });
  const int cancelId = token.onCancel([race](const QString&) { race->settle(); });
  timer.start(limit);
  // Detached on purpose: a cancelled call may end later; its result is dropped.
  forward(sender_.send(std::move(request), token), race);
  co_await race->settled.wait();
  timer.stop();
  token.removeCallback(cancelId);
  if (timedOut) throw CloudOcrFailure(Code::timedOut, kTimedOut);
  if (!race->finished) throw CloudOcrFailure(Code::cancelled, kCancelled);
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->reply);
}

QCoro::Task<CloudOcrResult> CloudOcrBackend::recognize(common::CancelToken token, ToolInput input, QString cloudModelId,
                                                       QString providerId) {
  if (input.kind == ToolInputKind::text || input.path.trimmed().isEmpty())
    throw CloudOcrFailure(Code::invalidImage, QStringLiteral("云端 OCR 需要有效的图片附件"));
  const ConfiguredAiCatalog catalog = co_await catalog_.load();
  const ConfiguredAiProvider* provider = nullptr;
  for (const ConfiguredAiProvider& p : catalog.providers)
    if (p.id == providerId && p.enabled) {
      provider = &p;
      break;
    }
  if (!provider) throw CloudOcrFailure(Code::configurationMissing, QStringLiteral("未找到已启用的云端 OCR 供应商"));
  if (!servesVisionOcr(*provider))
    throw CloudOcrFailure(Code::unsupportedModel, QStringLiteral("当前供应商不支持 OpenAI 兼容的云端 OCR"));
  if (!provider->credentialReady) throw CloudOcrFailure(Code::configurationMissing, kNoCredential);
  const ConfiguredAiModel* model = nullptr;
  for (const ConfiguredAiModel& m : provider->models)
    if (m.id == cloudModelId) {
      model = &m;
      break;
    }
  if (!model || !model->supportsOcr()) throw CloudOcrFailure(Code::unsupportedModel, kModelUnsupported);

  QElapsedTimer stopwatch;
  stopwatch.start();
  CloudOcrVisionRequest request{*provider, *model, systemPrompt(),
                                QStringLiteral("请识别这张图片中的文字，并严格按系统约定返回 JSON。"), input};
  try {
    const CloudOcrVisionReply reply = co_await sendWithin(std::move(request), token, timeLimit(*provider));
    const CloudOcrParsedResponse parsed = CloudOcrResponseParser::parse(reply.content);
    co_return CloudOcrResult{parsed.text, provider->id, aliasOf(*model),
                             reply.elapsedMs >= 1 ? reply.elapsedMs : stopwatch.elapsed()};
  } catch (const CloudOcrFailure&) {
    throw;
  } catch (const ai::AiGatewayFailure& failure) {
    throw mapGatewayFailure(failure);
  } catch (const std::exception&) {
    throw CloudOcrFailure(Code::providerUnavailable, kUnavailable);
  }
}

QCoro::Task<std::vector<CloudOcrModelOption>> CloudOcrBackend::availableModels() {
  const ConfiguredAiCatalog catalog = co_await catalog_.load();
  std::vector<CloudOcrModelOption> options;
  for (const ConfiguredAiProvider& provider : catalog.providers) {
    if (!servesVisionOcr(provider) || !provider.credentialReady) continue;
    for (const ConfiguredAiModel& model : provider.models)
      if (model.supportsOcr()) options.push_back({provider.id, provider.name, model.id, aliasOf(model), true});
  }
  co_return options;
}

}  // namespace app
