#include "app/core/settings/models/model_settings_state.h"

#include "platform/onnx_runtime/ort_api.h"

namespace app {
namespace {

ModelItem engineRow(const char* id, const char* name, const QString& meta) {
  return {.id = QString::fromUtf8(id),
          .name = QString::fromUtf8(name),
          .meta = meta,
          .icon = ModelIcon::chip,
          .status = ModelStatus::builtin,
          .progress = 1.0};
}

}  // namespace

ModelItem ModelSettingsState::ocrEngine() {
  // The library the program runs with, not the one it was written for.
  return engineRow("ocr-engine", "本地推理引擎",
                   QStringLiteral("ONNX Runtime %1 · 随应用内置").arg(QString::fromStdString(platform::OrtVersion())));
}

ModelItem ModelSettingsState::searchEngine() {
  return engineRow("search-engine", "本地检索引擎", QStringLiteral("SQLite FTS5 + 本地语义索引 · 随应用内置"));
}

ModelItem ModelSettingsState::translationEngine() {
  return engineRow("translation-engine", "本地翻译引擎", QStringLiteral("llama.cpp · Hy-MT2 GGUF · 随应用内置"));
}

const std::vector<ModelItem>& ModelSettingsState::models(ModelGroup group) const {
  switch (group) {
    case ModelGroup::ocr: return ocrModels;
    case ModelGroup::search: return searchModels;
    case ModelGroup::translation: return translationModels;
  }
  return ocrModels;
}

}  // namespace app
