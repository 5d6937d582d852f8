#include "app/features/settings/ai/ai_editor_controls.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

QColor color(QRgb rgb) { return QColor::fromRgba(rgb); }

TextBlock* text(const QString& s, QFont font, QRgb TextColors::*role) {
  return new TextBlock(s, std::move(font), [role](const QWidget* w) { return color(colorsOf(w).text.*role); });
}

// A glyph that acts on a click, with a tooltip.
class GlyphButton : public QWidget {
 public:
  GlyphButton(AppGlyph glyph, const QString& tooltip, std::function<void()> onPressed)
      : glyph_(glyph), onPressed_(std::move(onPressed)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, glyph_, QRectF(5, 5, 18, 18), color(colorsOf(this).icon.normal));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
  }

 private:
  AppGlyph glyph_;
  std::function<void()> onPressed_;
};

// One filter chip: selected is drawn filled; no check mark; a lock in front when locked.
class ChipView : public QWidget {
 public:
  ChipView(AiChipSelector::Chip chip, std::function<void()> onTap) : chip_(std::move(chip)), onTap_(std::move(onTap)) {
    setAccessibleName(chip_.label);
    if (reacts()) setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(appFont(13, 500));
    return {metrics.horizontalAdvance(chip_.label) + 28 + (chip_.locked ? 16 : 0), 30};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorsScheme& c = colorsOf(this);
    if (chip_.disabled || chip_.locked) p.setOpacity(0.55);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color(chip_.selected ? c.brand.primary : c.border.normal), 1));
    p.setBrush(color(chip_.selected ? c.brand.primarySoft : c.bg.card));
    p.drawRoundedRect(box, 8, 8);
    const QColor ink = color(chip_.selected ? c.brand.primary : c.text.body);
    double x = 14;
    if (chip_.locked) {
      p.setPen(QPen(ink, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(x + 2, 8, 7, 8), 0, 180 * 16);
      p.setBrush(ink);
      p.drawRoundedRect(QRectF(x, 12, 11, 9), 2, 2);
      x += 16;
    }
    p.setPen(ink);
    p.setFont(appFont(13, 500));
    p.drawText(QRectF(x, 0, width() - x - 14, height()), Qt::AlignVCenter | Qt::AlignLeft, chip_.label);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && reacts() && rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  bool reacts() const { return !chip_.disabled && !chip_.locked; }
  AiChipSelector::Chip chip_;
  std::function<void()> onTap_;
};

}  // namespace

QString applicationLabel(CloudCapability capability) {
  switch (capability) {
    case CloudCapability::aiChat: return QStringLiteral("AI 问答");
    case CloudCapability::ocr: return QStringLiteral("OCR");
    case CloudCapability::translation: return QStringLiteral("翻译");
  }
  return {};
}

QString aiCapabilityLabel(AiModelCapability capability) {
  switch (capability) {
    case AiModelCapability::textInput: return QStringLiteral("文本");
    case AiModelCapability::imageInput: return QStringLiteral("图片");
    case AiModelCapability::browserSearch: return QStringLiteral("联网搜索");
    case AiModelCapability::toolCalling: return QStringLiteral("工具调用");
  }
  return {};
}

bool isVisibleAiModelCapability(AiModelCapability capability) { return capability != AiModelCapability::browserSearch; }

QWidget* aiSection(const QString& title, QWidget* child) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(12);
  column->addWidget(text(title, appFont(15, 600), &TextColors::primary));
  column->addWidget(child);
  auto* section = new SettingsSection({body});
  section->setAccessibleName(title);
  auto* wrapper = new QWidget;
  auto* outer = new QVBoxLayout(wrapper);
  outer->setContentsMargins(0, 0, 0, 12);
  outer->addWidget(section);
  return wrapper;
}

AiTextInput::AiTextInput(QString text, QString hint, bool obscure, bool numeric,
                         std::function<void(const QString&)> onChanged, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(text, this);
  field_->setPlaceholderText(hint);
  field_->setFont(appFont(14));
  field_->setMinimumHeight(40);
  field_->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData |
                              (numeric ? Qt::ImhDigitsOnly : Qt::ImhNone));
  setObscured(obscure);
  if (onChanged) connect(field_, &QLineEdit::textEdited, this, [onChanged](const QString& value) { onChanged(value); });
  row->addWidget(field_);
  if (trailing) {
    auto* inside = new QHBoxLayout(field_);
    inside->setContentsMargins(0, 0, 12, 0);
    inside->addStretch(1);
    inside->addWidget(trailing);
  }
  setFocusProxy(field_);
  applyTheme();
}

void AiTextInput::setObscured(bool obscured) { field_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal); }

void AiTextInput::setText(const QString& text) {
  if (field_->text() != text) field_->setText(text);
}

void AiTextInput::setHint(const QString& hint) { field_->setPlaceholderText(hint); }

bool AiTextInput::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show) applyTheme();
  return QWidget::event(event);
}

void AiTextInput::applyTheme() {
  // The bullet of obscured text, and room at the right for a trailing control.
  field_->setStyleSheet(textFieldStyleSheet(themeOf(this), 28) + QStringLiteral("QLineEdit{lineedit-password-character:8226;}"));
}

