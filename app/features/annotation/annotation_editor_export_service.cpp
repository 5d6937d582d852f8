#include "app/features/annotation/annotation_editor_export_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent>

#include <cstdio>

#include <qcoro/qcorofuture.h>

#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/capture/flushed_file.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/image_output_store.h"
#include "app/features/annotation/annotation_command_failure.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "common/random_name.h"

namespace app {

namespace {

[[noreturn]] void refuse(const char* code, const QString& message, common::Json details = nullptr) {
  throw AnnotationCommandFailure(QString::fromLatin1(code), message, std::move(details));
}

struct Decoded {
  bool exists = false;
  QByteArray bytes;
  QImage image;
};

Decoded readAndDecode(const QString& path) {
  Decoded d;
  QFile file(path);
  d.exists = QFileInfo(path).isFile();
  if (!d.exists || !file.open(QIODevice::ReadOnly)) return d;
  d.bytes = file.readAll();
  QBuffer buffer(&d.bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  d.image = reader.read();
  return d;
}

// The output is the source when the cleaned absolute paths match, exactly or ignoring case.
bool sameFile(const QString& a, const QString& b) {
  const QString x = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
  const QString y = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
  return x == y || x.toLower() == y.toLower();
}

// The PNG at path decodes to the expected size; the bytes read back, or none.
std::optional<QByteArray> verifiedPng(const QString& path, QSize expected) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  QImage image;
  if (!image.loadFromData(bytes, "PNG") || image.size() != expected) return std::nullopt;
  return bytes;
}

// Called after the source is read: an export whose service went ends here.
void ensureOpen(const common::Lifetime::Guard& service) {
  if (!service.alive()) throw StateError(QStringLiteral("标注编辑器已关闭，导出已停止"));
}

// Built outside the coroutine: GCC 12 miscompiles braced JSON literals inside coroutine bodies.
common::Json existingFile(const QString& path) { return common::Json{{"path", path.toStdString()}}; }

}  // namespace

AnnotationEditorExportService::AnnotationEditorExportService(ImageOutputStore* output, StickyTemplateImageCache* stickyImages,
                                                             const common::Clock& clock)
    : output_(output), stickyImages_(stickyImages), clock_(clock) {}

QCoro::Task<std::variant<AnnotationEditorExportService::Source, AnnotationEditorExportService::SourceFailure>>
AnnotationEditorExportService::loadSource(const AnnotationEditorState& state) {
  const QString noImage = QStringLiteral("标注编辑器当前没有载入图片");
  if (!state.input || state.input->path.isEmpty()) co_return SourceFailure{"annotationInputMissing", noImage};
  const QString path = state.input->path;
  QFuture<Decoded> reading = QtConcurrent::run([path] { return readAndDecode(path); });
  const Decoded decoded = co_await reading;
  if (!decoded.exists)
    co_return SourceFailure{"annotationInputNotFound", QStringLiteral("找不到标注编辑器当前图片：") + path};
  if (decoded.image.isNull()) co_return SourceFailure{"annotationInputInvalid", QStringLiteral("无法解码标注编辑器当前图片")};
  Source source{decoded.image, decoded.bytes, decoded.image.width(), decoded.image.height()};
  if (state.input->width) source.width = int(std::clamp<std::int64_t>(*state.input->width, 0, 1 << 20));
  if (state.input->height) source.height = int(std::clamp<std::int64_t>(*state.input->height, 0, 1 << 20));
  if (source.width <= 0 || source.height <= 0)
    co_return SourceFailure{"annotationInputSizeInvalid", QStringLiteral("标注编辑器图片尺寸无效")};
  co_return source;
}

QCoro::Task<QByteArray> AnnotationEditorExportService::renderAnnotatedPng(Source source, AnnotationEditorState state) {
  // The sticky pictures first, so the one frame rendered here shows them as the canvas does.
  StickyPictures stickies;
  if (stickyImages_) {
    QFuture<StickyPictures> loading = stickyImages_->picturesFor(state.marks());
    stickies = co_await loading;
  }
  QFuture<QByteArray> rendering = QtConcurrent::run([source = std::move(source), marks = state.marks(),
                                                     badges = state.sequenceEnabled, stickies] {
    return encodePngFast(paintAnnotatedImage(source.pixels, QSize(source.width, source.height), marks, badges, stickies));
  });
  QByteArray png = co_await rendering;
  if (png.isEmpty()) throw StateError(QStringLiteral("标注编辑器没有生成 PNG 数据"));
  co_return png;
}

QCoro::Task<QByteArray> AnnotationEditorExportService::renderPng(AnnotationEditorState state) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  QCoro::Task<std::variant<Source, SourceFailure>> loading = loadSource(state);
  std::variant<Source, SourceFailure> loaded = co_await std::move(loading);
  ensureOpen(alive);
  if (auto* failed = std::get_if<SourceFailure>(&loaded)) throw StateError(failed->message);
  Source source = std::get<Source>(std::move(loaded));
  QCoro::Task<QByteArray> rendering = renderAnnotatedPng(std::move(source), std::move(state));
  co_return co_await std::move(rendering);
}

