// The sequence panel of the editor page: the numbering switch and, for a selected mark, its
// badge's number, shape, size, position, opacity and colour.
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/shared/widgets/annotation/style_preview_controls.h"
#include "app/features/annotation/annotation_editor_icons.h"
#include "app/features/annotation/annotation_editor_tool_dock.h"
#include "app/features/annotation/annotation_editor_window_page.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

struct AnchorOption {
  const char* label;
  QPointF anchor;
  int group;
};

constexpr AnchorOption kAnchors[] = {
    {"内容左上", {0, 0}, 0},           {"内容左下", {0, 1}, 0},           {"内容右下", {1, 1}, 0},
    {"内容上方（近）", {0.5, -0.15}, 1}, {"内容下方（近）", {0.5, 1.15}, 1}, {"内容左侧（近）", {-0.15, 0.5}, 1},
    {"内容右侧（近）", {1.15, 0.5}, 1},  {"内容上方（远）", {0.5, -0.5}, 2}, {"内容下方（远）", {0.5, 1.5}, 2},
    {"内容左侧（远）", {-0.5, 0.5}, 2},  {"内容右侧（远）", {1.5, 0.5}, 2}};

constexpr QRgb kBadgeColors[] = {0xFF60A5FA, 0xFF79C69A, 0xFFFF806D, 0xFFF59E0B, 0xFFFFFFFF, 0xFF8B5CF6,
                                 0xFFEC4899, 0xFF14B8A6, 0xFF06B6D4, 0xFFEF4444, 0xFF64748B, 0xFF111827};
constexpr double kSizes[] = {18, 22, 26, 30, 36, 48, 64, 80, 96};
constexpr double kOpacities[] = {0.25, 0.5, 0.75, 1.0};

// The mark's rectangle with a dot where the badge sits.
class AnchorPreview : public QWidget {
 public:
  AnchorPreview(QPointF anchor, QRgb color, QWidget* parent = nullptr) : QWidget(parent), anchor_(anchor), color_(color) {
    setFixedSize(44, 34);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(color_);
    fill.setAlphaF(0.12f);
    p.setBrush(fill);
    p.setPen(QPen(QColor::fromRgba(color_), 1.4));
    p.drawRoundedRect(QRectF(QPointF(13, 9), QPointF(31, 21)), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color_));
    p.drawEllipse(QPointF(13 + 18 * anchor_.x(), 9 + 12 * anchor_.y()), 4, 4);
  }

 private:
  QPointF anchor_;
  QRgb color_;
};

class ColorDot : public QWidget {
 public:
  ColorDot(QRgb color, bool selected, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), color_(color), selected_(selected), onTap_(std::move(onTap)) {
    setFixedSize(22, 22);
    setAccessibleName(QStringLiteral("序号颜色"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(3, 3, 16, 16);
    if (selected_) {
      p.setPen(QPen(QColor::fromRgba(0xA6000000), 1));
      p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
    }
    p.setBrush(QColor::fromRgba(color_ | 0xFF000000));
    const QColor c = QColor::fromRgba(color_);
    const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    if (selected_) {
      p.setPen(QPen(Qt::white, 2));
    } else if (luminance > 0.85) {
      // A white dot on a light card needs its ring, as in the colour module.
      p.setPen(QPen(QColor::fromRgba(0xFF9CA3AF), 1));
    } else if (luminance < 0.08) {
      p.setPen(QPen(QColor::fromRgba(0x66FFFFFF), 1));
    } else {
      p.setPen(Qt::NoPen);
    }
    p.drawEllipse(dot);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QRgb color_;
  bool selected_;
  std::function<void()> onTap_;
};

class PanelDivider : public QWidget {
 public:
  PanelDivider(int w, int h, int line, double alpha, QWidget* parent = nullptr)
      : QWidget(parent), line_(line), alpha_(alpha) {
    setFixedSize(w, h);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = QColor::fromRgba(AnnotationChrome::of(this).text);
    c.setAlphaF(float(alpha_));
    p.fillRect(QRectF(width() / 2.0 - 0.5, (height() - line_) / 2.0, 1, line_), c);
  }

 private:
  int line_;
  double alpha_;
};

QPushButton* textButton(const QString& label, const QString& key, std::function<void()> onTap, QRgb color, QRgb hover,
                        QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setObjectName(key);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:4px 8px;font-size:11px;}"
                                       "QPushButton:hover{color:%2;}")
                            .arg(QColor::fromRgb(color).name(), QColor::fromRgb(hover).name()));
  QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
  return button;
}

