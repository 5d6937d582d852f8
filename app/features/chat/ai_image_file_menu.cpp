#include "app/features/chat/ai_image_file_menu.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"

namespace app {

namespace {

constexpr int kMenuWidth = 224;
constexpr int kItemHeight = 34;
constexpr int kEdge = 8;

}  // namespace

QString imageFileLocation(const ToolInput& image) {
  return image.originalPath && !image.originalPath->isEmpty() ? *image.originalPath : image.path;
}

common::Expected<void> revealImageFile(const QString& location) {
  const QFileInfo file(location);
  if (location.isEmpty() || !file.isFile()) return common::Error{QStringLiteral("missing"), QStringLiteral("图片文件不存在"), nullptr};
  const QString path = file.absoluteFilePath();
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
  const QString folder = file.absolutePath();
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
    if (watcher->isError()) QProcess::startDetached(QStringLiteral("xdg-open"), {folder});
    watcher->deleteLater();
  });
  return {};
}

void showImageFileMenu(QWidget* context, const ToolInput& image, const QPoint& globalPosition, ImageFileRevealer reveal) {
  ChatMenuOverlay* overlay = ChatMenuOverlay::open(context);
  if (!overlay) return;
  const QString location = imageFileLocation(image);
  auto* surface = new ChatMenuSurface(toolWindowEffectiveOpacity(context), overlay);
  surface->setObjectName(QStringLiteral("ai-image-file-menu"));
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(0);
  const auto item = [overlay, surface, column](const QString& label, const QString& value, bool enabled) {
    auto* row = new ChatMenuItem(label, enabled, std::nullopt, [overlay, value] { overlay->closeWith(value); }, 16, surface);
    row->setObjectName(QStringLiteral("ai-image-file-menu-") + value);
    column->addWidget(row);
  };
  // Whether the file is there is asked once, as the menu opens.
  item(QStringLiteral("在文件管理器中显示"), QStringLiteral("reveal"), !location.isEmpty() && QFileInfo(location).isFile());
  item(QStringLiteral("复制图片地址"), QStringLiteral("copy"), !location.isEmpty());
  const QSize size(kMenuWidth, 2 * kItemHeight + 12);
  const QPoint at = overlay->mapFromGlobal(globalPosition);
  const int left = std::clamp(at.x(), kEdge, std::max(kEdge, overlay->width() - size.width() - kEdge));
  const int top = std::clamp(at.y(), kEdge, std::max(kEdge, overlay->height() - size.height() - kEdge));
  surface->setGeometry(QRect(QPoint(left, top), size));
  surface->show();
  QPointer<QWidget> guard(context);
  overlay->onClosed = [guard, location, reveal = std::move(reveal)](std::optional<QString> value) {
    if (!guard || !value) return;
    common::Expected<void> done;
    if (*value == u"copy") {
      QClipboard* clipboard = QGuiApplication::clipboard();
      if (clipboard) clipboard->setText(location);
      else done = common::Error{QStringLiteral("clipboard"), QStringLiteral("剪贴板不可用"), nullptr};
    } else {
      done = reveal(location);
    }
    if (!done && guard)
      AppFeedback::of(guard).show(QStringLiteral("图片操作失败：") + done.error().message, {.tone = AppFeedbackTone::error});
  };
}

}  // namespace app
