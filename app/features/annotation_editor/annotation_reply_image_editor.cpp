#include "app/features/annotation_editor/annotation_reply_image_editor.h"

#include <QDateTime>
#include <QFile>

#include <unistd.h>

#include <stdexcept>

#include "common/private_temp.h"

namespace app {

AnnotationReplyImageEditor::AnnotationReplyImageEditor(const ToolInput& image, AnnotationEditorPageDependencies shared)
    : image_(image), shared_(std::move(shared)), controller_(shared_.prefs, false), exporter_(nullptr, shared_.stickyImages) {
  controller_.acceptInput(image_);
}

AnnotationEditorWindowPage* AnnotationReplyImageEditor::createPage(QWidget* parent) {
  AnnotationEditorPageDependencies d = shared_;
  d.controller = &controller_;
  d.exporter = &exporter_;
  d.inDialog = true;
  d.tabId.reset();
  d.colorSamples = nullptr;
  d.windowManager = nullptr;
  return new AnnotationEditorWindowPage(std::move(d), parent);
}

QCoro::Task<ToolInput> AnnotationReplyImageEditor::exportEdited() {
  QCoro::Task<QByteArray> rendering = exporter_.renderPng(controller_.state());
  const QByteArray png = co_await std::move(rendering);
  const QString name = QStringLiteral("quorvel_reply_%1.png").arg(QDateTime::currentMSecsSinceEpoch() * 1000);
  // A new file of our own in the private folder: never a file someone else put there first.
  const common::ExclusiveTempFile temp = common::createExclusiveTempFile(name);
  if (!temp.ok()) throw std::runtime_error("cannot create the edited image file: " + temp.error.toStdString());
  QFile file;
  if (!file.open(temp.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(temp.fd);
    QFile::remove(temp.path);
    throw std::runtime_error("cannot open the edited image file " + temp.path.toStdString());
  }
  if (file.write(png) != png.size() || !file.flush() || ::fsync(temp.fd) != 0) {
    const QString error = file.errorString();
    file.close();
    QFile::remove(temp.path);
    throw std::runtime_error("cannot write the edited image " + temp.path.toStdString() + ": " + error.toStdString());
  }
  file.close();
  ToolInput edited;
  edited.assetId = image_.assetId;
  edited.kind = image_.kind;
  edited.path = temp.path;
  edited.revision = image_.revision + 1;
  edited.width = image_.width;
  edited.height = image_.height;
  co_return edited;
}

}  // namespace app