QWidget* aiLabeledField(const QString& label, QWidget* child) {
  if (auto* input = qobject_cast<AiTextInput*>(child)) {
    input->field()->setAccessibleName(label);
    return input;
  }
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(text(label, appFont(12), &TextColors::secondary));
  column->addWidget(child);
  box->setAccessibleName(label);
  return box;
}

QWidget* aiDialogField(const QString& label, AiTextInput* input) {
  input->setObscured(false);
  input->field()->setAccessibleName(label);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(text(label, appFont(13, 500), &TextColors::body));
  column->addWidget(input);
  return box;
}

AiFeedbackStrip::AiFeedbackStrip(const QString& message, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 8, 12, 8);
  text_ = text(message, appFont(12), &TextColors::body);
  layout->addWidget(text_);
  setAccessibleName(message);
}

QString AiFeedbackStrip::message() const { return text_->text(); }

void AiFeedbackStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color(colorsOf(this).brand.infoSoft));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

QWidget* aiBadgeLine(const QString& label, const QStringList& texts) {
  auto* line = new QWidget;
  auto* flow = new WrapLayout(6, 6, line);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(text(label + QStringLiteral("："), appFont(12), &TextColors::secondary));
  for (const QString& t : texts) flow->addWidget(new SettingsStatusBadge(t, SettingsStatusKind::neutral));
  return line;
}

AiModelRow::AiModelRow(const AiModel& model, std::function<void()> onToggle, std::function<void()> onTap,
                       std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(keyFor(model.id));
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 10, 10, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  title_ = text(model.name.isEmpty() ? model.id : model.name, appFont(14, 600), &TextColors::primary);
  title_->setWrap(false);
  head->addWidget(title_, 1);
  switch_ = new AppSwitch(model.enabled, [onToggle = std::move(onToggle)](bool) { onToggle(); });
  head->addWidget(switch_);
  remove_ = new GlyphButton(AppGlyph::deleteOutline, QStringLiteral("删除模型"), std::move(onRemove));
  head->addWidget(remove_);
  column->addLayout(head);

  const CloudCapabilities uses = model.applicationCapabilities();
  QStringList useLabels;
  for (CloudCapability c : uses) useLabels << applicationLabel(c);
  column->addWidget(aiBadgeLine(QStringLiteral("使用于"), useLabels));
  lines_ << QStringLiteral("使用于：") + useLabels.join(QLatin1Char(' '));
  QStringList inputLabels;
  for (AiModelCapability c : model.aiCapabilities())
    if (isVisibleAiModelCapability(c)) inputLabels << aiCapabilityLabel(c);
  if (uses.contains(CloudCapability::aiChat) && !inputLabels.isEmpty()) {
    column->addWidget(aiBadgeLine(QStringLiteral("输入类型"), inputLabels));
    lines_ << QStringLiteral("输入类型：") + inputLabels.join(QLatin1Char(' '));
  }
}

QString AiModelRow::title() const { return title_->text(); }

QStringList AiModelRow::badgeLines() const { return lines_; }

void AiModelRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& c = colorsOf(this);
  p.setPen(QPen(color(c.divider.normal), 1));
  p.setBrush(color(c.bg.subtle));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void AiModelRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

AiModelSection::AiModelSection(const std::vector<AiModel>& models, AiModelSectionActions actions, bool refreshing,
                               QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  add_ = new SettingsActionButton({QStringLiteral("添加模型"), actions.add, SettingsActionVariant::secondary, AppGlyph::add, 40});
  add_->setObjectName(QStringLiteral("settings-add-model"));
  column->addWidget(add_);
  for (const AiModel& m : models) {
    auto* row = new AiModelRow(
        m, [toggle = actions.toggle, m] { toggle(m); }, [edit = actions.edit, m] { edit(m); },
        [remove = actions.remove, m] { remove(m); });
    rows_ << row;
    column->addWidget(row);
  }
  if (actions.refresh) {
    refresh_ = new SettingsActionButton({refreshing ? QStringLiteral("刷新中…") : QStringLiteral("刷新模型"),
                                         refreshing ? std::function<void()>() : actions.refresh,
                                         SettingsActionVariant::secondary, AppGlyph::refresh, 36});
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(refresh_);
    column->addLayout(line);
  }
}

AiChipSelector::AiChipSelector(const QString& label, QList<Chip> chips, std::function<void(int, bool)> onChanged,
                               QWidget* parent)
    : QWidget(parent), chips_(std::move(chips)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(text(label, appFont(13, 500), &TextColors::body));
  auto* flowBox = new QWidget;
  auto* flow = new WrapLayout(8, 8, flowBox);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < chips_.size(); ++i) {
    auto* chip = new ChipView(chips_[i], [onChanged, i, selected = chips_[i].selected] { onChanged(i, !selected); });
    chipWidgets_ << chip;
    flow->addWidget(chip);
  }
  column->addWidget(flowBox);
  setAccessibleName(label);
}

}  // namespace app
