#include "app/core/annotation/mark_codec.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/core/annotation/annotation_path_geometry.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

std::string text(const QString& s) { return s.toStdString(); }

std::string kindName(const Json& v) {
  if (v.is_number_float()) return "double";
  if (v.is_number()) return "integer";
  return v.type_name();
}

Json optionalColor(const std::optional<QRgb>& c) { return c ? Json(std::uint32_t(*c)) : Json(nullptr); }
Json optionalText(const std::optional<QString>& s) { return s ? Json(text(*s)) : Json(nullptr); }

template <class E>
Json name(E value) {
  return Json(std::string(enumName(value)));
}

Json rectToJson(const QRectF& r) {
  Json j = Json::object();
  j["left"] = r.left();
  j["top"] = r.top();
  j["width"] = r.width();
  j["height"] = r.height();
  return j;
}

Json pointJson(QPointF p) {
  Json point = Json::object();
  point["x"] = p.x();
  point["y"] = p.y();
  return point;
}

// A point list as maps, each written by `encode`; null when it is empty.
template <class Point, class Encode>
Json pointListJson(const QList<Point>& points, Encode encode) {
  if (points.isEmpty()) return nullptr;
  Json list = Json::array();
  for (const Point& p : points) list.push_back(encode(p));
  return list;
}

// The map entries of a list with finite "x" and "y", each made a point by `make`; others are skipped.
template <class Point, class Make>
QList<Point> pointListFromJson(const Json& value, Make make) {
  QList<Point> points;
  if (!value.is_array()) return points;
  for (const Json& entry : value) {
    if (!entry.is_object()) continue;
    const auto x = common::finiteNumberOf(entry, "x");
    const auto y = common::finiteNumberOf(entry, "y");
    if (x && y) points.append(make(QPointF(*x, *y), entry));
  }
  return points;
}

// The badge's colours, size and anchor, in the order both badge maps keep them.
void putBadgeLook(Json& j, const SequenceBadgeStyle& b) {
  j["foregroundColor"] = std::uint32_t(b.foregroundColor);
  j["backgroundColor"] = std::uint32_t(b.backgroundColor);
  j["size"] = b.size;
  j["anchorX"] = b.normalizedAnchor.x();
  j["anchorY"] = b.normalizedAnchor.y();
}

Json badgeToJson(const SequenceBadgeStyle& b) {
  Json j = Json::object();
  j["shape"] = name(b.shape);
  j["number"] = b.number;
  j["autoIncrement"] = b.autoIncrement;
  putBadgeLook(j, b);
  return j;
}

Json styleMap(const MarkStyle& s) {
  Json j = Json::object();
  j["color"] = std::uint32_t(s.color);
  j["strokeWidth"] = s.strokeWidth;
  j["lineStyle"] = name(s.lineStyle);
  j["arrowHeadStyle"] = name(s.arrowHeadStyle);
  j["arrowDirection"] = name(s.arrowDirection);
  j["fillMode"] = name(s.fillMode);
  j["fillOpacity"] = s.fillOpacity;
  j["font"] = name(s.font);
  j["fontSize"] = s.fontSize;
  j["textColor"] = optionalColor(s.textColor);
  j["textOpacity"] = s.textOpacity;
  j["textBackground"] = name(s.textBackground);
  j["mosaicPattern"] = name(s.mosaicPattern);
  j["mosaicSize"] = s.mosaicSize;
  j["mosaicIntensity"] = name(s.mosaicIntensity);
  j["blurPattern"] = name(s.blurPattern);
  j["blurRadius"] = s.blurRadius;
  j["blurIntensity"] = name(s.blurIntensity);
  j["cornerRadius"] = s.cornerRadius;
  j["stickyTemplate"] = name(s.stickyTemplate);
  j["stickyBackgroundMode"] = name(s.stickyBackgroundMode);
  j["stickyImageBorderEnabled"] = s.stickyImageBorderEnabled;
  j["stickyTintColor"] = optionalColor(s.stickyTintColor);
  j["stickyAssetId"] = optionalText(s.stickyAssetId);
  j["stickyImagePath"] = optionalText(s.stickyImagePath);
  return j;
}

