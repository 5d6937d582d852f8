#pragma once

#include "app/features/translation/translation_gateway_types.h"

namespace app {

class TranslationController;

// One "translation.statusChanged" applied to the window's controller: the whole model list or the
// change of one, then a fresh status read when the message asks for it (not waited for).
void applyTranslationStatusUpdate(TranslationController& controller, const TranslationModelStatusUpdate& update);

}  // namespace app
