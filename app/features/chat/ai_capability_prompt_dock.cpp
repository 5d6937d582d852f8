#include "app/features/chat/ai_capability_prompt_dock.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kInset = 12;
constexpr int kMaxWidth = 360;

QString rgb(QRgb color) { return QColor::fromRgba(color).name(QColor::HexArgb); }

bool isOn(const std::vector<AiAgentCapability>& set, AiAgentCapability capability) {
  return std::find(set.begin(), set.end(), capability) != set.end();
}

QLabel* elided(const QString& text, const QString& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(style);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

AiCapabilityPromptDock::AiCapabilityPromptDock(AiChatController& controller, std::function<void()> onClose,
                                               std::function<void(const QString&)> onApply, QWidget* pane)
    : QFrame(pane), controller_(controller), onClose_(std::move(onClose)), onApply_(std::move(onApply)) {
  setObjectName(QStringLiteral("ai-capability-prompt-dock"));
  const AppColorsScheme& colors = colorsOf(pane);
  QColor background = QColor::fromRgba(colors.bg.card);
  background.setAlphaF(background.alphaF() * toolWindowEffectiveOpacity(pane));
  setStyleSheet(QStringLiteral("QFrame#ai-capability-prompt-dock{background:%1;border:1px solid %2;border-radius:14px;}")
                    .arg(background.name(QColor::HexArgb), rgb(colors.border.normal)));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(12, 10, 12, 12);
  column_->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("能力与提示词"), this);
  title->setStyleSheet(QStringLiteral("color:%1;font-size:14px;font-weight:600").arg(rgb(colors.text.primary)));
  header->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("ai-capability-dock-close"));
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("关闭能力浮窗"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  header->addWidget(close);
  column_->addLayout(header);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("background:transparent"));
  column_->addWidget(scroll_, 1);

  editor_ = new QWidget(this);
  editor_->setObjectName(QStringLiteral("ai-capability-scenario-editor"));
  auto* editorColumn = new QVBoxLayout(editor_);
  editorColumn->setContentsMargins(0, 4, 0, 0);
  heading_ = elided(QString(), QStringLiteral("color:%1;font-size:12px;font-weight:600").arg(rgb(colors.text.primary)), editor_);
  editorColumn->addWidget(heading_);
  input_ = new QPlainTextEdit(editor_);
  input_->setObjectName(QStringLiteral("ai-capability-scenario-input"));
  const int line = input_->fontMetrics().lineSpacing();
  input_->setMinimumHeight(line * 3 + 12);
  input_->setMaximumHeight(line * 5 + 12);
  editorColumn->addWidget(input_);
  auto* buttons = new QHBoxLayout;
  copy_ = new QPushButton(QStringLiteral("复制提示词"), editor_);
  apply_ = new QPushButton(QStringLiteral("应用到对话"), editor_);
  buttons->addWidget(copy_);
  buttons->addWidget(apply_);
  editorColumn->addLayout(buttons);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    if (settingText_) return;
    model_.setScenario(input_->toPlainText());
    refreshEditor();
  });
  connect(copy_, &QPushButton::clicked, this, [this] { copyScenario(); });
  connect(apply_, &QPushButton::clicked, this, [this] {
    const QString text = input_->toPlainText().trimmed();
    if (!text.isEmpty() && onApply_) onApply_(text);
  });

  pane->installEventFilter(this);
  place();
  refresh();
}

bool AiCapabilityPromptDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QFrame::eventFilter(watched, event);
}

void AiCapabilityPromptDock::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  refresh();
}

void AiCapabilityPromptDock::place() {
  const QWidget* pane = parentWidget();
  const int width = std::max(0, std::min(kMaxWidth, pane->width() - 2 * kInset));
  setGeometry(pane->width() - kInset - width, kInset, width, std::max(0, pane->height() - 2 * kInset));
  raise();
}

void AiCapabilityPromptDock::followState() {
  if (controller_.state().globalCapabilities != shown_) refresh();
}

void AiCapabilityPromptDock::refresh() {
  shown_ = controller_.state().globalCapabilities;
  buildList();
  refreshEditor();
}

void AiCapabilityPromptDock::refreshEditor() {
  const std::vector<AiAgentCapability>& global = controller_.state().globalCapabilities;
  const bool editing = !global.empty();
  editor_->setVisible(editing);
  if (!editing) return;
  if (model_.fillEmptyScenario(global) || input_->toPlainText() != model_.scenario()) showScenario();
  heading_->setText(QStringLiteral("场景示例 · ") + model_.scenarioTitle());
  const bool hasText = !model_.scenario().trimmed().isEmpty();
  copy_->setEnabled(hasText);
  apply_->setEnabled(hasText);
}

void AiCapabilityPromptDock::showScenario() {
  settingText_ = true;
  input_->setPlainText(model_.scenario());
  input_->moveCursor(QTextCursor::End);
  settingText_ = false;
}

void AiCapabilityPromptDock::buildList() {
  const std::vector<AiAgentCapability>& global = controller_.state().globalCapabilities;
  const int scrollTop = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  // The editor moves between the list and its fixed place under it; keep it out of the old list.
  editor_->setParent(this);
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  rows->addWidget(buildTemplates(global));
  auto* divider = new QFrame(list);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color:%1").arg(rgb(colorsOf(this).divider.normal)));
  rows->addWidget(divider);
  rows->addWidget(buildGroupTabs());
  for (const AiCapabilityPromptDefinition& definition : model_.rows())
    rows->addWidget(buildRow(definition, isOn(global, definition.capability)));
  const QScreen* screen = this->screen();
  const int screenHeight = screen ? screen->geometry().height() : 0;
  if (AiCapabilityPromptDockModel::pinsEditor(height(), screenHeight)) {
    column_->addWidget(editor_);
  } else {
    column_->removeWidget(editor_);
    rows->addWidget(editor_);
  }
  rows->addStretch(1);
  scroll_->setWidget(list);  // deletes the old list
  list_ = list;
  scroll_->verticalScrollBar()->setValue(scrollTop);
}

