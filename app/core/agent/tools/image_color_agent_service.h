#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "common/cancel_token.h"
#include "common/json.h"

namespace app {

// Where to sample: the given points (maps with "x" and "y"), or else a grid.
struct ColorSampling {
  common::Json points = common::Json::array();
  std::optional<std::int64_t> gridRows;
  std::optional<std::int64_t> gridColumns;
  std::int64_t maxSamples = 16;
};

// The points argument (null when absent): absent gives an empty list; none when it is not a list of maps whose "x"
// and "y" are numbers or integer texts.
std::optional<common::Json> colorPointsArgument(const common::Json* points);

// Samples colours of an image file and writes palettes in JSON, CSV or CSS; stateless.
class ImageColorAgentService {
 public:
  // {"ok": true, "sourcePath", "width", "height", "samples"} or {"ok": false, "code", "error"}.
  // Both are blocking: for a worker thread.
  common::Json extract(const QString& imagePath, const ColorSampling& sampling) const;
  // The extract answer with "path", "format" and "bytes" added, or a refusal; nothing is written
  // on a refusal or after a stop. Throws when the file or its folder cannot be written.
  common::Json exportPalette(const QString& imagePath, const QString& outputPath, const QString& format,
                             bool overwrite, const ColorSampling& sampling,
                             const common::CancelToken& cancellation = {}) const;

  // The palette file text of sample maps; `format` is "json", "csv" or "css".
  static QString paletteText(const common::Json& samples, const QString& format);
};

}  // namespace app
