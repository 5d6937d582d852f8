#include "app/core/model_picker/model_picker_details_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>

#include "app/core/model_picker/model_picker_rules.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

QLabel* line(const QString& text, const QFont& font, QRgb color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  return label;
}

}  // namespace

ModelPickerDetailsDialog::ModelPickerDetailsDialog(const UnifiedModelCardData& card, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto& colors = colorsOf(this);
  if (!card.details) {
    layout->addWidget(line(QStringLiteral("暂无能力详情。"), appFont(11), colors.text.secondary, this));
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(560);
  auto* body = new QWidget(scroll);
  auto* lines = new QVBoxLayout(body);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(6);
  lines->addWidget(line(card.details->name, appFont(14, 600), colors.text.primary, body));
  for (const QString& text : modelDetailLines(*card.details))
    lines->addWidget(line(text, appFont(11), colors.text.body, body));
  scroll->setWidget(body);
  layout->addWidget(scroll);
}

AppDialog* ModelPickerDetailsDialog::inDialog(ModelPickerDetailsDialog* details, double screenWidth) {
  AppDialogParams params;
  params.title = QStringLiteral("能力详情");
  params.width = modelPickerDialogWidth(screenWidth, 500);
  params.showCloseButton = true;
  return new AppDialog(params, details);
}

void showModelPickerDetails(QWidget* context, const UnifiedModelCardData& card) {
  const QScreen* screen = context ? context->screen() : nullptr;
  showAppDialog<bool>(context, ModelPickerDetailsDialog::inDialog(new ModelPickerDetailsDialog(card),
                                                                  screen ? screen->geometry().width() : 548));
}

}  // namespace app
