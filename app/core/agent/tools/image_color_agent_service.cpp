#include "app/core/agent/tools/image_color_agent_service.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/annotation/color_sample.h"
#include "common/atomic_file.h"
#include "common/json_fields.h"
#include "common/utf16.h"

namespace app {

namespace {

using common::Json;

Json refusal(const char* code, const char* error) {
  return Json::object({{"ok", false}, {"code", code}, {"error", error}});
}

bool isCoordinate(const Json* value) {
  return value && (value->is_number() || (value->is_string() && common::looseInteger(*value)));
}

QPoint clampedInto(std::int64_t x, std::int64_t y, QSize image) {
  return QPoint(int(std::clamp<std::int64_t>(x, 0, image.width() - 1)), int(std::clamp<std::int64_t>(y, 0, image.height() - 1)));
}

QList<QPoint> sampleCoordinates(const ColorSampling& sampling, QSize image) {
  QList<QPoint> coordinates;
  const auto limit = std::size_t(std::max<std::int64_t>(sampling.maxSamples, 0));
  if (!sampling.points.empty()) {
    for (const Json& point : sampling.points) {
      if (std::size_t(coordinates.size()) >= limit) break;
      coordinates << clampedInto(common::looseIntegerOf(point, "x").value_or(0), common::looseIntegerOf(point, "y").value_or(0),
                                 image);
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

Json sampleMap(QRgb color, QPoint pixel) {
  ColorSample sample;
  sample.argb = color;
  return Json::object({{"argb", std::uint32_t(color)},
                       {"hex", sample.hex().toStdString()},
                       {"hexa", sample.hexa().toStdString()},
                       {"rgb", sample.rgb().toStdString()},
                       {"hsl", sample.hsl().toStdString()},
                       {"hsv", sample.hsv().toStdString()},
                       {"pixelX", pixel.x()},
                       {"pixelY", pixel.y()}});
}

QString cellText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(common::writeJson(value));
}

QString csvRow(const QStringList& cells) {
  QStringList quoted;
  for (QString cell : cells) quoted << QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  return quoted.join(QLatin1Char(','));
}

}  // namespace

std::optional<Json> colorPointsArgument(const Json* points) {
  if (!points) return Json::array();
  if (!points->is_array()) return std::nullopt;
  for (const Json& point : *points) {
    if (!point.is_object() || !isCoordinate(common::memberOf(point, "x")) || !isCoordinate(common::memberOf(point, "y")))
      return std::nullopt;
  }
  return *points;
}

Json ImageColorAgentService::extract(const QString& imagePath, const ColorSampling& sampling) const {
  if (!QFileInfo(imagePath).isFile()) return refusal("sourceNotFound", "源图片不存在");
  const QImage decoded = readImageByContent(imagePath);
  if (decoded.isNull()) return refusal("invalidImage", "源文件不是可识别的图片");
  const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
  Json samples = Json::array();
  for (const QPoint& pixel : sampleCoordinates(sampling, image.size())) samples.push_back(sampleMap(image.pixel(pixel), pixel));
  return Json::object({{"ok", true},
                       {"sourcePath", imagePath.toStdString()},
                       {"width", image.width()},
                       {"height", image.height()},
                       {"samples", std::move(samples)}});
}

Json ImageColorAgentService::exportPalette(const QString& imagePath, const QString& outputPath, const QString& format,
                                           bool overwrite, const ColorSampling& sampling,
                                           const common::CancelToken& cancellation) const {
  Json answer = extract(imagePath, sampling);
  if (answer.value("ok", false) != true) return answer;
  const QString normalized = format.trimmed().toLower();
  if (normalized != QLatin1String("json") && normalized != QLatin1String("csv") && normalized != QLatin1String("css")) {
    return refusal("unsupportedFormat", "色卡仅支持 JSON、CSV 和 CSS");
  }
  const QString path = outputPath.trimmed();
  if (QFileInfo::exists(path) && !overwrite) return refusal("alreadyExists", "目标色卡已存在，请明确指定 overwrite=true");
  const QByteArray bytes = common::encodeUtf8(paletteText(answer["samples"], normalized));
  if (cancellation.isCancelled()) return refusal("cancelled", "任务已取消");
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) throw std::runtime_error(("无法创建父文件夹：" + parent).toStdString());
  const auto written = common::writeFileAtomically(path, bytes);
  if (!written) throw std::runtime_error(written.error().message.toStdString());
  answer["path"] = path.toStdString();
  answer["format"] = normalized.toStdString();
  answer["bytes"] = bytes.size();
  return answer;
}

QString ImageColorAgentService::paletteText(const Json& samples, const QString& format) {
  Json maps = Json::array();
  for (const Json& sample : samples) {
    if (sample.is_object()) maps.push_back(sample);
  }
  if (format == QLatin1String("csv")) {
    QStringList lines{QStringLiteral("HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y")};
    for (const Json& sample : maps) {
      QStringList cells;
      for (const char* key : {"hex", "hexa", "rgb", "hsl", "hsv", "pixelX", "pixelY"}) {
        cells << cellText(sample.contains(key) ? sample[key] : Json());
      }
      lines << csvRow(cells);
    }
    return lines.join(QStringLiteral("\r\n"));
  }
  if (format == QLatin1String("css")) {
    // The colour palette's own CSS form: it names the colours by their position alone.
    QList<ColorSample> colors;
    for (const Json& sample : maps) {
      ColorSample color;
      color.argb = QRgb(sample.value("argb", std::uint32_t(0)));
      colors << color;
    }
    return ColorSample::cssFor(colors);
  }
  return QString::fromStdString(maps.dump(2));
}

}  // namespace app
