#include "app/features/chat/ai_composer_add_menu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/features/chat/ai_composer_placement.h"
#include "app/features/chat/chat_controls.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

// One entry of the add menu: an icon and a label, 34 high; lit while pointed at.
class AddRow : public QWidget {
 public:
  AddRow(AppIcon icon, QString label, std::function<void()> choose, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), choose_(std::move(choose)) {
    setFixedHeight(composer_placement::kRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(underMouse() ? chromeOf(this).accent : ToolWindowPalette::of(themeOf(this)).selectText);
    icon_.paint(painter, QRectF(14, (height() - 16) / 2.0, 16, 16), color);
    painter.setFont(appFont(12));
    painter.setPen(color);
    painter.drawText(rect().adjusted(40, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, label_);
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QWidget::event(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose_();
  }

 private:
  AppIcon icon_;
  QString label_;
  std::function<void()> choose_;
};

}  // namespace

AiComposerAddButton::AiComposerAddButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("ai-composer-add"));
  setAccessibleName(QStringLiteral("添加"));
  setAutoRaise(true);
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
  setIcon(chatIcon(AppGlyph::add, QColor::fromRgba(colorsOf(parent).icon.normal), 18));
  setIconSize(QSize(18, 18));
  connect(this, &QToolButton::clicked, this, &AiComposerAddButton::showMenu);
}

void AiComposerAddButton::showMenu() {
  if (menu_ && !menu_->isClosing()) return;
  ChatMenuOverlay* overlay = ChatMenuOverlay::open(this);
  if (!overlay) return;
  menu_ = overlay;
  auto* surface = new ChatMenuSurface(toolWindowEffectiveOpacity(this), overlay);
  surface->setObjectName(QStringLiteral("ai-composer-add-menu"));
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);
  const auto row = [overlay, surface, column](AppIcon icon, const QString& label, const QString& value) {
    column->addWidget(new AddRow(std::move(icon), label, [overlay, value] { overlay->closeWith(value); }, surface));
  };
  row(ChatIcons::cropFrame(), QStringLiteral("截图"), QStringLiteral("capture"));
  row(AppGlyph::image, QStringLiteral("传图片"), QStringLiteral("image"));
  row(ChatIcons::uploadFile(), QStringLiteral("上传文件"), QStringLiteral("file"));
  auto* divider = new QWidget(surface);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1").arg(QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).panelBorder).name(QColor::HexArgb)));
  column->addWidget(divider);
  row(ChatIcons::sparkle(), QStringLiteral("能力与提示词"), QStringLiteral("capabilities"));
  const QRect button(mapTo(window(), QPoint(0, 0)), size());
  surface->setGeometry(QRect(composer_placement::addMenu(button, overlay->size()), QSize(kMenuWidth, kMenuHeight)));
  surface->show();
  QPointer<AiComposerAddButton> guard(this);
  overlay->onClosed = [guard](std::optional<QString> value) {
    if (!guard || !value) return;
    const AiComposerAddActions& a = guard->actions_;
    const std::function<void()>& action = *value == u"capture" ? a.onRequestCapture
                                          : *value == u"image"  ? a.onPickImage
                                          : *value == u"file"   ? a.onPickFile
                                                                : a.onOpenCapabilities;
    if (action) action();
  };
}

}  // namespace app