AnnotationText* label(const QString& text, QRgb color) {
  return new AnnotationText(text, 11, [color] { return color; });
}

}  // namespace

void AnnotationEditorWindowPage::toggleSequenceModule() {
  sequenceModuleOpen_ = !sequenceModuleOpen_;
  activeModule_.reset();
  removeStylePanel();
  if (sequenceModuleOpen_) {
    QTimer::singleShot(0, this, [this, alive = alive_] {
      if (*alive && sequenceModuleOpen_) showSequencePanel();
    });
  } else {
    removeSequencePanel();
  }
  refresh();
}

void AnnotationEditorWindowPage::showSequencePanel() {
  removeSequencePanel();
  sequencePanel_ = new QWidget(this);
  sequencePanel_->setObjectName(QStringLiteral("annotation-sequence-panel"));
  sequencePanel_->show();
  rebuildSequencePanel();
}

void AnnotationEditorWindowPage::removeSequencePanel() {
  if (!sequencePanel_) return;
  QWidget* panel = sequencePanel_;
  sequencePanel_ = nullptr;
  sequenceNumber_ = nullptr;
  panel->hide();
  panel->deleteLater();
}

QCoro::Task<void> AnnotationEditorWindowPage::setSequenceEnabled(bool enabled) {
  controller_.setSequenceEnabled(enabled);
  co_await controller_.persistSequenceEnabled(enabled);
}

