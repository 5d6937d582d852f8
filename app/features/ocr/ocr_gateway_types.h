#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/ocr/local/ocr_line.h"
#include "app/core/ocr/messages/ocr_model_status.h"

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

// One "ocr.statusChanged": the whole list of models, or the change of one.
struct OcrModelStatusUpdate {
  std::optional<std::vector<OcrModelStatusEntry>> models;
  OcrModelStatusEntry change;
};

}  // namespace app
