#include "app/features/settings/models/translation_capabilities_dialog.h"

#include <QStringList>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/catalog/translation_model_presentation.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

QStringList translationCapabilityLines(const TranslationModelSpec& spec) {
  const TranslationModelPresentation presentation = TranslationModelPresentation::forModelId(spec.modelId());
  const TranslationModelCapabilities capabilities = spec.capabilities();
  QStringList languages;
  for (const TranslationLanguageOption& option : capabilities.languages()) languages << option.label;
  return {presentation.description, presentation.scenario,
          QStringLiteral("支持语言（%1）：").arg(languages.size()) + languages.join(QStringLiteral("、"))};
}

QCoro::Task<void> showTranslationCapabilitiesDialog(QWidget* context, TranslationModelSpec spec) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  for (const QString& line : translationCapabilityLines(spec)) {
    if (line.isEmpty()) continue;
    auto* text = new TextBlock(line, appFont(13), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.body); });
    text->setWrap(true);
    layout->addWidget(text);
  }
  AppDialogParams params;
  params.title = TranslationModelPresentation::forModelId(spec.modelId()).title;
  params.showCloseButton = true;
  params.scrollable = true;
  auto* dialog = new AppDialog(params, body);
  QFuture<std::optional<bool>> closed = showAppDialog<bool>(context, dialog);
  co_await closed;
}

}  // namespace app
