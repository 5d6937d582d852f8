#include "app/core/translation/timing/translation_ledger_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/atomic_file.h"
#include "common/json_fields.h"

namespace app {

namespace {

common::Error fileError(const QString& what, const QString& path, const QString& reason) {
  return {QStringLiteral("fileWriteFailed"), QStringLiteral("%1 %2: %3").arg(what, path, reason),
          common::Json{{"path", path.toStdString()}}};
}

}  // namespace

TranslationLedgerFile::TranslationLedgerFile(QString directory) : directory_(std::move(directory)) {}

QString TranslationLedgerFile::path() const { return QDir(directory_).filePath(QStringLiteral("translation-timing.jsonl")); }

QString TranslationLedgerFile::rotatedPath() const {
  return QDir(directory_).filePath(QStringLiteral("translation-timing.1.jsonl"));
}

TranslationLedgerFileContent TranslationLedgerFile::read(qint64 wallMillis) const {
  TranslationLedgerFileContent content;
  const QString file = path();
  if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink()) return content;
  QFile input(file);
  QByteArray bytes;
  bool readable = QFileInfo(file).isFile() && input.open(QIODevice::ReadOnly);
  if (readable) {
    bytes = input.readAll();
    readable = input.error() == QFileDevice::NoError;
  }
  if (!readable) {
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(wallMillis, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString aside = QDir(directory_).filePath(QStringLiteral("translation-timing.unreadable-%1.jsonl").arg(stamp));
    if (QFile::rename(file, aside)) content.setAsidePath = aside;
    return content;
  }
  content.bytes = bytes.size();
  content.endsWithCompleteLine = bytes.isEmpty() || bytes.endsWith('\n');
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    std::optional<common::Json> decoded = common::parseJson(std::string_view(line.constData(), line.size()));
    if (!decoded || !decoded->is_object()) continue;
    common::Json sanitized = sanitizeTranslationLedgerEvent(std::move(*decoded));
    const auto requestId = sanitized.find("requestId");
    if (requestId == sanitized.end() || !requestId->is_string() || requestId->get_ref<const std::string&>().empty())
      continue;
    content.lines.push_back(std::move(sanitized));
  }
  return content;
}

void TranslationLedgerFile::removeLeftoverTemporaries() const {
  // The names writeFileAtomically gives its temporary files beside the ledger.
  const QString pattern = QStringLiteral(".") + QFileInfo(path()).fileName() + QStringLiteral(".tmp-*");
  QDir folder(directory_);
  for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) folder.remove(name);
}

common::Expected<void> TranslationLedgerFile::ensureDirectory() const {
  if (QDir().mkpath(directory_)) return {};
  return fileError(QStringLiteral("could not create the ledger folder"), directory_, QStringLiteral("mkpath failed"));
}

common::Expected<void> TranslationLedgerFile::replace(const QByteArray& content) const {
  if (auto made = ensureDirectory(); !made) return made;
  return common::writeFileAtomically(path(), content);
}

common::Expected<void> TranslationLedgerFile::rotate(const QByteArray& content) const {
  if (auto made = ensureDirectory(); !made) return made;
  if (QFileInfo::exists(path())) {
    QFile::remove(rotatedPath());
    if (!QFile::rename(path(), rotatedPath()))
      return fileError(QStringLiteral("could not rotate"), path(), QStringLiteral("rename failed"));
  }
  return common::writeFileAtomically(path(), content);
}

