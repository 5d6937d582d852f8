#pragma once

#include <QString>

#include "app/core/ai/catalog/configured_ai_catalog.h"

namespace app {

class StagedProgram;

// A provider at a loopback server with one model, "tiny", that reads text and pictures (and calls
// tools when asked); its key is "sk-loopback".
ConfiguredAiProvider loopbackAiProvider(const QString& baseUrl, const QString& id, bool toolCalling = false);

// Makes `provider` the program's active one, its key in the test session's keyring, which the
// program reads too.
void useAiProvider(StagedProgram& program, const ConfiguredAiProvider& provider);

}  // namespace app