QWidget* AiCapabilityPromptDock::buildTemplates(const std::vector<AiAgentCapability>& global) {
  const AppColorsScheme& colors = colorsOf(this);
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("ai-capability-templates"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(8);
  layout->setVerticalSpacing(6);
  const int columns = AiCapabilityPromptDockModel::templateColumns(width() - 24);
  const int cellHeight = columns == 2 ? 64 : 58;
  int index = 0;
  for (const AiCapabilityPromptTemplate& entry : aiCapabilityPromptTemplates()) {
    const bool selected = isTemplateSelected(entry, global);
    auto* cell = new QPushButton(grid);
    cell->setObjectName(QStringLiteral("ai-capability-template-") + entry.id);
    cell->setCheckable(true);
    cell->setChecked(selected);
    cell->setAccessibleName(entry.title);
    cell->setFixedHeight(cellHeight);
    cell->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:10px;background:%2;}")
                            .arg(rgb(selected ? colors.brand.primary : colors.border.normal),
                                 rgb(selected ? colors.brand.primarySoft : colors.bg.subtle)));
    auto* text = new QVBoxLayout(cell);
    text->setContentsMargins(10, 6, 10, 6);
    text->setSpacing(2);
    text->addWidget(elided(entry.title, QStringLiteral("color:%1;font-size:13px;font-weight:600").arg(rgb(colors.text.primary)), cell));
    QLabel* summary = elided(entry.summary, QStringLiteral("color:%1;font-size:11px").arg(rgb(colors.text.secondary)), cell);
    summary->setWordWrap(true);
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
    text->addWidget(summary);
    connect(cell, &QPushButton::clicked, this, [this, entry] {
      const std::vector<AiAgentCapability> next = model_.selectTemplate(entry);
      applyGlobal(next);
    });
    layout->addWidget(cell, index / columns, index % columns);
    ++index;
  }
  return grid;
}

QWidget* AiCapabilityPromptDock::buildGroupTabs() {
  const AppColorsScheme& colors = colorsOf(this);
  auto* strip = new QScrollArea;
  strip->setFrameShape(QFrame::NoFrame);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setFixedHeight(34);
  auto* row = new QWidget;
  auto* tabs = new QHBoxLayout(row);
  tabs->setContentsMargins(0, 2, 0, 2);
  tabs->setSpacing(6);
  for (const AiCapabilityGroupTab& tab : aiCapabilityGroupTabs()) {
    const bool selected = tab.group == model_.selectedGroup();
    auto* button = new QPushButton(tab.label, row);
    button->setObjectName(QStringLiteral("ai-capability-group-tab"));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:13px;padding:4px 10px;color:%1;background:%2;}")
                              .arg(rgb(selected ? colors.text.onPrimary : colors.text.secondary),
                                   rgb(selected ? colors.brand.primary : colors.bg.subtle)));
    connect(button, &QPushButton::clicked, this, [this, group = tab.group] {
      model_.selectGroup(group);
      refreshLater();
    });
    tabs->addWidget(button);
  }
  tabs->addStretch(1);
  strip->setWidget(row);
  strip->setWidgetResizable(true);
  return strip;
}

QWidget* AiCapabilityPromptDock::buildRow(const AiCapabilityPromptDefinition& definition, bool on) {
  const AppColorsScheme& colors = colorsOf(this);
  const QString label = aiAgentCapabilityLabel(definition.capability);
  auto* row = new QPushButton;
  row->setObjectName(QStringLiteral("ai-capability-row"));
  row->setCheckable(true);
  row->setChecked(on);
  row->setAccessibleName(label);
  row->setMinimumHeight(48);
  row->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:8px;background:transparent;text-align:left;}"
                                    "QPushButton:hover{background:%1;}")
                         .arg(rgb(colors.bg.subtle)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(10);
  auto* box = new QLabel(on ? QStringLiteral("✓") : QString(), row);
  box->setFixedSize(16, 16);
  box->setAlignment(Qt::AlignCenter);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setStyleSheet(on ? QStringLiteral("background:%1;color:white;border-radius:4px;font-size:11px").arg(rgb(colors.brand.brand))
                        : QStringLiteral("border:1.5px solid %1;border-radius:4px").arg(rgb(colors.border.normal)));
  layout->addWidget(box);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  text->addWidget(elided(label, QStringLiteral("color:%1;font-size:13px").arg(rgb(colors.text.primary)), row));
  text->addWidget(elided(definition.title, QStringLiteral("color:%1;font-size:11px").arg(rgb(colors.text.secondary)), row));
  layout->addLayout(text, 1);
  connect(row, &QPushButton::clicked, this, [this, capability = definition.capability] {
    const std::vector<AiAgentCapability> next = model_.toggle(capability, controller_.state().globalCapabilities);
    applyGlobal(next);
  });
  return row;
}

void AiCapabilityPromptDock::applyGlobal(const std::vector<AiAgentCapability>& capabilities) {
  controller_.setGlobalCapabilities(capabilities);
  refreshLater();
}

void AiCapabilityPromptDock::refreshLater() {
  // The clicked button is still running its handler; the list it sits in goes afterwards.
  QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void AiCapabilityPromptDock::copyScenario() {
  const QString text = input_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  AppFeedback::of(this).show(QStringLiteral("提示词已复制"),
                             {.placement = AppFeedbackPlacement::toolWindow, .tone = AppFeedbackTone::success});
}

}  // namespace app