QCoro::Task<AnnotationExport> AnnotationEditorExportService::exportPng(std::optional<QString> requestedName,
                                                                     bool overwrite, AnnotationEditorState state) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  QCoro::Task<std::variant<Source, SourceFailure>> loading = loadSource(state);
  std::variant<Source, SourceFailure> loaded = co_await std::move(loading);
  ensureOpen(alive);
  if (auto* failed = std::get_if<SourceFailure>(&loaded)) refuse(failed->code, failed->message);
  Source source = std::get<Source>(std::move(loaded));
  const QSize size(source.width, source.height);

  const QString defaultName = QStringLiteral("tolvane-annotated-%1.png").arg(clock_.wallMicros());
  const QString target = output_->path(defaultName, requestedName);
  if (sameFile(target, state.input->path))
    refuse("sourceOverwriteDenied", QStringLiteral("不能覆盖原图，请使用不同的输出文件名"));
  if (QFileInfo::exists(target) && !overwrite)
    refuse("alreadyExists", QStringLiteral("输出文件已存在：") + target, existingFile(target));
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("cannot create the export folder"), folder);

  QByteArray png;
  QCoro::Task<QByteArray> rendering = renderAnnotatedPng(std::move(source), state);
  try {
    png = co_await std::move(rendering);
  } catch (const StateError& e) {
    refuse("annotationRenderFailed", e.message());
  }

  // Written beside the target and checked before it replaces anything, so a failed export leaves
  // an earlier file untouched.
  const QString temporary = folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QLatin1Char('.') +
                            common::randomFileNameChars(10) + QStringLiteral(".tmp");
  struct Written {
    std::optional<QByteArray> verified;
    std::optional<FileSystemError> error;
  };
  QFuture<Written> writing = QtConcurrent::run([temporary, png, size] {
    try {
      writeNewFileFlushed(temporary, png, 0644);
    } catch (const FileSystemError& e) {
      return Written{std::nullopt, e};
    }
    return Written{verifiedPng(temporary, size), std::nullopt};
  });
  const Written written = co_await writing;
  if (written.error) throw *written.error;
  const std::optional<QByteArray>& verified = written.verified;
  if (!verified) {
    QFile::remove(temporary);
    refuse("annotationExportVerificationFailed", QStringLiteral("导出图片核验失败，请重新导出后再交付"));
  }
  if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temporary);
    throw FileSystemError(QStringLiteral("cannot move the exported image into place"), target);
  }
  co_return AnnotationExport{.path = target,
                             .sourcePath = state.input->path,
                             .size = size,
                             .markCount = state.marks().size(),
                             .revision = state.revision,
                             .recordId = state.history ? std::optional(state.history->recordId) : std::nullopt,
                             .savedRevision = state.savedRevision,
                             .byteLength = verified->size()};
}

}  // namespace app