namespace {

const std::unordered_set<std::string_view>& admittedKeys() {
  static const std::unordered_set<std::string_view> keys{
      "requestId", "attemptId", "event", "trigger", "parentRequestId", "buildMode", "modelId", "requestedModelId",
      "actualModelId", "modelVersion", "promptFamily", "quantization", "inputUtf8Bytes", "inputSha256", "fixtureId",
      "outputUtf8Bytes", "nativeOutputUtf8Bytes", "acceptedOutputUtf8Bytes", "nativeGeneratedTokens",
      "acceptedOutput", "translationOutputSha256", "generatedTokens", "promptTokens", "promptTokensPerSecond",
      "generatedTokensPerSecond", "totalTokensPerSecond", "stopReason", "repetitionDetected", "reachedTokenLimit",
      "formattedPromptTokens", "eosTokenId", "sampledFinalTokenId", "sampledFinalTokenIsEog", "chatTemplatePresent",
      "addGenerationPrompt", "promptVariant", "promptPolicyId", "translationContextApplied", "contextTokenEstimate",
      "requestedBackend", "actualBackend", "provider", "device", "actualGpuLayers", "fallbackReason",
      "pipelineCacheHit", "registryVerifyMs", "resourceQueueWaitMs", "pipelineResolveMs", "modelLoadMs",
      "contextInitMs", "tokenizerMs", "promptDecodeMs", "decoderMs", "detokenizeMs", "nativeRunMs", "totalElapsedMs",
      "failureCode", "failureStage", "nativeStatus", "nativeReturnCode", "prewarmStarted", "prewarmCompleted",
      "cacheHit", "queueWaitMs", "dockClickToOcrServiceResultMs", "dockClickToWindowReadyMs",
      "windowReadyToOcrStartMs", "ocrServiceMs", "ocrResultToTranslationStartMs", "translationServiceMs",
      "dockClickToRenderedMs", "ocrServiceResultToTranslationStartMs", "translationResultToRenderedFrameMs",
      "dockOcrClickToTranslationRenderedMs", "success", "qualityFailureReason", "missingCriticalTokens",
      "changedNumericTokens", "numericWarnings", "finalGateResult", "guardResult", "workloadClass", "modelStrategy",
      "sourceTokenCount", "segmentCount", "segmentIndex", "segmentElapsedMs", "firstSegmentRenderedMs",
      "allSegmentsRenderedMs", "segmentationMs", "guardMs", "assembleMs", "modelLoadCount",
      "inferenceHostStartCount", "failureReason"};
  return keys;
}

bool isTokenListKey(std::string_view key) {
  return key == "missingCriticalTokens" || key == "changedNumericTokens" || key == "numericWarnings";
}

constexpr std::size_t kListLimit = 32;

bool isAdmittedScalar(const common::Json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  return value.is_null() || value.is_string() || value.is_number() || value.is_boolean();
}

}  // namespace

namespace {

// A non-empty text, else `fallback`.
std::string_view nonEmptyOr(std::optional<std::string_view> text, std::string_view fallback) {
  return text && !text->empty() ? *text : fallback;
}

}  // namespace

std::string translationLedgerEntryKey(const common::Json& event) {
  // Views into the event, not copies.
  const std::string_view requestId = common::stringViewOf(event, "requestId").value_or(std::string_view());
  const std::string_view attemptId = nonEmptyOr(common::stringViewOf(event, "attemptId"), "workflow");
  const std::string_view name = nonEmptyOr(common::stringViewOf(event, "event"), "state");
  std::string key;
  key.reserve(requestId.size() + attemptId.size() + name.size() + 2);
  key.append(requestId).append(1, '\0').append(attemptId).append(1, '\0').append(name);
  return key;
}

common::Json sanitizeTranslationLedgerEvent(common::Json event) {
  common::Json kept = common::Json::object();
  if (!event.is_object()) return kept;
  for (auto&& [key, value] : event.items()) {
    if (!admittedKeys().contains(key)) continue;
    if (isAdmittedScalar(value)) {
      kept[key] = std::move(value);
    } else if (isTokenListKey(key) && value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const common::Json& item) { return item.is_string(); })) {
      common::Json list = common::Json::array();
      for (std::size_t i = 0; i < value.size() && i < kListLimit; ++i) list.push_back(value[i]);
      kept[key] = std::move(list);
    }
  }
  return kept;
}

bool isUsableLedgerRequestId(const common::Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // An ASCII character that is not white space decides at once; other texts go through Qt's
  // reading of Unicode white space.
  const bool asciiContent = std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && !std::isspace(static_cast<unsigned char>(c));
  });
  return asciiContent || !QString::fromStdString(text).trimmed().isEmpty();
}

}  // namespace app
