#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/ocr/local/ocr_line.h"

namespace app {

// The main window's answer to one recognition ("ocr.recognizeRequested").
struct OcrRecognizeReply {
  bool ok = false;
  std::optional<QString> code;  // of a failure
  std::optional<QString> requestId;
  std::optional<QString> pipelineId;
  std::optional<QString> modelVersion;
  std::optional<double> elapsedMs;
  QString text;  // as sent; empty when none
  std::vector<OcrLine> lines;
};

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

// One "ocr.statusChanged": the whole list of models, or the change of one.
struct OcrModelStatusUpdate {
  std::optional<std::vector<OcrModelStatusEntry>> models;
  OcrModelStatusEntry change;
};

}  // namespace app
