#include "app/core/ai/gateway/ai_failure_diagnostics.h"

#include <QRegularExpression>

#include <array>
#include <vector>

#include "common/js_regex.h"
#include "common/json_fields.h"
#include "common/utf16.h"

namespace app::ai {
namespace {

constexpr qsizetype kProviderBodyLimit = 8000;

struct BodyRule {
  const char* pattern;
  const char* category;
  const char* message;
};

// Tried in order on the lower-cased text; the first match decides.
constexpr std::array<BodyRule, 5> kLeadingRules{{
    {"insufficient_quota|insufficient[_ ]balance|credit balance|quota exhausted|billing_hard_limit|余额不足|额度耗尽",
     "quota", "AI 余额不足或额度已耗尽，请检查供应商账户与额度"},
    {"context_length_exceeded|maximum context length|context window|too many tokens|上下文过长", "context",
     "对话内容超过模型上下文限制，请缩短内容或新建对话"},
    {"content_policy|content_filter|safety policy|moderation|内容策略", "policy",
     "供应商因内容策略拒绝了请求，请调整输入内容"},
    {"(image|vision).{0,100}(not supported|unsupported|does not support)|does not support.{0,80}(image|vision)|不支持图片",
     "image", "当前模型或接口不支持图片输入与识别，请切换支持图片的模型或接口"},
    {"(tools?|function.call).{0,80}(not supported|unsupported)|does not support.{0,80}(tools?|function.call)", "tools",
     "当前模型或接口不支持工具调用，请切换支持工具调用的模型"},
}};

QRegularExpression compile(const char* pattern, common::JsRegexFlags flags = {}) {
  QRegularExpression expression = common::jsRegex(QString::fromUtf8(pattern), flags);
  expression.optimize();
  return expression;
}

AiResponseClassification rule(const char* category, const char* message, bool retryable) {
  return {QString::fromUtf8(category), QString::fromUtf8(message), retryable};
}

}  // namespace

AiResponseClassification classifyAiResponse(int statusCode, const QString& text) {
  static const auto leading = [] {
    std::vector<QRegularExpression> expressions;
    for (const BodyRule& r : kLeadingRules) expressions.push_back(compile(r.pattern));
    return expressions;
  }();
  static const QRegularExpression size = compile("image.{0,60}(too large|size limit)|payload too large");
  static const QRegularExpression format = compile("invalid_image|unsupported image format|invalid image format");
  static const QRegularExpression model = compile("model_not_found|model.{0,70}(does not exist|not found)");
  const QString lower = text.toLower();
  for (std::size_t i = 0; i < kLeadingRules.size(); ++i)
    if (leading[i].match(lower).hasMatch()) return rule(kLeadingRules[i].category, kLeadingRules[i].message, false);
  if (statusCode == 413 || size.match(lower).hasMatch())
    return rule("size", "图片或请求内容过大，请缩小图片或减少附件", false);
  if (format.match(lower).hasMatch()) return rule("format", "图片格式或图片数据无效，请更换图片后重试", false);
  if (model.match(lower).hasMatch())
    return rule("model", "模型不存在或当前账户无法访问，请检查模型名称与权限", false);
  switch (statusCode) {
    case 401: return rule("authentication", "AI API Key 无效或已失效，请在设置中更新", false);
    case 403: return rule("permission", "当前账户没有访问该模型或接口的权限，请检查供应商权限", false);
    case 404: return rule("endpoint", "模型或接口地址不存在，请检查模型名称与接口地址", false);
    case 408:
    case 504: return rule("timeout", "AI 供应商响应超时，请稍后重试", true);
    case 429: return rule("rate", "AI 请求受到限流，请稍后重试；供应商未明确报告余额不足", true);
    case 400:
    case 422: return rule("parameters", "AI 请求参数无效，请检查模型、接口格式和输入内容", false);
    default: break;
  }
  if (statusCode < 500) return rule("unknown", "AI 请求失败，供应商未明确说明原因，请查看错误日志", false);
  return rule("service", "AI 供应商服务异常，请稍后重试", true);
}

QString redactAiDiagnostics(const QString& text) {
  using common::JsRegexFlag;
  static const QString hidden = QStringLiteral("[已隐藏]");
  static const QRegularExpression bearer = compile(R"(Bearer\s+[^\s"\x27,}]+)", JsRegexFlag::IgnoreCase);
  static const QRegularExpression field = compile(
      R"((["']?(?:api[_-]?key|authorization|access[_-]?token|secret|password)["']?\s*[:=]\s*)(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s&,}\r\n]+))",
      JsRegexFlag::IgnoreCase);
  // "\b" before a word character, written as a look-behind so that the search can skip to each "s".
  static const QRegularExpression secretKey = compile(R"((?<![A-Za-z0-9_])sk-[A-Za-z0-9_-]+)");
  static const QRegularExpression urlCredentials = compile(R"((https?://)[^/\s:@]+:[^/\s@]+@)");
  QString result = text;
  result.replace(bearer, QStringLiteral("Bearer ") + hidden);
  result.replace(field, QStringLiteral("\\1\"") + hidden + QStringLiteral("\""));
  result.replace(secretKey, hidden);
  result.replace(urlCredentials, QStringLiteral("\\1") + hidden + QStringLiteral("@"));
  return result;
}

QString providerReason(const QString& text) {
  constexpr qsizetype kReasonLimit = 300;
  QString reason;
  const QByteArray bytes = text.toUtf8();
  if (const auto body = common::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    const common::Json* error = common::memberOf(*body, "error");
    const common::Json* source = error && error->is_object() ? error : &*body;
    for (const char* key : {"message", "detail", "msg"})
      if (const auto found = common::nonEmptyText(*source, key)) {
        reason = *found;
        break;
      }
    if (reason.isEmpty() && error && error->is_string()) reason = QString::fromStdString(error->get<std::string>());
  } else if (!text.trimmed().startsWith(QLatin1Char('<'))) {
    reason = text.trimmed().section(QLatin1Char('\n'), 0, 0);
  }
  reason = redactAiDiagnostics(reason.simplified());
  if (common::utf16Length(reason) <= kReasonLimit) return reason;
  return common::cutUtf16(reason, kReasonLimit) + QStringLiteral("…");
}

QString providerBodyForFailure(const QString& text) {
  const QString redacted = redactAiDiagnostics(text);
  if (common::utf16Length(redacted) <= kProviderBodyLimit) return redacted;
  return common::cutUtf16(redacted, kProviderBodyLimit) + QStringLiteral("\n…（已截断）");
}

}  // namespace app::ai
