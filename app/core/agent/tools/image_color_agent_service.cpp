#include "app/core/agent/tools/image_color_agent_service.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_color_codec.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/annotation/color_sample.h"
#include "common/atomic_file.h"
#include "common/utf16.h"

namespace app {

namespace {

QPoint clampedInto(std::int64_t x, std::int64_t y, QSize image) {
  return QPoint(int(std::clamp<std::int64_t>(x, 0, image.width() - 1)), int(std::clamp<std::int64_t>(y, 0, image.height() - 1)));
}

QList<QPoint> sampleCoordinates(const ColorSampling& sampling, QSize image) {
  QList<QPoint> coordinates;
  const auto limit = std::size_t(std::max<std::int64_t>(sampling.maxSamples, 0));
  if (!sampling.points.empty()) {
    for (const ColorPoint& point : sampling.points) {
      if (std::size_t(coordinates.size()) >= limit) break;
      coordinates << clampedInto(point.x, point.y, image);
    }
    return coordinates;
  }
  const std::int64_t rows = std::clamp<std::int64_t>(sampling.gridRows.value_or(4), 1, 64);
  const std::int64_t columns = std::clamp<std::int64_t>(sampling.gridColumns.value_or(4), 1, 64);
  for (std::int64_t i = 0; i < rows; ++i) {
    for (std::int64_t j = 0; j < columns; ++j) {
      if (std::size_t(coordinates.size()) >= limit) return coordinates;
      const auto x = std::int64_t(std::floor((double(j) + 0.5) * image.width() / double(columns)));
      const auto y = std::int64_t(std::floor(image.height() * (double(i) + 0.5) / double(rows)));
      coordinates << clampedInto(x, y, image);
    }
  }
  return coordinates;
}

QString csvRow(const QStringList& cells) {
  QStringList quoted;
  for (QString cell : cells) quoted << QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  return quoted.join(QLatin1Char(','));
}

}  // namespace

ColorExtraction ImageColorAgentService::extract(const QString& imagePath, const ColorSampling& sampling) const {
  if (!QFileInfo(imagePath).isFile()) throwToolRefusal("sourceNotFound", QStringLiteral("源图片不存在"));
  const QImage decoded = readImageByContent(imagePath);
  if (decoded.isNull()) throwToolRefusal("invalidImage", QStringLiteral("源文件不是可识别的图片"));
  const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
  ColorExtraction extraction{imagePath, image.width(), image.height(), {}};
  for (const QPoint& pixel : sampleCoordinates(sampling, image.size())) extraction.samples.push_back({image.pixel(pixel), pixel});
  return extraction;
}

ColorPaletteExport ImageColorAgentService::exportPalette(const QString& imagePath, const QString& outputPath,
                                                         const QString& format, bool overwrite, const ColorSampling& sampling,
                                                         const common::CancelToken& cancellation) const {
  ColorExtraction extraction = extract(imagePath, sampling);
  const QString normalized = format.trimmed().toLower();
  if (normalized != QLatin1String("json") && normalized != QLatin1String("csv") && normalized != QLatin1String("css")) {
    throwToolRefusal("unsupportedFormat", QStringLiteral("色卡仅支持 JSON、CSV 和 CSS"));
  }
  const QString path = outputPath.trimmed();
  if (QFileInfo::exists(path) && !overwrite) {
    throwToolRefusal("alreadyExists", QStringLiteral("目标色卡已存在，请明确指定 overwrite=true"));
  }
  const QByteArray bytes = common::encodeUtf8(paletteText(extraction.samples, normalized));
  if (cancellation.isCancelled()) throwToolRefusal("cancelled", QStringLiteral("任务已取消"));
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) throw std::runtime_error(("无法创建父文件夹：" + parent).toStdString());
  const auto written = common::writeFileAtomically(path, bytes);
  if (!written) throw std::runtime_error(written.error().message.toStdString());
  return {std::move(extraction), path, normalized, bytes.size()};
}

QString ImageColorAgentService::paletteText(const std::vector<SampledColor>& samples, const QString& format) {
  if (format == QLatin1String("csv")) {
    QStringList lines{QStringLiteral("HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y")};
    for (const SampledColor& sample : samples) {
      ColorSample color;
      color.argb = sample.argb;
      lines << csvRow({color.hex(), color.hexa(), color.rgb(), color.hsl(), color.hsv(), QString::number(sample.pixel.x()),
                       QString::number(sample.pixel.y())});
    }
    return lines.join(QStringLiteral("\r\n"));
  }
  if (format == QLatin1String("css")) {
    // The colour palette's own CSS form: it names the colours by their position alone.
    QList<ColorSample> colors;
    for (const SampledColor& sample : samples) {
      ColorSample color;
      color.argb = sample.argb;
      colors << color;
    }
    return ColorSample::cssFor(colors);
  }
  // The JSON palette holds the samples as the colour tools report them.
  return QString::fromStdString(encodeColorSamples(samples).dump(2));
}

}  // namespace app