Json markMap(const Mark& m, Json style) {
  Json j = Json::object();
  j["id"] = text(m.id);
  j["type"] = name(m.type);
  j["rect"] = rectToJson(m.rect);
  j["style"] = std::move(style);
  j["text"] = optionalText(m.text);
  j["strokePoints"] = pointListJson(m.strokePoints, [](const MarkStrokePoint& p) {
    Json point = pointJson(p.position);
    point["pressure"] = p.pressure ? Json(*p.pressure) : Json(nullptr);
    return point;
  });
  j["pathPoints"] = pointListJson(m.pathPoints, pointJson);
  j["sequenceBadge"] = m.sequenceBadge ? badgeToJson(*m.sequenceBadge) : Json(nullptr);
  return j;
}

// Non-finite numbers count as no number everywhere: they cannot be drawn or converted.
std::optional<double> finiteNumber(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const double d = value->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

[[noreturn]] void formatError(const char* where, std::string_view key, const char* expected, const Json& found) {
  throw MarkMapFormatError(std::string(where) + " \"" + std::string(key) + "\": expected " + expected + ", found " +
                           kindName(found));
}

// A numeric key: missing or null gives the default, a finite number its value, anything else
// stops the read.
double numberOr(const common::JsonField& field, const char* where, double fallback) {
  const Json* value = field.given();
  if (!value) return fallback;
  if (auto d = finiteNumber(value)) return *d;
  formatError(where, field.key, "a finite number", *value);
}

std::optional<QString> textOrNone(const common::JsonField& field, const char* where) {
  const Json* value = field.given();
  if (!value) return std::nullopt;
  if (!value->is_string()) formatError(where, field.key, "a text", *value);
  return QString::fromStdString(value->get<std::string>());
}

template <class E>
E enumOr(const std::optional<std::string>& name, E fallback) {
  return name ? enumByName<E>(*name).value_or(fallback) : fallback;
}

// Badge colours are numeric keys: a non-number there is a format error.
QRgb badgeColor(const common::JsonField& field, const char* where, QRgb fallback) {
  const Json* value = field.given();
  if (!value) return fallback;
  if (auto c = colorFromJsonNumber(*value)) return *c;
  formatError(where, field.key, "an ARGB number", *value);
}

SequenceBadgeShape badgeShape(const Json& object) {
  return enumOr(common::stringOf(object, "shape"), SequenceBadgeShape::circle);
}

qint64 truncatedInteger(double d) {
  // Saturate before converting: a cast of an out-of-range double is undefined.
  constexpr double limit = 9223372036854775807.0;  // rounds to 2^63
  if (d >= limit) return std::numeric_limits<qint64>::max();
  if (d <= -limit) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(d));
}

std::optional<SequenceBadgeStyle> badgeFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  constexpr const char* where = "sequenceBadge";
  SequenceBadgeStyle b;
  b.shape = badgeShape(value);
  if (const Json* number = common::givenMemberOf(value, "number")) {
    if (number->is_number_integer()) {
      b.number = number->is_number_unsigned() && number->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                     ? std::numeric_limits<qint64>::max()
                     : number->get<qint64>();
    } else if (auto d = finiteNumber(number)) {
      b.number = truncatedInteger(*d);
    } else {
      formatError(where, "number", "a finite number", *number);
    }
  }
  const Json* autoIncrement = common::givenMemberOf(value, "autoIncrement");
  b.autoIncrement = !(autoIncrement && autoIncrement->is_boolean() && !autoIncrement->get<bool>());
  b.foregroundColor = badgeColor(common::fieldOf(value, "foregroundColor"), where, 0xFFFFFFFF);
  b.backgroundColor = badgeColor(common::fieldOf(value, "backgroundColor"), where, 0xFF2563EB);
  b.size = numberOr(common::fieldOf(value, "size"), where, 22.0);
  b.normalizedAnchor =
      QPointF(numberOr(common::fieldOf(value, "anchorX"), where, 0.0), numberOr(common::fieldOf(value, "anchorY"), where, 0.0));
  return b;
}

}  // namespace

