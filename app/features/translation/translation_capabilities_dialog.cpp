#include "app/features/translation/translation_capabilities_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/catalog/translation_model_presentation.h"
#include "app/features/translation/translation_elided_label.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr auto kRole = "capabilityRole";
enum Role { badgeRole, captionRole, valueRole };

TranslationElidedLabel* line(const QString& text, Role role, QWidget* parent) {
  auto* label = new TranslationElidedLabel(parent);
  label->setFont(appFont(12));
  label->setProperty(kRole, int(role));
  label->setFullText(text);
  return label;
}

}  // namespace

TranslationCapabilitiesView::TranslationCapabilitiesView(const TranslationModelSpec& spec, QWidget* parent)
    : QWidget(parent) {
  std::vector<TranslationLanguageOption> options = spec.capabilities().languages();
  std::stable_sort(options.begin(), options.end(), [](const TranslationLanguageOption& a, const TranslationLanguageOption& b) {
    const int byName = a.promptName.compare(b.promptName, Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.code < b.code;
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grid = new QWidget(scroll);
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setHorizontalSpacing(8);
  cells->setVerticalSpacing(6);
  for (std::size_t i = 0; i < options.size(); ++i) {
    const QString text = options[i].label + QStringLiteral("  ") + options[i].code;
    badges_.push_back(text);
    auto* badge = line(text, badgeRole, grid);
    badge->setContentsMargins(8, 4, 8, 4);
    cells->addWidget(badge, int(i / 3), int(i % 3));
  }
  for (int column = 0; column < 3; ++column) cells->setColumnStretch(column, 1);
  cells->setRowStretch(int((options.size() + 2) / 3), 1);
  scroll->setWidget(grid);
  grid->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll, 1);

  const auto addRow = [this, layout](const char* caption, const QString& value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* name = line(QString::fromUtf8(caption), captionRole, this);
    name->setFixedWidth(40);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(name);
    row->addWidget(line(value, valueRole, this), 1);
    layout->addLayout(row);
  };
  const TranslationModelPresentation presentation = TranslationModelPresentation::forModelId(spec.modelId());
  addRow("描述", presentation.description);
  addRow("场景", presentation.scenario);
  addRow("参数", TranslationModelPresentation::parameterFor(spec));
}

bool TranslationCapabilitiesView::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show) {
    const auto& colors = colorsOf(this);
    QColor fill = QColor::fromRgba(colors.text.primary);
    fill.setAlphaF(0.08);
    for (auto* label : findChildren<QLabel*>()) {
      const int role = label->property(kRole).toInt();
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText,
                       QColor::fromRgba(role == captionRole ? colors.text.secondary : colors.text.primary));
      label->setPalette(palette);
      // A style sheet sets the badge's text colour too, or the label falls back to a dim one.
      const QColor ink = QColor::fromRgba(colors.text.primary);
      if (role == badgeRole)
        label->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); color: rgba(%5, %6, %7, %8); border-radius: 6px;")
                                 .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alpha())
                                 .arg(ink.red()).arg(ink.green()).arg(ink.blue()).arg(ink.alpha()));
    }
  }
  return QWidget::event(event);
}

AppDialog* TranslationCapabilitiesView::inDialog(TranslationCapabilitiesView* view, const TranslationModelSpec& spec) {
  AppDialogParams params;
  params.title = TranslationModelPresentation::forModelId(spec.modelId()).title;
  params.width = 380;
  params.height = 600;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  return new AppDialog(params, view);
}

QFuture<std::optional<bool>> showTranslationCapabilitiesDialog(QWidget* context, const TranslationModelSpec& spec) {
  auto* view = new TranslationCapabilitiesView(spec);
  return showAppDialog<bool>(context, TranslationCapabilitiesView::inDialog(view, spec));
}

}  // namespace app
