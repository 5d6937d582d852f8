#pragma once

#include "app/core/annotation/mark.h"

#include "common/coded_failure.h"
#include "common/json.h"

#include <QList>
#include <QSizeF>

#include <optional>

namespace app {

// A value of the wrong kind in a stored mark document (a numeric style key holding a text, a
// mark list that is not a list, ...). The whole read stops; the caller decides what survives.
class MarkMapFormatError : public common::CodedFailure {
 public:
  explicit MarkMapFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MARK_MAP_FORMAT"), text) {}
};

// Full writers: every key, in the fixed order, null for absent values and empty point lists.
common::Json markToJson(const Mark& mark);
common::Json styleToJson(const MarkStyle& style);
common::Json sequenceStyleToJson(const SequenceBadgeStyle& badge);  // default badge style, six keys
// The capture overlay's writer: the full mark map, so a reopened record draws every mark, a sticky
// note's picture and template included, as the capture did.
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

// Bounds on a stored mark document, from what a person draws with room to spare: a busy capture
// has tens of marks, a minute of freehand drawing a few thousand points, a long note a page of
// text. The undo depth is the one the editor keeps. A document past one of them is not opened as
// editable marks, and the editor stores no session past the byte bound.
struct StoredMarkBounds {
  static constexpr qsizetype kMarks = 500;                      // per document
  static constexpr qsizetype kPointsPerMark = 20000;            // stroke and path points
  static constexpr qsizetype kTextPerMark = 10000;              // UTF-16 code units
  static constexpr qsizetype kUndoSteps = 200;                  // each way
  static constexpr qsizetype kSessionBytes = 4 * 1024 * 1024;   // a stored session's JSON text
};

// Why stored marks cannot be opened as editable marks.
enum class StoredMarksFault { unreadable, pastBound };

// A stored mark list read all or nothing: every entry reads, with each of its points; its
// geometry is finite and lies within the picture's own size around the picture; and it keeps
// within the bounds. A picture of no size admits no marks; without a picture only finite geometry
// is asked for.
struct StoredMarks {
  QList<Mark> marks;
  std::optional<StoredMarksFault> fault;
};
StoredMarks storedMarkList(const common::Json& value, std::optional<QSizeF> picture);
// The same for a JSON text, refused unparsed when it is past the byte bound.
StoredMarks storedMarkListText(const QString& jsonText, std::optional<QSizeF> picture);
// The marks and both undo stacks of an editor session map (absent keys hold nothing); the first
// fault found, or none.
std::optional<StoredMarksFault> storedSessionFault(const common::Json& session, std::optional<QSizeF> picture);

// A colour from a JSON number: integer part, low 32 bits (so -1 is 0xFFFFFFFF). None for a
// non-number or a non-finite value. Exact for every magnitude, with no overflowing cast.
std::optional<QRgb> colorFromJsonNumber(const common::Json& value);

}  // namespace app
