#include "app/core/chat/session/ai_image_delivery.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "common/js_regex.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::JsRegexFlag;

const QRegularExpression& eachCountPattern() {
  static const QRegularExpression pattern = common::jsRegex(QStringLiteral("各\\s*[0-9一二两三四五六七八九十]+\\s*张"));
  return pattern;
}

const QRegularExpression& variantsPattern() {
  static const QRegularExpression pattern = common::jsRegex(
      QStringLiteral("(不同|分别|各自|每种|多种).*(样式|风格|版本|效果)|(样式|风格|版本|效果).*(分别|各自|每种)|"
                     "各\\s*[0-9一二两三四五六七八九十]+\\s*张|different\\s+(styles|versions)"),
      JsRegexFlag::IgnoreCase);
  return pattern;
}

const QRegularExpression& onlyProcessedPattern() {
  static const QRegularExpression pattern = common::jsRegex(
      QStringLiteral("(只|仅|单独).{0,10}(处理|标注|标记|成品|完成|结果)(图|图片)|only.{0,20}(processed|annotated|final)|"
                     "(不要|不用|不需要|不含|去掉).{0,4}(原图|原始图)|no original|without.{0,5}original"),
      JsRegexFlag::IgnoreCase);
  return pattern;
}

const QRegularExpression& mentionsOriginalPattern() {
  static const QRegularExpression pattern =
      common::jsRegex(QStringLiteral("原图|原始图|original"), JsRegexFlag::IgnoreCase);
  return pattern;
}

const std::vector<QRegularExpression>& countPatterns() {
  static const std::vector<QRegularExpression> patterns{
      common::jsRegex(QStringLiteral(
          "(?:生成|输出|制作|做成|做出|导出|交付|返回|给我|给|要|需要|做|保存).{0,12}?([0-9]+|[一二两三四五六七八九十]+)\\s*张"
          "(?=图|图片|原图|处理|标注|标记|成品|完成|结果|不同|独立|单独|黑白|彩色|[，,。；;\\s]|$)")),
      common::jsRegex(QStringLiteral("(?:generate|create|make|export|deliver|return|want|need)\\s+(\\d+)\\s+"
                                     "(?:images|pictures|versions)"),
                      JsRegexFlag::IgnoreCase),
      common::jsRegex(QStringLiteral("([0-9]+|[一二两三四五六七八九十]+)种(?:样式|风格|版本|效果)")),
  };
  return patterns;
}

std::optional<int> numeralValue(const QString& text) {
  static const QString numerals = QStringLiteral("一二两三四五六七八九");
  static const int values[] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
  if (text.size() != 1) return std::nullopt;
  const qsizetype index = numerals.indexOf(text.front());
  if (index < 0) return std::nullopt;
  return values[index];
}

std::optional<int> countValue(const QString& text) {
  if (text.front().isDigit()) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0) return std::nullopt;
    return value;
  }
  if (!text.contains(QStringLiteral("十"))) return numeralValue(text);
  const QStringList pieces = text.split(QStringLiteral("十"));
  return numeralValue(pieces.front()).value_or(1) * 10 + numeralValue(pieces.back()).value_or(0);
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* candidate) { return name == QLatin1String(candidate); });
}

bool isDerivedImageTool(const QString& name) { return isOneOf(name, {"annotation.export", "image.annotate", "image.crop"}); }

bool isSourceOpeningTool(const QString& name) {
  return isOneOf(name, {"annotation.open", "annotation.openHistory", "screenshot.start", "color.sample.start"});
}

template <typename Entries>
auto findKey(Entries& entries, const QString& key) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; });
}

void putInPlace(std::vector<std::pair<QString, ToolInput>>& entries, const QString& key, const ToolInput& input) {
  const auto it = findKey(entries, key);
  if (it != entries.end()) {
    it->second = input;
  } else {
    entries.emplace_back(key, input);
  }
}

}  // namespace

AiImageDelivery::AiImageDelivery(const QString& userText, const std::vector<ToolInput>& userAttachments)
    : requestedCount_(imageCount(userText)),
      wantsVariants_(variantsPattern().match(userText).hasMatch()),
      onlyProcessed_(onlyProcessedPattern().match(userText).hasMatch()),
      mentionsOriginal_(mentionsOriginalPattern().match(userText).hasMatch()) {
  for (const ToolInput& attachment : userAttachments) {
    if (!ai::isImageAttachment(attachment)) continue;
    sourceImages_.try_emplace(key(attachment.path), attachment);
    if (!currentSource_) setCurrentSource(attachment, attachment.path);
  }
}

std::optional<int> AiImageDelivery::imageCount(const QString& text) {
  if (eachCountPattern().match(text).hasMatch()) return std::nullopt;
  for (const QRegularExpression& pattern : countPatterns()) {
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch()) return countValue(match.captured(1));
  }
  return std::nullopt;
}

QString AiImageDelivery::key(const QString& path) {
  QString normalized = path;
  normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return normalized.toLower();
}

std::vector<ToolInput> AiImageDelivery::attachments() const {
  std::vector<ToolInput> all;
  all.reserve(toolTextAttachments_.size() + deliveredImages_.size());
  for (const auto& [id, input] : toolTextAttachments_) all.push_back(input);
  all.insert(all.end(), deliveredImages_.begin(), deliveredImages_.end());
  return all;
}

