#include "app/shared/widgets/model_picker/model_picker_details_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "app/shared/widgets/model_picker/model_picker_rules.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

// Which text colour a line takes, kept on the label so a new look can tint it again.
constexpr auto kRole = "modelDetailsRole";
enum Role { headingRole, bodyRole, hintRole };

QLabel* line(const QString& text, const QFont& font, Role role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setProperty(kRole, int(role));
  return label;
}

}  // namespace

ModelPickerDetailsDialog::ModelPickerDetailsDialog(const UnifiedModelCardData& card, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!card.details) {
    layout->addWidget(line(QStringLiteral("暂无能力详情。"), appFont(11), hintRole, this));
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
  lines->addWidget(line(card.details->name, appFont(14, 600), headingRole, body));
  for (const QString& text : modelDetailLines(*card.details))
    lines->addWidget(line(text, appFont(11), bodyRole, body));
  scroll->setWidget(body);
  body->setAutoFillBackground(false);
  layout->addWidget(scroll);
}

bool ModelPickerDetailsDialog::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show) {
    const auto& colors = colorsOf(this);
    for (auto* label : findChildren<QLabel*>()) {
      const int role = label->property(kRole).toInt();
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, QColor::fromRgba(role == headingRole ? colors.text.primary
                                                              : role == hintRole    ? colors.text.secondary
                                                                              : colors.text.body));
      label->setPalette(palette);
    }
  }
  return QWidget::event(event);
}

AppDialog* ModelPickerDetailsDialog::inDialog(ModelPickerDetailsDialog* details, double screenWidth) {
  AppDialogParams params;
  params.title = QStringLiteral("能力详情");
  params.width = modelPickerDialogWidth(screenWidth, 500);
  params.showCloseButton = true;
  return new AppDialog(params, details);
}

void showModelPickerDetails(QWidget* context, const UnifiedModelCardData& card) {
  // Sized for the window it covers, as the picker is.
  const double hostWidth = context ? context->window()->width() : 548;
  showAppDialog<bool>(context, ModelPickerDetailsDialog::inDialog(new ModelPickerDetailsDialog(card), hostWidth));
}

}  // namespace app
