#pragma once

#include "common/json.h"

namespace app {

// One "translation.statusChanged"; null fields are sent as null.
struct TranslationStatusChange {
  common::Json profile, modelId, status, downloadState, installed, progress, remainingSeconds, errorCode, errorMessage, models;
};

}  // namespace app