void AnnotationEditorWindowPage::rebuildSequencePanel() {
  if (!sequencePanel_) return;
  const AnnotationEditorState& s = controller_.state();
  const Mark* selected = s.selectedMark();
  const SequenceBadgeStyle shown = selected && selected->sequenceBadge ? *selected->sequenceBadge : defaultSequenceStyle();
  // Rebuilt only when what it shows changed, so typing in the number field keeps its focus.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                          .arg(s.sequenceEnabled)
                          .arg(selected ? selected->id : QString())
                          .arg(shown.number)
                          .arg(int(shown.shape))
                          .arg(shown.size)
                          .arg(shown.backgroundColor)
                          .arg(QStringLiteral("%1,%2").arg(shown.normalizedAnchor.x()).arg(shown.normalizedAnchor.y()))
                          .arg(activeModule_.value_or(QString()))
                          .arg(customColors_.size()) +
                          (isDarkTheme(this) ? QStringLiteral("|dark") : QStringLiteral("|light"));
  if (sequencePanel_->property("contentKey").toString() == key) {
    placePanels();
    return;
  }
  sequencePanel_->setProperty("contentKey", key);
  // The old controls go after this turn: the one that caused the rebuild may still be handling
  // its own event (Enter in the number field, a click on the switch).
  QLayout* previousLayout = sequencePanel_->layout();
  for (QObject* child : sequencePanel_->children()) {
    if (!child->isWidgetType()) continue;
    static_cast<QWidget*>(child)->hide();
    child->deleteLater();
  }
  delete previousLayout;
  sequenceNumber_ = nullptr;

  const AnnotationChrome chrome = AnnotationChrome::of(this);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(6);
  auto* toggle = new AppSwitch(s.sequenceEnabled, [this](bool v) { start(setSequenceEnabled(v), "sequence switch"); }, row);
  toggle->setObjectName(QStringLiteral("sequence-enabled-switch"));
  toggle->setAccessibleName(QStringLiteral("序号开关"));
  layout->addWidget(toggle);

  if (s.sequenceEnabled && selected) {
    const std::optional<double> opacity = ViewEnvironment::of(this) ? ViewEnvironment::of(this)->toolWindowOpacity() : std::nullopt;
    const QRgb accent = chromeOf(this).accent;
    const QRgb idle = chrome.text;
    auto divider = [&] { layout->addWidget(new PanelDivider(25, 46, 30, 0.24, row)); };
    auto module = [&](const QString& id, QWidget* head, QList<QWidget*> options, double width, double height = 30) {
      auto* m = new AnnotationStyleModule(id, row);
      AnnotationStyleModuleConfig config;
      config.height = height;
      config.isOpen = activeModule_ == id;
      config.onTap = [this, id] { setActiveModule(activeModule_ == id ? std::nullopt : std::optional(id)); };
      config.label = head;
      config.dropdown = new AnnotationStyleDropdown(width, std::move(options), opacity);
      m->setConfig(std::move(config));
      layout->addWidget(m);
    };
    divider();
    sequenceNumber_ = new QLineEdit(QString::number(shown.number), row);
    sequenceNumber_->setObjectName(QStringLiteral("sequence-number-field"));
    sequenceNumber_->setPlaceholderText(QStringLiteral("编号"));
    sequenceNumber_->setAlignment(Qt::AlignCenter);
    sequenceNumber_->setFixedSize(78, 30);
    sequenceNumber_->setStyleSheet(QStringLiteral(
        "QLineEdit{color:%1;background:%2;border:1px solid %3;border-radius:6px;}")
                                       .arg(QColor::fromRgba(chrome.textStrong).name(QColor::HexArgb),
                                            QColor::fromRgba(chrome.hover).name(QColor::HexArgb),
                                            QColor::fromRgba(chrome.dropdownBorder).name(QColor::HexArgb)));
    connect(sequenceNumber_, &QLineEdit::returnPressed, this, [this] {
      bool ok = false;
      const qint64 number = sequenceNumber_->text().trimmed().toLongLong(&ok);
      controller_.updateSequenceNumber(ok ? number : 1);
    });
    layout->addWidget(sequenceNumber_);

    const bool circle = shown.shape == SequenceBadgeShape::circle;
    module(QStringLiteral("sequenceShape"), label(circle ? QStringLiteral("圆形") : QStringLiteral("矩形"), idle),
           {AnnotationStyleOption::text(QStringLiteral("圆形"), circle,
                                        [this] { controller_.updateSequenceShape(SequenceBadgeShape::circle); setActiveModule(std::nullopt); }),
            AnnotationStyleOption::text(QStringLiteral("矩形"), !circle,
                                        [this] { controller_.updateSequenceShape(SequenceBadgeShape::roundedSquare); setActiveModule(std::nullopt); })},
           96);
    divider();
    QList<QWidget*> sizes;
    for (double size : kSizes)
      sizes.append(AnnotationStyleOption::text(QStringLiteral("%1 px").arg(size), size == shown.size, [this, size] {
        controller_.updateSequenceSize(size);
        setActiveModule(std::nullopt);
      }));
    module(QStringLiteral("sequenceSize"), label(QStringLiteral("%1px").arg(std::lround(shown.size)), idle), sizes, 96);

    const AnchorOption* current = &kAnchors[0];
    for (const AnchorOption& o : kAnchors)
      if (samePoint(o.anchor, shown.normalizedAnchor)) {
        current = &o;
        break;
      }
    const bool positionOpen = activeModule_ == QStringLiteral("sequencePosition");
    auto* head = new AnchorPreview(current->anchor, positionOpen  ? accent : idle);
    head->setAccessibleName(QStringLiteral("序号位置 ") + QString::fromUtf8(current->label));
    auto* strip = new QWidget;
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    int group = 0;
    for (const AnchorOption& o : kAnchors) {
      if (o.group != group) {
        group = o.group;
        auto* groupDivider = new PanelDivider(17, 30, 24, 0.30, strip);
        groupDivider->setObjectName(QStringLiteral("sequence-position-divider-%1").arg(group));
        stripLayout->addWidget(groupDivider);
      }
      const bool chosen = samePoint(o.anchor, shown.normalizedAnchor);
      const QPointF anchor = o.anchor;
      auto* option = new AnnotationStyleOption([this, anchor] {
        controller_.updateSequenceAnchor(anchor);
        setActiveModule(std::nullopt);
      }, new AnchorPreview(o.anchor, chosen  ? accent : idle), chosen, 42, AnnotationOptionAlignment::center);
      option->setFixedWidth(52);
      option->setObjectName(QStringLiteral("sequence-position-option-") + QString::fromUtf8(o.label));
      option->setAccessibleName(QStringLiteral("序号位置图标 ") + QString::fromUtf8(o.label));
      stripLayout->addWidget(option);
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sequence-position-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(42);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll->setWidget(strip);
    // The head's preview keeps its full 44 x 34 inside the button's padding of 8.
    module(QStringLiteral("sequencePosition"), head, {scroll}, std::clamp(width() - 24.0, 160.0, 606.0),
           head->height() + 16);
    divider();

    const double badgeOpacity = qAlpha(shown.backgroundColor) / 255.0;
    const QRgb opaque = shown.backgroundColor | 0xFF000000;
    QList<QWidget*> opacities;
    for (double o : kOpacities) {
      auto* content = new QWidget;
      auto* contentLayout = new QHBoxLayout(content);
      contentLayout->setContentsMargins(0, 0, 0, 0);
      contentLayout->addWidget(new OpacityPreview(opaque, o));
      contentLayout->addWidget(label(QStringLiteral("%1%").arg(std::lround(o * 100)), idle));
      opacities.append(new AnnotationStyleOption([this, o] {
        controller_.updateSequenceOpacity(o);
        setActiveModule(std::nullopt);
      }, content, o == badgeOpacity, 30, AnnotationOptionAlignment::left));
    }
    module(QStringLiteral("sequenceOpacity"), new OpacityPreview(opaque, badgeOpacity), opacities, 110);

    QList<QRgb> colors(std::begin(kBadgeColors), std::end(kBadgeColors));
    colors.append(customColors_);
    for (QRgb color : colors) {
      const bool chosen = (color & 0xFFFFFF) == (shown.backgroundColor & 0xFFFFFF);
      layout->addWidget(new ColorDot(color, chosen, [this, color] { applySequenceColor(color); }, row));
    }
    layout->addSpacing(8);
    auto* picker = new AnnotationToolButton(QString(), AnnotationEditorIcons::eyedropper(), 1.0,
                                            [this] { startSequenceColorPicking(); }, row);
    picker->setObjectName(QStringLiteral("sequence-color-picker"));
    picker->setAccessibleName(QStringLiteral("取色"));
    picker->setFixedWidth(36);
    layout->addWidget(picker);
    divider();
    layout->addWidget(textButton(QStringLiteral("重新编号"), QStringLiteral("sequence-renumber-button"),
                                 [this] { controller_.renumberAll(); }, idle, chrome.textStrong, row));
    layout->addWidget(textButton(QStringLiteral("删除编号"), QStringLiteral("sequence-delete-button"),
                                 [this] { controller_.deleteSelectedSequenceBadge(); }, idle,
                                 chrome.textStrong, row));
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("sequence-parameters-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background: transparent;} QScrollArea > QWidget > QWidget{background: transparent;}"));
  scroll->setWidget(row);
  scroll->setFixedHeight(AnnotationParameterCard::kContentHeight);
  scroll->setMinimumWidth(std::min(row->sizeHint().width(), std::max(0, width() - 24 - 2 * AnnotationParameterCard::kInset)));
  auto* card = new AnnotationParameterCard(scroll, ViewEnvironment::of(this) ? ViewEnvironment::of(this)->toolWindowOpacity() : std::nullopt,
                                           sequencePanel_);
  auto* outer = new QHBoxLayout(sequencePanel_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  card->show();
  placePanels();
}

}  // namespace app
