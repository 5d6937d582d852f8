#include "app/features/annotation_editor/annotation_editor_tool_session.h"

#include "app/core/history/history_save_client.h"

namespace app {

using common::Json;

AnnotationEditorToolSession::AnnotationEditorToolSession(Prefs* prefs, ImageOutputStore* output, QString stickyAssetRoot,
                                                         MainInvoke invokeMain)
    : prefs_(prefs),
      invokeMain_(std::move(invokeMain)),
      controller_(prefs, true),
      stickyImages_(std::move(stickyAssetRoot)),
      exporter_(output, &stickyImages_) {}

AnnotationHistorySave AnnotationEditorToolSession::historySave() const {
  auto invoke = invokeMain_;
  auto client = std::make_shared<HistorySaveClient>([invoke](QString, QString method, QString, Json payload) {
    return invoke(DesktopWindowKind::history, std::move(method), std::move(payload));
  });
  return [client](Json payload) { return client->save(std::move(payload)); };
}

QCoro::Task<std::optional<Json>> AnnotationEditorToolSession::acceptTransfer(ToolTransfer transfer) {
  AnnotationHistorySave save = historySave();
  QCoro::Task<Json> accepting = controller_.preserveAndAcceptTransfer(std::move(transfer), save);
  Json result = co_await std::move(accepting);
  co_return result;
}

QCoro::Task<std::optional<Json>> AnnotationEditorToolSession::handleMessage(QString method, Json payload) {
  if (method == QLatin1String("annotationEditor.addMark")) co_return controller_.addAgentMark(payload);
  if (method == QLatin1String("annotationEditor.updateText")) co_return controller_.updateAgentText(payload);
  if (method == QLatin1String("annotationEditor.setSequence")) co_return controller_.setAgentSequence(payload);
  if (method == QLatin1String("annotationEditor.inspect")) co_return controller_.inspectAgentState();
  if (method == QLatin1String("annotationEditor.saveHistory")) {
    const auto path = payload.find("imagePath");
    const QString imagePath =
        path != payload.end() && path->is_string() ? QString::fromStdString(path->get<std::string>()) : QString();
    AnnotationHistorySave save = historySave();
    QCoro::Task<Json> saving = controller_.saveAgentHistory(imagePath, save);
    Json result = co_await std::move(saving);
    co_return result;
  }
  if (method == QLatin1String("annotationEditor.exportRequested")) {
    const auto output = payload.find("outputPath");
    std::optional<QString> name;
    if (output != payload.end() && output->is_string()) name = QString::fromStdString(output->get<std::string>());
    const auto overwrite = payload.find("overwrite");
    const bool replace = overwrite != payload.end() && *overwrite == Json(true);
    QCoro::Task<Json> exporting = exporter_.exportPng(name, replace, controller_.state());
    Json result = co_await std::move(exporting);
    co_return result;
  }
  if (method == QLatin1String("colorPicker.globalSamplePicked")) {
    const auto sample = payload.find("sample");
    if (sample != payload.end() && sample->is_object()) {
      try {
        colorSamples_.set(ColorSample::fromJson(*sample));
      } catch (const ColorSampleFormatError&) {
        // A sample that does not read is ignored.
      }
    }
  }
  co_return std::nullopt;
}

QCoro::Task<void> AnnotationEditorToolSession::flush() {
  co_await controller_.loadLocalSession();
  co_await controller_.flushLocalSession();
}

}  // namespace app
