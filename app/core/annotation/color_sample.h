#pragma once

#include "common/json.h"

#include <QDateTime>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <stdexcept>

namespace app {

// A malformed colour sample map; the message names the key.
class ColorSampleFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One picked colour, as the colour picker stores and exchanges it.
struct ColorSample {
  QString id;
  QRgb argb = 0;
  QPointF screenPosition;
  QPointF pixelPosition;
  QDateTime createdAt;

  // Throws ColorSampleFormatError on a missing or mistyped key or an unreadable date.
  static ColorSample fromJson(const common::Json& map);
  common::Json toJson() const;

  bool operator==(const ColorSample&) const = default;
};

}  // namespace app