std::optional<QRgb> colorFromJsonNumber(const Json& value) {
  if (value.is_number_unsigned()) return QRgb(value.get<std::uint64_t>() & 0xFFFFFFFFu);
  if (value.is_number_integer()) return QRgb(std::uint64_t(value.get<std::int64_t>()) & 0xFFFFFFFFu);
  if (!value.is_number_float()) return std::nullopt;
  const double d = value.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  // fmod is exact, so the low 32 bits come out right even beyond the int64 range.
  double low = std::fmod(std::trunc(d), 4294967296.0);
  if (low < 0) low += 4294967296.0;
  return QRgb(static_cast<std::uint32_t>(low));
}

Json markToJson(const Mark& mark) { return markMap(mark, styleMap(mark.style)); }
Json styleToJson(const MarkStyle& style) { return styleMap(style); }
Json overlayMarkToJson(const Mark& mark) { return markToJson(mark); }

Json sequenceStyleToJson(const SequenceBadgeStyle& b) {
  Json j = Json::object();
  j["shape"] = name(b.shape);
  putBadgeLook(j, b);
  return j;
}

std::optional<MarkStyle> styleFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* colorValue = common::givenMemberOf(value, "color");
  const auto color = colorValue ? colorFromJsonNumber(*colorValue) : std::nullopt;
  if (!color) return std::nullopt;
  constexpr const char* where = "style";
  MarkStyle s;
  s.color = *color;
  s.strokeWidth = numberOr(common::fieldOf(value, "strokeWidth"), where, s.strokeWidth);
  s.lineStyle = enumOr(common::stringOf(value, "lineStyle"), s.lineStyle);
  s.arrowHeadStyle = enumOr(common::stringOf(value, "arrowHeadStyle"), s.arrowHeadStyle);
  s.arrowDirection = enumOr(common::stringOf(value, "arrowDirection"), s.arrowDirection);
  s.fillMode = enumOr(common::stringOf(value, "fillMode"), s.fillMode);
  s.fillOpacity = numberOr(common::fieldOf(value, "fillOpacity"), where, s.fillOpacity);
  s.font = enumOr(common::stringOf(value, "font"), s.font);
  s.fontSize = numberOr(common::fieldOf(value, "fontSize"), where, s.fontSize);
  s.textColor = colorFromJsonNumber(common::memberOrNull(value, "textColor"));
  s.textOpacity = numberOr(common::fieldOf(value, "textOpacity"), where, s.textOpacity);
  s.textBackground = enumOr(common::stringOf(value, "textBackground"), s.textBackground);
  s.mosaicPattern = enumOr(common::stringOf(value, "mosaicPattern"), s.mosaicPattern);
  s.mosaicSize = numberOr(common::fieldOf(value, "mosaicSize"), where, s.mosaicSize);
  s.mosaicIntensity = enumOr(common::stringOf(value, "mosaicIntensity"), s.mosaicIntensity);
  s.blurPattern = enumOr(common::stringOf(value, "blurPattern"), s.blurPattern);
  s.blurRadius = numberOr(common::fieldOf(value, "blurRadius"), where, s.blurRadius);
  s.blurIntensity = enumOr(common::stringOf(value, "blurIntensity"), s.blurIntensity);
  s.cornerRadius = numberOr(common::fieldOf(value, "cornerRadius"), where, s.cornerRadius);
  s.stickyTemplate = enumOr(common::stringOf(value, "stickyTemplate"), s.stickyTemplate);
  s.stickyBackgroundMode = enumOr(common::stringOf(value, "stickyBackgroundMode"), s.stickyBackgroundMode);
  if (const Json* border = common::givenMemberOf(value, "stickyImageBorderEnabled")) {
    if (!border->is_boolean()) formatError(where, "stickyImageBorderEnabled", "true or false", *border);
    s.stickyImageBorderEnabled = border->get<bool>();
  }
  s.stickyTintColor = colorFromJsonNumber(common::memberOrNull(value, "stickyTintColor"));
  s.stickyAssetId = textOrNone(common::fieldOf(value, "stickyAssetId"), where);
  s.stickyImagePath = textOrNone(common::fieldOf(value, "stickyImagePath"), where);
  return s;
}

std::optional<QRectF> rectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto left = common::finiteNumberOf(value, "left");
  const auto top = common::finiteNumberOf(value, "top");
  const auto width = common::finiteNumberOf(value, "width");
  const auto height = common::finiteNumberOf(value, "height");
  if (!left || !top || !width || !height) return std::nullopt;
  return QRectF(*left, *top, *width, *height);
}

