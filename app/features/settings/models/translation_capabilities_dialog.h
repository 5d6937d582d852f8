#pragma once

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/core/translation/catalog/translation_model_definition.h"

namespace app {

// The modal sheet of one local translation model: its texts and the languages it supports.
// Completes when it closes.
QCoro::Task<void> showTranslationCapabilitiesDialog(QWidget* context, TranslationModelSpec spec);

// The sheet's lines: the description, the scenario and "支持语言（N）：" with every language's label.
QStringList translationCapabilityLines(const TranslationModelSpec& spec);

}  // namespace app
