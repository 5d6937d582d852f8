#pragma once

#include <QPoint>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/cancel_token.h"

namespace app {

// A pixel to sample, as the model named it; clamped into the image when sampled.
struct ColorPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Where to sample: the given points, or else a grid.
struct ColorSampling {
  std::vector<ColorPoint> points;
  std::optional<std::int64_t> gridRows;
  std::optional<std::int64_t> gridColumns;
  std::int64_t maxSamples = 16;
};

// One sampled colour and the pixel it was read at.
struct SampledColor {
  QRgb argb = 0;
  QPoint pixel;
};

// The colours sampled from an image file and the image's size.
struct ColorExtraction {
  QString sourcePath;
  int width = 0;
  int height = 0;
  std::vector<SampledColor> samples;
};

// A palette file written from an extraction.
struct ColorPaletteExport {
  ColorExtraction extraction;
  QString path;
  QString format;  // "json", "csv" or "css"
  std::int64_t bytes = 0;
};

// Samples colours of an image file and writes palettes in JSON, CSV or CSS; stateless.
class ImageColorAgentService {
 public:
  // The samples. A refusal throws AiAgentToolFailure ("sourceNotFound", "invalidImage").
  // Both are blocking: for a worker thread.
  ColorExtraction extract(const QString& imagePath, const ColorSampling& sampling) const;
  // The palette written. A refusal throws AiAgentToolFailure (those of extract, "unsupportedFormat",
  // "alreadyExists", "cancelled"); nothing is written on a refusal or after a stop. Other exceptions
  // say the file or its folder could not be written.
  ColorPaletteExport exportPalette(const QString& imagePath, const QString& outputPath, const QString& format, bool overwrite,
                                   const ColorSampling& sampling, const common::CancelToken& cancellation = {}) const;

  // The palette file text of the samples; `format` is "json", "csv" or "css".
  static QString paletteText(const std::vector<SampledColor>& samples, const QString& format);
};

}  // namespace app
