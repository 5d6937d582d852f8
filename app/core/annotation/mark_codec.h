#pragma once

#include "app/core/annotation/mark.h"

#include "common/json.h"

#include <QList>

#include <optional>
#include <stdexcept>

namespace app {

// A value of the wrong kind in a stored mark document (a numeric style key holding a text, a
// mark list that is not a list, ...). The whole read stops; the caller decides what survives.
class MarkMapFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Full writers: every key, in the fixed order, null for absent values and empty point lists.
common::Json markToJson(const Mark& mark);
common::Json styleToJson(const MarkStyle& style);
common::Json sequenceStyleToJson(const SequenceBadgeStyle& badge);  // default badge style, six keys
// The capture overlay's writer: the same mark map, but its style map stops after "blurIntensity".
common::Json overlayMarkToJson(const Mark& mark);

// Readers. They never change their input; a wrong kind throws MarkMapFormatError, an unusable
// mark gives none, a missing or unknown value gives its default.
std::optional<Mark> markFromJson(const common::Json& value);
std::optional<MarkStyle> styleFromJson(const common::Json& value);
std::optional<QRectF> rectFromJson(const common::Json& value);
QList<MarkStrokePoint> strokePointsFromJson(const common::Json& value);
QList<QPointF> pathPointsFromJson(const common::Json& value);
SequenceBadgeStyle sequenceStyleFromJson(const common::Json& value);

// Null or absent gives an empty list; a list gives its readable marks in order.
QList<Mark> markList(const common::Json& value);
QList<QList<Mark>> markStack(const common::Json& value);
// The marks of a stored JSON text when it is a list and every entry is readable; none otherwise.
// A list that lost one mark may have lost the one that hid something, so callers never open a part.
std::optional<QList<Mark>> completeMarkList(const QString& jsonText);

// A colour from a JSON number: integer part, low 32 bits (so -1 is 0xFFFFFFFF). None for a
// non-number or a non-finite value. Exact for every magnitude, with no overflowing cast.
std::optional<QRgb> colorFromJsonNumber(const common::Json& value);

}  // namespace app
