#include "app/features/chat/ai_conversation_rail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr AiChatMode kModes[] = {AiChatMode::question, AiChatMode::work};

QString modeLabel(AiChatMode mode) { return mode == AiChatMode::question ? QStringLiteral("问答") : QStringLiteral("工作"); }

AppIcon modeIcon(AiChatMode mode) { return mode == AiChatMode::question ? ChatIcons::speechBubble() : ChatIcons::briefcase(); }

QString cssColor(QRgb color) { return QColor::fromRgba(color).name(QColor::HexArgb); }

double opacityOf(const QWidget* widget) {
  const ViewEnvironment* environment = ViewEnvironment::of(widget);
  return environment && environment->toolWindowOpacity() ? *environment->toolWindowOpacity() : 1.0;
}

// A conversation's row: its title (a tap selects it) and the three-dots menu.
class ConversationRow : public QWidget {
 public:
  ConversationRow(const ChatConversation& conversation, bool active, std::function<void()> onTap,
                  std::function<void(const QString&)> onMenu, QWidget* parent)
      : QWidget(parent), active_(active), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ai-conversation-") + conversation.id);
    setCursor(Qt::PointingHandCursor);
    const AppColorsScheme& colors = colorsOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 2, 0);
    row->setSpacing(4);
    title_ = new QLabel(this);
    title_->setStyleSheet(QStringLiteral("color:%1").arg(cssColor(active ? colors.brand.primary : colors.text.secondary)));
    title_->setContentsMargins(0, 10, 0, 10);
    title_->setText(conversation.title);
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    QToolButton* menu = chatIconButton(ChatIcons::moreDots(), QStringLiteral("会话操作"), this);
    connect(menu, &QToolButton::clicked, this, [this, menu, onMenu = std::move(onMenu)] {
      auto* popup = new QMenu(this);
      popup->setAttribute(Qt::WA_DeleteOnClose);
      popup->setFixedWidth(152);
      for (const auto& [label, value] : {std::pair{"重命名", "rename"}, std::pair{"删除会话", "delete"}}) {
        QAction* action = popup->addAction(QString::fromUtf8(label));
        action->setData(QString::fromLatin1(value));
      }
      connect(popup, &QMenu::triggered, this, [onMenu](QAction* action) { onMenu(action->data().toString()); });
      popup->popup(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    row->addWidget(menu);
    fullTitle_ = conversation.title;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!active_) return;
    const AppColorsScheme& colors = colorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(colors.brand.primary, 0.1)));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setBrush(QColor::fromRgba(colors.brand.primary));
    painter.drawRoundedRect(QRectF(0, 6, 3, height() - 12), 1.5, 1.5);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(0, title_->width())));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }

 private:
  bool active_;
  std::function<void()> onTap_;
  QLabel* title_;
  QString fullTitle_;
};

}  // namespace

AiModeTabs::AiModeTabs(AiChatController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
  setFixedHeight(42);
  setObjectName(QStringLiteral("ai-mode-tabs"));
  setCursor(Qt::PointingHandCursor);
}

void AiModeTabs::setState(const AiChatState& state) {
  mode_ = state.mode;
  counts_[0] = counts_[1] = 0;
  for (const ChatConversation& conversation : state.conversations) ++counts_[conversation.mode == AiChatMode::work ? 1 : 0];
  update();
}

QRect AiModeTabs::tabRect(int index) const {
  const int tab = std::max(0, (width() - 8) / 2);
  return {index == 0 ? 0 : tab + 8, 0, tab, height()};
}

void AiModeTabs::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 2; ++i) {
    const AiChatMode mode = kModes[i];
    const QRect box = tabRect(i);
    const bool selected = mode == mode_;
    if (selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(colors.nav.selectedBackground));
      painter.drawRoundedRect(QRectF(box), 10, 10);
    }
    const QColor text = QColor::fromRgba(selected ? colors.nav.selectedForeground : colors.text.secondary);
    painter.setPen(text);
    QFont font = this->font();
    if (compact()) {
      font.setPixelSize(11);
      painter.setFont(font);
      painter.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter, modeLabel(mode));
      continue;
    }
    font.setPixelSize(13);
    painter.setFont(font);
    const QRect inner = box.adjusted(10, 0, -10, 0);
    modeIcon(mode).paint(painter, QRectF(inner.left(), inner.center().y() - 8, 16, 16),
                         selected ? QColor::fromRgba(colors.nav.selectedForeground) : QColor::fromRgba(colors.icon.normal));
    painter.drawText(inner.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, modeLabel(mode));
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, QString::number(counts_[i]));
  }
}

void AiModeTabs::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < 2; ++i)
    if (tabRect(i).contains(event->position().toPoint())) controller_.setMode(kModes[i]);
}

void AiModeTabs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

AiConversationRail::AiConversationRail(AiChatController& controller, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("ai-conversation-rail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(9, 10, 9, 9);
  column->setSpacing(0);
  tabs_ = new AiModeTabs(controller_, this);
  column->addWidget(tabs_);
  column->addSpacing(10);
  auto* header = new QHBoxLayout;
  section_ = new QLabel(this);
  section_->setStyleSheet(QStringLiteral("color:%1;font-weight:600").arg(cssColor(colorsOf(parent).text.secondary)));
  header->addWidget(section_, 1);
  QToolButton* add = chatIconButton(AppGlyph::add, QStringLiteral("新建"), this);
  add->setObjectName(QStringLiteral("ai-new-conversation"));
  connect(add, &QToolButton::clicked, this, [this] { controller_.newConversation(); });
  header->addWidget(add);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1").arg(cssColor(colorsOf(parent).divider.normal)));
  column->addWidget(divider);
  column->addSpacing(6);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
  auto* list = new QWidget;
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(3);
  rows_->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
}

void AiConversationRail::setState(const AiChatState& state) {
  tabs_->setState(state);
  section_->setText(state.mode == AiChatMode::question ? QStringLiteral("问答会话") : QStringLiteral("工作任务"));
  // Rows are rebuilt only when what they show changed, not on every streamed update.
  QString key = state.activeConversationId;
  const std::vector<ChatConversation> visible = state.visibleConversations();
  for (const ChatConversation& conversation : visible) key += u'\x1f' + conversation.id + u'\x1e' + conversation.title;
  if (key == renderedKey_) return;
  renderedKey_ = key;
  while (rows_->count() > 1) {
    QLayoutItem* item = rows_->takeAt(0);
    delete item->widget();
    delete item;
  }
  int index = 0;
  renderedTitles_.clear();
  for (const ChatConversation& conversation : visible) {
    renderedTitles_ << conversation.title;
    const QString id = conversation.id;
    auto* row = new ConversationRow(
        conversation, id == state.activeConversationId, [this, id] { tapConversation(id); },
        [this, conversation](const QString& value) {
          if (value == u"rename" && actions_.onRename) actions_.onRename(conversation);
          if (value == u"delete" && actions_.onDelete) actions_.onDelete(conversation);
        },
        rows_->parentWidget());
    rows_->insertWidget(index++, row);
  }
}

QStringList AiConversationRail::rowTitles() const { return renderedTitles_; }

void AiConversationRail::tapConversation(const QString& id) {
  controller_.selectConversation(id);
  if (actions_.onSelected) actions_.onSelected();
}

void AiConversationRail::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.fillRect(rect(), toolWindowBackgroundWithOpacity(QColor::fromRgba(colors.bg.page), opacityOf(this)));
  painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(colors.divider.normal));
}

}  // namespace app
