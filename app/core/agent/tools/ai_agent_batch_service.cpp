#include "app/core/agent/tools/ai_agent_batch_service.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <optional>

#include "app/core/agent/tools/agent_background_work.h"
#include "app/core/agent/tools/ai_agent_ocr_translation_tools.h"
#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "common/clock.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr qsizetype kReportedTextLimit = 12000;

Json text(const QString& value) { return value.toStdString(); }
Json textOrNull(const std::optional<QString>& value) { return value ? text(*value) : Json(); }

Json refusal(const char* code, const QString& error) {
  return Json::object({{"ok", false}, {"code", code}, {"error", text(error)}});
}
Json unavailable(const QString& service) { return refusal("capabilityUnavailable", service + QStringLiteral(" 服务当前未接入")); }
Json missing(const QString& what, const QString& step) { return refusal("missingInput", step + QStringLiteral(" 缺少 ") + what); }
Json invalid(const QString& name) { return refusal("invalidStepArguments", name + QStringLiteral(" 参数无效")); }

QString micros() { return QString::number(common::systemClock().wallMicros()); }

// "{{name}}" replaced by its value in one pass over the text: a value is never scanned again, so a
// text holding "{{translatedText}}" stays as it is. Unknown names stay too.
QString substitute(const QString& text, const QHash<QString, QString>& values) {
  QString result;
  result.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype open = text.indexOf(QStringLiteral("{{"), at);
    if (open < 0) break;
    const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
    if (close < 0) break;
    const auto value = values.constFind(text.mid(open + 2, close - open - 2));
    if (value == values.constEnd()) {
      result += text.mid(at, open + 2 - at);
      at = open + 2;
      continue;
    }
    result += text.mid(at, open - at) + *value;
    at = close + 2;
  }
  return result + text.mid(at);
}

// Trimmed and cut for the report; the full text still goes into templates.
Json compact(const std::optional<QString>& value) {
  if (!value || value->trimmed().isEmpty()) return nullptr;
  return text(boundedText(value->trimmed(), kReportedTextLimit, QStringLiteral("\n…（已截断）")).text);
}

// The first non-blank text under the usual answer keys, then the same in "data".
std::optional<QString> responseText(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  for (const char* key : {"text", "ocrText", "translatedText", "translation", "content"}) {
    if (const auto value = common::trimmedText(map, key)) return value;
  }
  const auto data = map.find("data");
  if (data != map.end() && data->is_object()) return responseText(*data);
  return std::nullopt;
}

std::optional<std::int64_t> positive(std::optional<std::int64_t> value) {
  if (!value || *value < 1) return std::nullopt;
  return value;
}

QString stepLabel(const std::optional<QString>& type) {
  static const QHash<QString, QString> labels{{"ocr", "OCR 识别"},
                                              {"translation", "翻译"},
                                              {"color", "吸色"},
                                              {"annotation", "批注"},
                                              {"document", "文档生成"}};
  return type ? labels.value(*type, QStringLiteral("处理")) : QStringLiteral("处理");
}

const QString& defaultTemplate() {
  static const QString kTemplate = QStringLiteral(
      "# {{itemId}}\n\n源文件：{{sourcePath}}\n\nOCR：\n{{ocrText}}\n\n翻译：\n{{translatedText}}\n\n色卡：\n{{colors}}\n");
  return kTemplate;
}

Json withResponseText(Json map) {
  if (!map.is_object()) map = Json::object();
  if (const auto response = responseText(map)) map["text"] = text(*response);
  return map;
}

}  // namespace

struct AiAgentBatchService::ItemState {
  std::size_t index = 0;
  QString id;
  std::optional<QString> imagePath;
  QString outputFolder;
  std::optional<QString> text;
  std::optional<QString> ocrText;
  std::optional<QString> translatedText;
  std::optional<Json> colors;

  // The step's "outputPath" or the output folder with stem + suffix, placeholders filled in;
  // relative paths are taken from the output folder.
  QString outputPath(const Json& step, const QString& suffix) const {
    const QString stem = imagePath ? QFileInfo(*imagePath).completeBaseName() : id;
    const QString given = common::trimmedText(step, "outputPath").value_or(stem + suffix);
    const QString path = substitute(given, {{"stem", stem}, {"id", id}, {"itemId", id}, {"index", QString::number(index + 1)}});
    return QDir::isAbsolutePath(path) ? path : QDir(outputFolder).filePath(path);
  }

