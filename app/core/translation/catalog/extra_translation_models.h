#pragma once

#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/translation/catalog/translation_model_definition.h"

namespace app {

// The reader of "translation" entries of the extra manifest file: each model runs like the catalog
// model its "basedOn" names (runtime, languages, prompt, profile) under its own id, title, version
// and files. Its ids are the catalog's; the taken models join the catalog.
ExtraModelReader extraTranslationModelReader();

// The catalog spec an extra translation model runs as; none for a model of another group.
const TranslationModelSpec* extraTranslationSpec(const ExtraModel& model);

}  // namespace app
