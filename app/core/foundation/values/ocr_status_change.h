#pragma once

#include <QString>

#include "common/json.h"

namespace app {

// One "ocr.statusChanged": every field but the pipeline id may stay null.
struct OcrStatusChange {
  QString pipelineId;
  common::Json selectionId, status, downloadState, installed, progress, remainingSeconds, errorCode, errorMessage, models;
};

}  // namespace app