  QString document(const QString& pattern) const {
    return substitute(pattern, {{"itemId", id},
                                {"sourcePath", imagePath.value_or(QString())},
                                {"sourceText", text.value_or(QString())},
                                {"ocrText", ocrText.value_or(QString())},
                                {"translatedText", translatedText.value_or(QString())},
                                {"colors", colors ? QString::fromStdString(common::writeJson(*colors)) : QString()}});
  }
};

QCoro::Task<Json> AiAgentBatchService::process(Json items, Json steps, bool stopOnError,
                                               AiAgentToolExecutionContext::Progress reportProgress,
                                               common::CancelToken cancellation) {
  const auto progress = [&](const QString& id, const QString& label, AiAgentToolProgressStatus status, QString detail) {
    if (reportProgress) reportProgress({id, label, status, std::move(detail)});
  };
  Json reports = Json::array();
  std::size_t failed = 0;
  for (std::size_t i = 0; i < items.size() && !cancellation.isCancelled(); ++i) {
    const Json& source = items[i];
    ItemState item;
    item.index = i;
    item.id = common::trimmedText(source, "id").value_or(QString::number(i + 1));
    item.imagePath = common::trimmedText(source, "imagePath");
    item.outputFolder = common::trimmedText(source, "outputDirectory")
                            .value_or(item.imagePath ? QFileInfo(*item.imagePath).absolutePath() : QDir::currentPath());
    item.text = common::trimmedText(source, "text");
    bool ok = true;
    Json entries = Json::array();
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // The task was stopped: the registry has answered already, nothing more may run.
      if (cancellation.isCancelled()) break;
      const Json& step = steps[k];
      std::optional<QString> type = common::trimmedText(step, "type");
      if (type) type = type->toLower();
      const QString progressId = QStringLiteral("item-%1-step-%2").arg(i).arg(k);
      const QString label = item.id + QStringLiteral(" · ") + stepLabel(type);
      progress(progressId, label, AiAgentToolProgressStatus::active, QStringLiteral("正在执行"));
      Json result;
      try {
        result = co_await runStep(step, type.value_or(QString()), item, cancellation);
      } catch (...) {
        result = refusal("batchStepFailed", common::exceptionText(std::current_exception()));
      }
      Json entry = Json::object({{"index", k}, {"type", textOrNull(type)}});
      if (result.is_object()) entry.update(result);
      entries.push_back(std::move(entry));
      if (common::boolOf(result, "ok").value_or(false)) {
        progress(progressId, label, AiAgentToolProgressStatus::complete, QStringLiteral("已完成"));
        const auto response = responseText(result);
        if (type == QLatin1String("ocr") && response) {
          item.ocrText = response;
          if (!item.text) item.text = response;
        } else if (type == QLatin1String("translation") && response) {
          item.translatedText = response;
        } else if (type == QLatin1String("color")) {
          item.colors = result.contains("samples") ? result["samples"] : Json();
        }
        continue;
      }
      progress(progressId, label, AiAgentToolProgressStatus::failed,
               common::textOf(result, "error").value_or(QStringLiteral("执行失败")));
      ok = false;
      if (stopOnError) break;
    }
    if (!ok) ++failed;
    reports.push_back(Json::object({{"id", text(item.id)},
                                    {"index", i},
                                    {"ok", ok},
                                    {"sourcePath", textOrNull(item.imagePath)},
                                    {"ocrText", compact(item.ocrText)},
                                    {"sourceText", compact(item.text)},
                                    {"translatedText", compact(item.translatedText)},
                                    {"colors", item.colors.value_or(Json())},
                                    {"steps", std::move(entries)}}));
  }
  co_return Json::object({{"ok", failed == 0},
                          {"code", failed == 0 ? Json() : Json("batchPartialFailure")},
                          {"total", items.size()},
                          {"completed", items.size() - failed},
                          {"failed", failed},
                          {"items", std::move(reports)}});
}

