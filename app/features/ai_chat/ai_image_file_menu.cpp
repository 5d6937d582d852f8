#include "app/features/ai_chat/ai_image_file_menu.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include "app/shared/widgets/app_feedback.h"

namespace app {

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

void showImageFileMenu(QWidget* context, const ToolInput& image, const QPoint& globalPosition) {
  const QString location = imageFileLocation(image);
  auto* menu = new QMenu(context);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* reveal = menu->addAction(QStringLiteral("在文件资源管理器中显示"));
  reveal->setEnabled(!location.isEmpty() && QFileInfo(location).isFile());
  QAction* copy = menu->addAction(QStringLiteral("复制图片地址"));
  copy->setEnabled(!location.isEmpty());
  QPointer<QWidget> guard(context);
  QObject::connect(copy, &QAction::triggered, menu, [location] { QGuiApplication::clipboard()->setText(location); });
  QObject::connect(reveal, &QAction::triggered, menu, [guard, location] {
    const common::Expected<void> revealed = revealImageFile(location);
    if (!revealed && guard)
      AppFeedback::of(guard).show(QStringLiteral("图片操作失败：") + revealed.error().message,
                                            {.tone = AppFeedbackTone::error});
  });
  menu->popup(globalPosition);
}

}  // namespace app
