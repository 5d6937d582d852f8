#include "app/features/settings/percentage_input_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cmath>

#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kSuffixInset = 16;
constexpr int kSuffixRoom = 12;  // the "%" and a little air before it

QFuture<std::optional<double>> showPercentage(QWidget* context, PercentageInputParams params) {
  auto* editor = new PercentageInputDialog(std::move(params));
  return showAppDialog<double>(context, PercentageInputDialog::inFrame(editor));
}

}  // namespace

PercentageInputDialog::PercentageInputDialog(PercentageInputParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(QString::number(std::lround(params_.value * 100)), this);
  field_->setObjectName(QStringLiteral("percentage-input-field"));
  field_->setFont(appFont(14));
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* suffix = new QLabel(QStringLiteral("%"), field_);
  suffix->setObjectName(QStringLiteral("percentage-input-suffix"));
  suffix->setFont(appFont(14));
  suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* suffixLayout = new QHBoxLayout(field_);
  suffixLayout->setContentsMargins(0, 0, kSuffixInset, 0);
  suffixLayout->addStretch(1);
  suffixLayout->addWidget(suffix);
  row->addWidget(field_);
  connect(field_, &QLineEdit::returnPressed, this, &PercentageInputDialog::submit);
  setFocusProxy(field_);
  QTimer::singleShot(0, field_, [f = field_] {
    f->setFocus(Qt::OtherFocusReason);
    f->selectAll();
  });
  applyTheme();
}

std::optional<double> PercentageInputDialog::parse(const QString& text) const {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < params_.min || value > params_.max) return std::nullopt;
  return value;
}

void PercentageInputDialog::submit() {
  if (const std::optional<double> value = parse(field_->text())) AppModalRoute::closeWith(this, QVariant(*value));
}

AppDialog* PercentageInputDialog::inFrame(PercentageInputDialog* editor) {
  AppDialogParams params;
  params.title = editor->params_.title;
  params.width = 360;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  auto* cancel = new AppDialogButton(
      QStringLiteral("取消"), [editor] { AppModalRoute::closeWith(editor); }, AppDialogButtonType::secondary);
  auto* confirm =
      new AppDialogButton(QStringLiteral("确定"), [editor] { editor->submit(); }, AppDialogButtonType::primary);
  return new AppDialog(params, editor, new AppDialogActions({cancel, confirm}));
}

bool PercentageInputDialog::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType()) applyTheme();
  return QWidget::event(event);
}

void PercentageInputDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyTheme();  // the window's look is known only once the dialog is in it
}

void PercentageInputDialog::applyTheme() {
  field_->setStyleSheet(textFieldStyleSheet(themeOf(this), kSuffixRoom));
  if (auto* suffix = field_->findChild<QLabel*>(QStringLiteral("percentage-input-suffix"))) {
    QPalette palette = suffix->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colorsOf(this).text.secondary));
    suffix->setPalette(palette);
  }
}

QFuture<std::optional<double>> showCustomToolWindowOpacityDialog(QWidget* context, double opacity) {
  return showPercentage(context, {QStringLiteral("自定义工具窗口不透明度"), opacity, 10, 100});
}

QFuture<std::optional<double>> showCaptureSelectionOpacityDialog(QWidget* context, double transparency) {
  return showPercentage(context, {QStringLiteral("自定义截图框透明度"), transparency, 0, 90});
}

}  // namespace app
