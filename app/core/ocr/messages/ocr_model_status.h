#pragma once

#include <optional>

#include <QString>

namespace app {

// One model's status as the main window reports it: an entry of "ocr.modelsRequested" or
// "ocr.pipelinesRequested", or one "ocr.statusChanged". Numbers are as sent.
struct OcrModelStatusEntry {
  std::optional<QString> pipelineId;
  std::optional<QString> id;
  std::optional<QString> selectionId;
  std::optional<bool> installed;
  bool selected = false;
  std::optional<QString> downloadState;
  std::optional<double> progress;
  std::optional<double> remainingSeconds;
  std::optional<QString> errorMessage;

  // The pipeline id, else the entry's id.
  std::optional<QString> pipeline() const { return pipelineId ? pipelineId : id; }
};

}  // namespace app
