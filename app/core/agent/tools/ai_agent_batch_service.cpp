#include "app/core/agent/tools/ai_agent_batch_service.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "common/background_work.h"
#include "app/core/agent/tools/ai_agent_color_codec.h"
#include "app/core/agent/tools/ai_agent_ocr_translation_tools.h"
#include "common/clock.h"
#include "common/exception_text.h"

namespace app {

namespace {

QString micros() { return QString::number(common::systemClock().wallMicros()); }

[[noreturn]] void unavailable(const QString& service) {
  throwToolRefusal("capabilityUnavailable", service + QStringLiteral(" 服务当前未接入"));
}
[[noreturn]] void missing(const QString& what, const QString& step) {
  throwToolRefusal("missingInput", step + QStringLiteral(" 缺少 ") + what);
}
[[noreturn]] void invalid(const QString& name) { throwToolRefusal("invalidStepArguments", name + QStringLiteral(" 参数无效")); }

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

// Whether the step did its work, and else what the progress dock says of it.
bool succeeded(const AiAgentBatchStepOutcome& outcome) {
  if (const auto* answer = std::get_if<AiAgentWindowAnswer>(&outcome)) return answer->ok == true;
  return !std::holds_alternative<AiAgentToolFailure>(outcome);
}
QString failureText(const AiAgentBatchStepOutcome& outcome) {
  if (const auto* answer = std::get_if<AiAgentWindowAnswer>(&outcome)) return answer->error.value_or(QStringLiteral("执行失败"));
  if (const auto* failure = std::get_if<AiAgentToolFailure>(&outcome)) return failure->message();
  return QStringLiteral("执行失败");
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
  std::optional<std::vector<SampledColor>> colors;

  // The step's "outputPath" or the output folder with stem + suffix, placeholders filled in;
  // relative paths are taken from the output folder.
  QString outputPath(const AiAgentBatchStep& step, const QString& suffix) const {
    const QString stem = imagePath ? QFileInfo(*imagePath).completeBaseName() : id;
    const QString given = step.outputPath.value_or(stem + suffix);
    const QString path = substitute(given, {{"stem", stem}, {"id", id}, {"itemId", id}, {"index", QString::number(index + 1)}});
    return QDir::isAbsolutePath(path) ? path : QDir(outputFolder).filePath(path);
  }

  QString document(const QString& pattern) const {
    return substitute(pattern, {{"itemId", id},
                                {"sourcePath", imagePath.value_or(QString())},
                                {"sourceText", text.value_or(QString())},
                                {"ocrText", ocrText.value_or(QString())},
                                {"translatedText", translatedText.value_or(QString())},
                                {"colors", colors ? QString::fromStdString(common::writeJson(encodeColorSamples(*colors)))
                                                  : QString()}});
  }
};

QCoro::Task<AiAgentBatchReport> AiAgentBatchService::process(std::vector<AiAgentBatchItem> items,
                                                             std::vector<AiAgentBatchStep> steps, bool stopOnError,
                                                             AiAgentToolExecutionContext::Progress reportProgress,
                                                             common::CancelToken cancellation) {
  const auto progress = [&](const QString& id, const QString& label, AiAgentToolProgressStatus status, QString detail) {
    if (reportProgress) reportProgress({id, label, status, std::move(detail)});
  };
  AiAgentBatchReport report;
  report.total = items.size();
  for (std::size_t i = 0; i < items.size() && !cancellation.isCancelled(); ++i) {
    const AiAgentBatchItem& source = items[i];
    ItemState item;
    item.index = i;
    item.id = source.id.value_or(QString::number(i + 1));
    item.imagePath = source.imagePath;
    item.outputFolder =
        source.outputDirectory.value_or(item.imagePath ? QFileInfo(*item.imagePath).absolutePath() : QDir::currentPath());
    item.text = source.text;
    AiAgentBatchItemReport entry;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // The task was stopped: the registry has answered already, nothing more may run.
      if (cancellation.isCancelled()) break;
      const AiAgentBatchStep& step = steps[k];
      const QString progressId = QStringLiteral("item-%1-step-%2").arg(i).arg(k);
      const QString label = item.id + QStringLiteral(" · ") + stepLabel(step.type);
      progress(progressId, label, AiAgentToolProgressStatus::active, QStringLiteral("正在执行"));
      AiAgentBatchStepReport stepReport{k, step.type, AiAgentWindowAnswer()};
      try {
        stepReport.outcome = co_await runStep(step, step.type.value_or(QString()), item, cancellation);
      } catch (const AiAgentToolFailure& refusal) {
        stepReport.outcome = refusal;
      } catch (...) {
        stepReport.outcome =
            AiAgentToolFailure(QStringLiteral("batchStepFailed"), common::exceptionText(std::current_exception()));
      }
      const bool done = succeeded(stepReport.outcome);
      if (done) {
        progress(progressId, label, AiAgentToolProgressStatus::complete, QStringLiteral("已完成"));
        const auto* answer = std::get_if<AiAgentWindowAnswer>(&stepReport.outcome);
        if (step.type == QLatin1String("ocr") && answer && answer->text) {
          item.ocrText = answer->text;
          if (!item.text) item.text = answer->text;
        } else if (step.type == QLatin1String("translation") && answer && answer->text) {
          item.translatedText = answer->text;
        } else if (step.type == QLatin1String("color")) {
          if (const auto* extraction = std::get_if<ColorExtraction>(&stepReport.outcome)) item.colors = extraction->samples;
          if (const auto* palette = std::get_if<ColorPaletteExport>(&stepReport.outcome)) {
            item.colors = palette->extraction.samples;
          }
        }
      } else {
        progress(progressId, label, AiAgentToolProgressStatus::failed, failureText(stepReport.outcome));
        entry.ok = false;
      }
      entry.steps.push_back(std::move(stepReport));
      if (!done && stopOnError) break;
    }
    if (!entry.ok) ++report.failed;
    entry.id = item.id;
    entry.index = i;
    entry.sourcePath = item.imagePath;
    entry.ocrText = item.ocrText;
    entry.sourceText = item.text;
    entry.translatedText = item.translatedText;
    entry.colors = item.colors;
    report.items.push_back(std::move(entry));
  }
  co_return report;
}

QCoro::Task<AiAgentBatchStepOutcome> AiAgentBatchService::runStep(const AiAgentBatchStep& step, const QString& type,
                                                                  ItemState& item, const common::CancelToken& cancellation) {
  const QString index = QString::number(item.index);
  if (type == QLatin1String("ocr")) {
    if (!ocr_) unavailable(QStringLiteral("OCR"));
    if (!item.imagePath) missing(QStringLiteral("imagePath"), QStringLiteral("OCR"));
    co_return co_await ocr_->recognize(*item.imagePath, step.pipelineId.value_or(QStringLiteral("default")),
                                       QStringLiteral("agent-batch-ocr-") + index + QLatin1Char('-') + micros());
  }
  if (type == QLatin1String("translation")) {
    if (!translation_) unavailable(QStringLiteral("翻译"));
    if (!item.text) missing(QStringLiteral("text 或 OCR 结果"), QStringLiteral("翻译"));
    if (!step.target || isAutomaticLanguage(*step.target)) {
      throwToolRefusal("invalidTargetLanguage", QStringLiteral("翻译目标语言必须明确指定，不能使用自动检测"));
    }
    co_return co_await translation_->translate(*item.text, step.source.value_or(QStringLiteral("auto")), *step.target,
                                               step.modelId, step.profile,
                                               QStringLiteral("agent-batch-translation-") + index + QLatin1Char('-') + micros());
  }
  if (type == QLatin1String("color")) {
    if (!item.imagePath) missing(QStringLiteral("imagePath"), QStringLiteral("吸色"));
    if (!step.points) invalid(QStringLiteral("points"));
    const ColorSampling sampling{*step.points, step.gridRows, step.gridColumns, step.maxSamples.value_or(16)};
    if (!step.exports && !step.outputPathGiven) {
      auto work = [service = color_, image = *item.imagePath, sampling] { return service.extract(image, sampling); };
      co_return co_await common::runInBackground(std::move(work));
    }
    const QString format = step.format.value_or(QStringLiteral("json"));
    auto work = [service = color_, image = *item.imagePath, output = item.outputPath(step, QStringLiteral(".palette.") + format),
                 format, overwrite = step.overwrite, sampling, cancellation = cancellation] {
      return service.exportPalette(image, output, format, overwrite, sampling, cancellation);
    };
    co_return co_await common::runInBackground(std::move(work));
  }
  if (type == QLatin1String("annotation")) {
    if (!item.imagePath) missing(QStringLiteral("imagePath"), QStringLiteral("批注"));
    if (!step.operations) invalid(QStringLiteral("operations"));
    auto work = [service = annotation_, image = *item.imagePath, operations = *step.operations,
                 output = item.outputPath(step, QStringLiteral(".annotated.png")), overwrite = step.overwrite,
                 cancellation = cancellation] { return service.annotate(image, operations, output, overwrite, cancellation); };
    co_return co_await common::runInBackground(std::move(work));
  }
  if (type == QLatin1String("document")) {
    const QString content = item.document(step.contentTemplate.value_or(defaultTemplate()));
    auto work = [service = documents_, content, format = step.format.value_or(QStringLiteral("markdown")),
                 overwrite = step.overwrite, output = item.outputPath(step, QStringLiteral(".tolvane.md"))] {
      return service.create(content, format, overwrite, output);
    };
    co_return co_await common::runInBackground(std::move(work));
  }
  throwToolRefusal("unsupportedStep", QStringLiteral("不支持的批处理步骤：") + (type.isEmpty() ? QStringLiteral("未指定") : type));
}

}  // namespace app