std::vector<ToolInput> AiImageDelivery::collect(const AiAgentToolCall& call, const AiAgentToolResult& result) {
  if (!result.ok) return attachments();
  if (call.name == QLatin1String("screenshot.wait") && collectScreenshot(result)) return attachments();
  if (call.name == QLatin1String("ocr.recognize") && !onlyProcessed_ && resultImages_.empty()) collectOcrSource(call);
  for (const ToolInput& attachment : result.attachments) {
    if (!ai::isImageAttachment(attachment)) putInPlace(toolTextAttachments_, attachment.assetId, attachment);
  }
  for (const ToolInput& attachment : result.attachments) {
    if (!ai::isImageAttachment(attachment)) continue;
    if (isDerivedImageTool(call.name)) {
      collectDerived(call, result, attachment);
    } else {
      collectOther(call, attachment);
    }
  }
  return attachments();
}

bool AiImageDelivery::collectScreenshot(const AiAgentToolResult& result) {
  if (!result.data || result.attachments.empty()) return false;
  const auto originalPath = common::textOf(*result.data, "originalPath");
  const auto resultPath = common::textOf(*result.data, "resultPath");
  if (!originalPath || !resultPath) return false;
  const QString originalKey = key(*originalPath);
  const QString processedKey = key(*resultPath);
  const auto byKey = [&](const QString& wanted) {
    return std::find_if(result.attachments.begin(), result.attachments.end(),
                        [&](const ToolInput& input) { return key(input.path) == wanted; });
  };
  const auto original = byKey(originalKey);
  const auto processed = byKey(processedKey);
  if (original == result.attachments.end() || processed == result.attachments.end()) {
    throw std::runtime_error("screenshot.wait did not return the images it names");
  }
  sourceImages_.insert_or_assign(originalKey, *original);
  sourceImages_.insert_or_assign(processedKey, *original);
  setCurrentSource(*original, original->path);
  if (originalKey == processedKey) {
    deliveredImages_ = {*original};
    return true;
  }
  putInPlace(resultImages_, processedKey, *processed);
  const bool dropOriginal = onlyProcessed_ || (requestedCount_ && !mentionsOriginal_);
  deliveredImages_.clear();
  if (!dropOriginal) deliveredImages_.push_back(*original);
  deliveredImages_.push_back(*processed);
  return true;
}

void AiImageDelivery::collectOcrSource(const AiAgentToolCall& call) {
  const auto imagePath = common::textOf(call.arguments, "imagePath");
  if (!imagePath || imagePath->trimmed().isEmpty()) return;
  const ToolInput source = sourceFor(*imagePath, QStringLiteral("ai-ocr-source-") + call.id);
  setCurrentSource(source, source.path);
  const QString sourceKey = key(source.path);
  std::erase_if(deliveredImages_, [&](const ToolInput& input) { return key(input.path) == sourceKey; });
  deliveredImages_.push_back(source);
}

void AiImageDelivery::collectDerived(const AiAgentToolCall& call, const AiAgentToolResult& result, const ToolInput& image) {
  const QString imageKey = key(image.path);
  std::optional<QString> sourcePath = common::nonEmptyText(call.arguments, "imagePath");
  if (!sourcePath && result.data) sourcePath = common::nonEmptyText(*result.data, "sourcePath");
  std::optional<ToolInput> source =
      sourcePath ? std::optional<ToolInput>(sourceFor(*sourcePath, QStringLiteral("ai-image-source-") + call.id))
                 : currentSource_;
  if (source) sourceImages_.insert_or_assign(imageKey, *source);

  const bool multi = requestedCount_.has_value() || wantsVariants_;
  if (!multi) resultImages_.clear();
  const std::optional<QString> replacedPath = sourcePath ? sourcePath : currentSourcePath_;
  if (replacedPath) {
    const auto replaced = findKey(resultImages_, key(*replacedPath));
    if (replaced != resultImages_.end()) resultImages_.erase(replaced);
  }
  putInPlace(resultImages_, imageKey, image);

  const bool keepOriginal = !onlyProcessed_ && !(multi && !mentionsOriginal_) && source && key(source->path) != imageKey;
  const std::size_t keep = requestedCount_
                               ? static_cast<std::size_t>(std::max(0, *requestedCount_ - (keepOriginal ? 1 : 0)))
                               : resultImages_.size();
  deliveredImages_.clear();
  if (keepOriginal) deliveredImages_.push_back(*source);
  const std::size_t first = resultImages_.size() - std::min(keep, resultImages_.size());
  for (std::size_t i = first; i < resultImages_.size(); ++i) deliveredImages_.push_back(resultImages_[i].second);
}

void AiImageDelivery::collectOther(const AiAgentToolCall& call, const ToolInput& image) {
  const QString imageKey = key(image.path);
  const ToolInput entry = sourceImages_.try_emplace(imageKey, image).first->second;
  const bool opensSource = isOneOf(call.name, {"annotation.open", "annotation.openHistory", "screenshot.wait"});
  const bool neverSource = isOneOf(call.name, {"screenshot.start", "color.sample.start"});
  if (opensSource || (!neverSource && !currentSource_)) setCurrentSource(entry, image.path);
  if (isSourceOpeningTool(call.name) || !resultImages_.empty()) return;
  const auto same = std::find_if(deliveredImages_.begin(), deliveredImages_.end(),
                                 [&](const ToolInput& input) { return key(input.path) == imageKey; });
  if (same != deliveredImages_.end()) {
    *same = image;
  } else {
    deliveredImages_.push_back(image);
  }
}

ToolInput& AiImageDelivery::sourceFor(const QString& path, const QString& assetId) {
  ToolInput created;
  created.assetId = assetId;
  created.kind = ToolInputKind::uploadedImage;
  created.path = path;
  created.revision = 1;
  return sourceImages_.try_emplace(key(path), created).first->second;
}

void AiImageDelivery::setCurrentSource(const ToolInput& source, const QString& path) {
  currentSource_ = source;
  currentSourcePath_ = path;
}

}  // namespace app
