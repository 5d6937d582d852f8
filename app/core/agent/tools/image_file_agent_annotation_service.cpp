#include "app/core/agent/tools/image_file_agent_annotation_service.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <variant>
#include <vector>

#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/annotation/annotation_painter.h"

namespace app {

namespace {

constexpr QRgb kMaskDefault = 0xFF000000;
constexpr QRgb kRectangleDefault = 0xFF2563EB;

[[noreturn]] void refuseOperation(std::size_t index, const QString& error) {
  throw AiAgentToolFailure(QStringLiteral("invalidOperation"), error, common::Json{{"operationIndex", index}});
}

// "#RRGGBB" or "#RRGGBBAA"; anything else is the default.
QRgb colorArgument(const ImageOperation& operation, QRgb fallback) {
  if (!operation.color) return fallback;
  QString digits = operation.color->trimmed();
  if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0) digits.remove(hash, 1);
  bool ok = false;
  const quint32 value = digits.toUInt(&ok, 16);
  if (!ok) return fallback;
  if (digits.size() == 6) return 0xFF000000u | value;
  if (digits.size() == 8) return qRgba(int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
  return fallback;
}


// The rectangle inside the image; empty when it lies wholly outside. Coordinates are bounded
// first so that no sum can overflow (images are far smaller than the bound).
QRect clampedRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, QSize image) {
  static constexpr std::int64_t kBound = std::int64_t(1) << 40;
  const auto bounded = [](std::int64_t v) { return std::clamp(v, -kBound, kBound); };
  const std::int64_t left = std::clamp<std::int64_t>(x, 0, image.width());
  const std::int64_t top = std::clamp<std::int64_t>(y, 0, image.height());
  const std::int64_t right = std::clamp<std::int64_t>(bounded(x) + bounded(width), left, image.width());
  const std::int64_t bottom = std::clamp<std::int64_t>(bounded(y) + bounded(height), top, image.height());
  return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

struct MaskFill {
  QRect area;
  QRgb color = kMaskDefault;
};
using Drawing = std::variant<Mark, MaskFill>;

Mark effectMark(std::size_t index, MarkType type, const QRect& area, MarkStyleChanges changes) {
  Mark mark;
  mark.id = QStringLiteral("agent-operation-%1").arg(index);
  mark.type = type;
  mark.rect = QRectF(area);
  mark.style = defaultMarkStyle(type).copyWith(changes);
  return mark;
}

// One operation as a mark or a fill; a bad one throws the refusal that stops the whole call.
Drawing drawingFor(std::size_t index, const ImageOperation& operation, QSize image) {
  const QString type = operation.type.value_or(QString()).trimmed();
  if (type.isEmpty()) refuseOperation(index, QStringLiteral("操作类型不能为空"));
  const auto &x = operation.x, &y = operation.y, &width = operation.width, &height = operation.height;
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
    refuseOperation(index, QStringLiteral("操作必须包含有效的 x、y、width、height"));
  }
  const QRect area = clampedRect(*x, *y, *width, *height, image);
  const QString kind = type.toLower();
  if (kind == QLatin1String("mosaic") || kind == QLatin1String("pixelate")) {
    MarkStyleChanges changes;
    changes.mosaicPattern = MosaicPattern::pixel;
    changes.mosaicIntensity = EffectIntensity::medium;
    changes.mosaicSize = double(std::clamp<std::int64_t>(operation.blockSize.value_or(12), 2, 64));
    return Drawing(effectMark(index, MarkType::mask, area, changes));
  }
  if (kind == QLatin1String("blur")) {
    MarkStyleChanges changes;
    changes.blurPattern = BlurPattern::hard;
    changes.blurIntensity = EffectIntensity::medium;
    // The painter's sigma at medium intensity is the radius it is given: two thirds of the asked one.
    changes.blurRadius =
        double(std::clamp<std::int64_t>(operation.radius.value_or(10), 1, 32)) * 2.0 / 3.0;
    return Drawing(effectMark(index, MarkType::blur, area, changes));
  }
  if (kind == QLatin1String("mask") || kind == QLatin1String("redact")) {
    return Drawing(MaskFill{area, colorArgument(operation, kMaskDefault)});
  }
  if (kind == QLatin1String("rectangle") || kind == QLatin1String("rect")) {
    MarkStyleChanges changes;
    changes.color = colorArgument(operation, kRectangleDefault);
    changes.strokeWidth = double(std::max<std::int64_t>(1, operation.thickness.value_or(3)));
    changes.lineStyle = MarkLineStyle::solid;
    changes.fillMode = MarkFillMode::outline;
    Mark mark = effectMark(index, MarkType::rect, area, changes);
    mark.rect = QRectF(double(*x), double(*y), double(*width), double(*height));  // an outline may reach past the image
    return Drawing(std::move(mark));
  }
  refuseOperation(index, QStringLiteral("不支持的图片操作：") + *operation.type);
}

}  // namespace

ImageAnnotation ImageFileAgentAnnotationService::annotate(const QString& imagePath, const std::vector<ImageOperation>& operations,
                                                          const QString& outputPath, bool overwrite,
                                                          const common::CancelToken& cancellation) const {
  if (!QFileInfo(imagePath).isFile()) throwToolRefusal("sourceNotFound", QStringLiteral("源图片不存在"));
  if (QFileInfo::exists(outputPath) && !overwrite) {
    throwToolRefusal("alreadyExists", QStringLiteral("目标图片已存在，请明确指定 overwrite=true"));
  }
  const QImage source = readImageByContent(imagePath);
  if (source.isNull()) throwToolRefusal("invalidImage", QStringLiteral("源文件不是可识别的图片"));

  std::vector<Drawing> drawings;
  for (std::size_t i = 0; i < operations.size(); ++i) drawings.push_back(drawingFor(i, operations[i], source.size()));

  // The painter reads mosaics from the straight bitmap and blurs from the premultiplied picture,
  // as the editor gives them.
  const QImage bitmap = source.convertToFormat(QImage::Format_ARGB32);
  const QImage picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage canvas = picture.copy();
  {
    QPainter painter(&canvas);
    for (const Drawing& drawing : drawings) {
      if (const auto* fill = std::get_if<MaskFill>(&drawing)) {
        // A redaction replaces the pixels, alpha included, so nothing under it shows through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(fill->area, QColor::fromRgba(fill->color));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        continue;
      }
      AnnotationPainterInputs inputs;
      inputs.marks = {std::get<Mark>(drawing)};
      inputs.paintSequenceBadges = false;
      inputs.sourceBitmap = bitmap;
      inputs.sourceImage = picture;
      AnnotationPainter(std::move(inputs)).paint(painter, QSizeF(canvas.size()));
    }
  }
  if (cancellation.isCancelled()) throwToolRefusal("cancelled", QStringLiteral("任务已取消"));
  writePngAtomically(outputPath, canvas.convertToFormat(QImage::Format_ARGB32));
  return {outputPath, source.width(), source.height(), operations.size()};
}

}  // namespace app