QList<MarkStrokePoint> strokePointsFromJson(const Json& value) {
  return pointListFromJson<MarkStrokePoint>(value, [](QPointF at, const Json& entry) {
    return MarkStrokePoint{at, common::finiteNumberOf(entry, "pressure")};
  });
}

QList<QPointF> pathPointsFromJson(const Json& value) {
  return pointListFromJson<QPointF>(value, [](QPointF at, const Json&) { return at; });
}

SequenceBadgeStyle sequenceStyleFromJson(const Json& value) {
  SequenceBadgeStyle b;
  if (!value.is_object()) return b;
  constexpr const char* where = "sequenceStyle";
  b.shape = badgeShape(value);
  b.foregroundColor = badgeColor(common::fieldOf(value, "foregroundColor"), where, 0xFFFFFFFF);
  b.backgroundColor = badgeColor(common::fieldOf(value, "backgroundColor"), where, 0xFF2563EB);
  if (auto size = common::finiteNumberOf(value, "size")) b.size = std::clamp(*size, 18.0, 96.0);
  b.normalizedAnchor = QPointF(common::finiteNumberOf(value, "anchorX").value_or(0.0),
                               common::finiteNumberOf(value, "anchorY").value_or(0.0));
  return b;
}

std::optional<Mark> markFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* id = common::givenMemberOf(value, "id");
  if (!id || !id->is_string()) return std::nullopt;
  // All three are read before deciding, so a malformed style fails even for an unknown kind.
  const Json* typeValue = common::givenMemberOf(value, "type");
  const auto type = typeValue && typeValue->is_string()
                        ? enumByName<MarkType>(typeValue->get_ref<const std::string&>())
                        : std::nullopt;
  const Json* rectValue = common::givenMemberOf(value, "rect");
  const auto rect = rectValue ? rectFromJson(*rectValue) : std::nullopt;
  const Json* styleValue = common::givenMemberOf(value, "style");
  const auto style = styleValue ? styleFromJson(*styleValue) : std::nullopt;
  if (!type || !rect || !style) return std::nullopt;

  Mark mark;
  if (const Json* badge = common::givenMemberOf(value, "sequenceBadge")) mark.sequenceBadge = badgeFromJson(*badge);
  if (const Json* strokes = common::givenMemberOf(value, "strokePoints")) mark.strokePoints = strokePointsFromJson(*strokes);
  if (const Json* paths = common::givenMemberOf(value, "pathPoints")) mark.pathPoints = pathPointsFromJson(*paths);
  mark.id = QString::fromStdString(id->get<std::string>());
  mark.text = textOrNone(common::fieldOf(value, "text"), "mark");
  mark.type = *type;
  mark.rect = *rect;
  mark.style = *style;
  return mark;
}

QList<Mark> markList(const Json& value) {
  QList<Mark> marks;
  if (value.is_null()) return marks;
  if (!value.is_array()) throw MarkMapFormatError("mark list: expected a list, found " + kindName(value));
  for (const Json& entry : value) {
    if (auto mark = markFromJson(entry)) marks.append(std::move(*mark));
  }
  return marks;
}

std::optional<QList<Mark>> completeMarkList(const QString& jsonText) {
  const std::optional<Json> document = common::parseJson(jsonText.toStdString());
  if (!document || !document->is_array()) return std::nullopt;
  try {
    QList<Mark> marks = markList(*document);
    if (marks.size() != qsizetype(document->size())) return std::nullopt;
    return marks;
  } catch (const MarkMapFormatError&) {
    return std::nullopt;
  }
}

namespace {

// A point within the picture's own size around it: a mark placed further off hides nothing on
// the picture, so a stored one there is damaged.
bool nearPicture(QPointF p, QSizeF picture) {
  return p.x() >= -picture.width() && p.x() <= 2 * picture.width() && p.y() >= -picture.height() &&
         p.y() <= 2 * picture.height();
}

bool placed(QPointF p, const std::optional<QSizeF>& picture) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && (!picture || nearPicture(p, *picture));
}