QCoro::Task<Json> AiAgentBatchService::runStep(const Json& step, const QString& type, ItemState& item,
                                               const common::CancelToken& cancellation) {
  const QString index = QString::number(item.index);
  if (type == QLatin1String("ocr")) {
    if (!ocr_) co_return unavailable(QStringLiteral("OCR"));
    if (!item.imagePath) co_return missing(QStringLiteral("imagePath"), QStringLiteral("OCR"));
    co_return withResponseText(
        co_await ocr_->recognize(*item.imagePath, common::trimmedText(step, "pipelineId").value_or(QStringLiteral("default")),
                                 QStringLiteral("agent-batch-ocr-") + index + QLatin1Char('-') + micros()));
  }
  if (type == QLatin1String("translation")) {
    if (!translation_) co_return unavailable(QStringLiteral("翻译"));
    if (!item.text) co_return missing(QStringLiteral("text 或 OCR 结果"), QStringLiteral("翻译"));
    const auto target = common::trimmedText(step, "target");
    if (!target || isAutomaticLanguage(*target)) {
      co_return refusal("invalidTargetLanguage", QStringLiteral("翻译目标语言必须明确指定，不能使用自动检测"));
    }
    co_return withResponseText(co_await translation_->translate(
        *item.text, common::trimmedText(step, "source").value_or(QStringLiteral("auto")), *target,
        common::trimmedText(step, "modelId"), common::trimmedText(step, "profile"),
        QStringLiteral("agent-batch-translation-") + index + QLatin1Char('-') + micros()));
  }
  if (type == QLatin1String("color")) {
    if (!item.imagePath) co_return missing(QStringLiteral("imagePath"), QStringLiteral("吸色"));
    const auto points = colorPointsArgument(common::memberOf(step, "points"));
    if (!points) co_return invalid(QStringLiteral("points"));
    const ColorSampling sampling{*points, positive(common::looseIntegerOf(step, "gridRows")),
                                 positive(common::looseIntegerOf(step, "gridColumns")),
                                 positive(common::looseIntegerOf(step, "maxSamples")).value_or(16)};
    const auto explicitPath = step.find("outputPath");
    if (!common::isTrue(step, "export") && (explicitPath == step.end() || explicitPath->is_null())) {
      auto work = [service = color_, image = *item.imagePath, sampling] { return service.extract(image, sampling); };
      co_return co_await runInBackground(std::move(work));
    }
    const QString format = common::trimmedText(step, "format").value_or(QStringLiteral("json"));
    auto work = [service = color_, image = *item.imagePath, output = item.outputPath(step, QStringLiteral(".palette.") + format),
                 format, overwrite = common::isTrue(step, "overwrite"), sampling, cancellation = cancellation] {
      return service.exportPalette(image, output, format, overwrite, sampling, cancellation);
    };
    co_return co_await runInBackground(std::move(work));
  }
  if (type == QLatin1String("annotation")) {
    if (!item.imagePath) co_return missing(QStringLiteral("imagePath"), QStringLiteral("批注"));
    const auto operations = step.find("operations");
    if (operations == step.end() || !operations->is_array() || operations->empty() ||
        !std::all_of(operations->begin(), operations->end(), [](const Json& o) { return o.is_object(); })) {
      co_return invalid(QStringLiteral("operations"));
    }
    auto work = [service = annotation_, image = *item.imagePath, operations = *operations,
                 output = item.outputPath(step, QStringLiteral(".annotated.png")), overwrite = common::isTrue(step, "overwrite"),
                 cancellation = cancellation] { return service.annotate(image, operations, output, overwrite, cancellation); };
    co_return co_await runInBackground(std::move(work));
  }
  if (type == QLatin1String("document")) {
    const QString content = item.document(common::trimmedText(step, "contentTemplate").value_or(defaultTemplate()));
    auto work = [service = documents_, content, format = common::trimmedText(step, "format").value_or(QStringLiteral("markdown")),
                 overwrite = common::isTrue(step, "overwrite"), output = item.outputPath(step, QStringLiteral(".tolvane.md"))] {
      return service.create(content, format, overwrite, output);
    };
    co_return co_await runInBackground(std::move(work));
  }
  co_return refusal("unsupportedStep",
                    QStringLiteral("不支持的批处理步骤：") + (type.isEmpty() ? QStringLiteral("未指定") : type));
}

}  // namespace app
