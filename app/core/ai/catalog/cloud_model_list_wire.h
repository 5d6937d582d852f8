#pragma once

#include <vector>

#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "common/json.h"

namespace app {

// A provider's models list ("data" entries with a text "id") as descriptors, in reply order, each
// id once; what the reply does not say is taken from the built-in model of the same id.
std::vector<CloudModelDescriptor> normalizeOpenAiCompatibleModels(const common::Json& reply,
                                                                  const std::vector<CloudModelDescriptor>& bundled);
// Google's list: "models/" prefixes dropped, the known Gemini models with their full abilities.
std::vector<CloudModelDescriptor> normalizeGoogleModels(const common::Json& reply,
                                                        const std::vector<CloudModelDescriptor>& bundled);

}  // namespace app