std::optional<StoredMarksFault> geometryFault(const Mark& mark, const std::optional<QSizeF>& picture) {
  const QRectF r = mark.rect.normalized();
  if (!placed(r.topLeft(), picture) || !placed(r.bottomRight(), picture)) return StoredMarksFault::unreadable;
  for (const MarkStrokePoint& p : mark.strokePoints)
    if (!placed(p.position, picture)) return StoredMarksFault::unreadable;
  for (const QPointF& p : AnnotationPathGeometry::pointsFor(mark))
    if (!placed(p, picture)) return StoredMarksFault::unreadable;
  return std::nullopt;
}

// A point list (a given member, or none) that the reader may shorten: absent and null keep nothing, a list must
// keep all.
std::optional<qsizetype> storedPointCount(const Json* points) {
  if (!points) return 0;
  if (!points->is_array()) return std::nullopt;
  return qsizetype(points->size());
}

std::optional<StoredMarksFault> storedMarkFault(const Json& entry, const std::optional<QSizeF>& picture, QList<Mark>& into) {
  if (!entry.is_object()) return StoredMarksFault::unreadable;
  const auto strokes = storedPointCount(common::givenMemberOf(entry, "strokePoints"));
  const auto paths = storedPointCount(common::givenMemberOf(entry, "pathPoints"));
  if (!strokes || !paths) return StoredMarksFault::unreadable;
  // Counted before reading, so a stroke of millions of points is never read.
  if (*strokes + *paths > StoredMarkBounds::kPointsPerMark) return StoredMarksFault::pastBound;
  std::optional<Mark> mark = markFromJson(entry);
  if (!mark || mark->strokePoints.size() != *strokes || mark->pathPoints.size() != *paths)
    return StoredMarksFault::unreadable;
  if (mark->text && mark->text->size() > StoredMarkBounds::kTextPerMark) return StoredMarksFault::pastBound;
  if (auto fault = geometryFault(*mark, picture)) return fault;
  into.append(std::move(*mark));
  return std::nullopt;
}

}  // namespace

StoredMarks storedMarkList(const Json& value, std::optional<QSizeF> picture) {
  StoredMarks read;
  if (value.is_null()) return read;
  if (!value.is_array()) return {{}, StoredMarksFault::unreadable};
  if (qsizetype(value.size()) > StoredMarkBounds::kMarks) return {{}, StoredMarksFault::pastBound};
  if (!value.empty() && picture && (!(picture->width() > 0) || !(picture->height() > 0)))
    return {{}, StoredMarksFault::unreadable};
  try {
    for (const Json& entry : value) {
      if (auto fault = storedMarkFault(entry, picture, read.marks)) return {{}, fault};
    }
  } catch (const MarkMapFormatError&) {
    return {{}, StoredMarksFault::unreadable};
  }
  return read;
}

StoredMarks storedMarkListText(const QString& jsonText, std::optional<QSizeF> picture) {
  if (jsonText.size() > StoredMarkBounds::kSessionBytes) return {{}, StoredMarksFault::pastBound};
  const std::optional<Json> document = common::parseJson(jsonText.toStdString());
  if (!document || !document->is_array()) return {{}, StoredMarksFault::unreadable};
  return storedMarkList(*document, picture);
}

std::optional<StoredMarksFault> storedSessionFault(const Json& session, std::optional<QSizeF> picture) {
  if (!session.is_object()) return StoredMarksFault::unreadable;
  if (auto fault = storedMarkList(common::memberOrNull(session, "marks"), picture).fault) return fault;
  for (const char* key : {"undoStack", "redoStack"}) {
    const Json& stack = common::memberOrNull(session, key);
    if (stack.is_null()) continue;
    if (!stack.is_array()) return StoredMarksFault::unreadable;
    if (qsizetype(stack.size()) > StoredMarkBounds::kUndoSteps) return StoredMarksFault::pastBound;
    for (const Json& step : stack)
      if (auto fault = storedMarkList(step, picture).fault) return fault;
  }
  return std::nullopt;
}

QList<QList<Mark>> markStack(const Json& value) {
  QList<QList<Mark>> stack;
  if (value.is_null()) return stack;
  if (!value.is_array()) throw MarkMapFormatError("mark stack: expected a list, found " + kindName(value));
  for (const Json& entry : value) stack.append(markList(entry));
  return stack;
}

}  // namespace app
