#include "app/features/annotation/annotation_reply_image_editor.h"

#include <QDateTime>
#include <QFile>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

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

namespace {

struct WrittenImage {
  QString path;
  QString error;
};

// A new file of our own in the private folder: never a file someone else put there first.
WrittenImage writeEditedImage(const QByteArray& png) {
  const QString name = QStringLiteral("quorvel_reply_%1.png").arg(QDateTime::currentMSecsSinceEpoch() * 1000);
  const common::ExclusiveTempFile temp = common::createExclusiveTempFile(name);
  if (!temp.ok()) return {{}, QStringLiteral("cannot create the edited image file: ") + temp.error};
  QFile file;
  if (!file.open(temp.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(temp.fd);
    QFile::remove(temp.path);
    return {{}, QStringLiteral("cannot open the edited image file ") + temp.path};
  }
  if (file.write(png) != png.size() || !file.flush() || ::fsync(temp.fd) != 0) {
    const QString error = file.errorString();
    file.close();
    QFile::remove(temp.path);
    return {{}, QStringLiteral("cannot write the edited image ") + temp.path + QStringLiteral(": ") + error};
  }
  return {temp.path, {}};
}

}  // namespace

QCoro::Task<ToolInput> AnnotationReplyImageEditor::exportEdited() {
  // The editor may close while the picture is written: what the result needs of it is taken now.
  const ToolInput original = image_;
  QCoro::Task<QByteArray> rendering = exporter_.renderPng(controller_.state());
  const QByteArray png = co_await std::move(rendering);
  // The write and its fsync stay off the GUI thread.
  QFuture<WrittenImage> writing = QtConcurrent::run([png] { return writeEditedImage(png); });
  const WrittenImage written = co_await writing;
  if (written.path.isEmpty()) throw std::runtime_error(written.error.toStdString());
  ToolInput edited;
  edited.assetId = original.assetId;
  edited.kind = original.kind;
  edited.path = written.path;
  edited.revision = original.revision + 1;
  edited.width = original.width;
  edited.height = original.height;
  co_return edited;
}

}  // namespace app
