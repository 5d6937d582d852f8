// The agent's editing commands: checked payloads in image pixels, one undo step per change.
#include <QRegularExpression>

#include <cmath>

#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/mark_map.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

constexpr int kMaxPoints = 4096;
constexpr qsizetype kMaxText = 10000;

Json failure(const char* code, const QString& message) {
  return Json{{"ok", false}, {"code", code}, {"error", message.toStdString()}};
}

Json mismatch() { return failure("annotationImageMismatch", QStringLiteral("当前原图不一致")); }

std::optional<double> finite(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

bool pathMatches(const AnnotationEditorState& state, const Json& payload) {
  const Json* path = common::givenMemberOf(payload, "imagePath");
  return state.input && path && path->is_string() && QString::fromStdString(path->get<std::string>()) == state.input->path;
}

std::optional<QRgb> hexColor(const Json& value) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>());
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  return 0xFF000000u | text.mid(1).toUInt(nullptr, 16);
}

bool inside(QPointF p, const QRectF& r) {
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// x, y, width and height as finite numbers, in that order.
std::optional<QRectF> rectOf(const Json& payload) {
  std::optional<double> v[4];
  const char* keys[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    v[i] = finite(common::givenMemberOf(payload, keys[i]));
    if (!v[i]) return std::nullopt;
  }
  return QRectF(QPointF(*v[0], *v[1]), QPointF(*v[0] + *v[2], *v[1] + *v[3]));
}

bool withinImage(const QRectF& r, const ToolInput& input) {
  if (!input.width || !input.height) return false;
  return r.left() >= 0 && r.top() >= 0 && r.right() - r.left() > 0 && r.bottom() - r.top() > 0 &&
         r.right() <= double(*input.width) && r.bottom() <= double(*input.height);
}

Json rectJson(const QRectF& r) {
  return Json{{"x", r.left()}, {"y", r.top()}, {"width", r.right() - r.left()}, {"height", r.bottom() - r.top()}};
}

}  // namespace

Json AnnotationEditorController::addAgentMark(const Json& payload) {
  if (!pathMatches(state_, payload))
    return failure("annotationImageMismatch", QStringLiteral("请先载入指定原图；当前编辑器图片与 imagePath 不一致"));
  const ToolInput& input = *state_.input;
  const Json* typeValue = common::givenMemberOf(payload, "type");
  const std::optional<MarkType> type =
      typeValue && typeValue->is_string() ? enumByName<MarkType>(typeValue->get<std::string>()) : std::nullopt;
  const std::optional<QRectF> rect = rectOf(payload);
  if (!rect) return failure("invalidAnnotationBounds", QStringLiteral("批注坐标或尺寸无效"));
  if (!type || !withinImage(*rect, input))
    return failure("invalidAnnotationBounds", QStringLiteral("批注区域必须位于原图范围内，单位为原图像素"));

  std::optional<QRgb> color, textColor;
  for (const auto& [key, out] : {std::pair{"color", &color}, std::pair{"textColor", &textColor}}) {
    if (const Json* value = common::givenMemberOf(payload, key)) {
      *out = hexColor(*value);
      if (!*out) return failure("invalidAnnotationColor", QStringLiteral("颜色必须是 #RRGGBB"));
    }
  }

  QList<QPointF> points;
  if (const Json* list = common::givenMemberOf(payload, "points")) {
    if (!list->is_array() || list->size() > kMaxPoints)
      return failure("invalidAnnotationPoints", QStringLiteral("路径点格式无效"));
    for (const Json& entry : *list) {
      const Json* x = common::givenMemberOf(entry, "x");
      const Json* y = common::givenMemberOf(entry, "y");
      if (!entry.is_object() || !x || !y || !x->is_number() || !y->is_number())
        return failure("invalidAnnotationPoints", QStringLiteral("路径点必须包含原图像素 x/y"));
      const std::optional<double> px = finite(x), py = finite(y);
      if (!px || !py || !inside(QPointF(*px, *py), *rect))
        return failure("invalidAnnotationPoints", QStringLiteral("路径点必须在指定原图区域内"));
      points.append(QPointF(*px, *py));
    }
  }
  const bool isPath = *type == MarkType::arrow || *type == MarkType::pen || *type == MarkType::polyline;
  if (isPath) {
    const bool countOk = *type == MarkType::arrow ? points.size() == 2 : points.size() >= 2;
    const bool distinct = std::any_of(points.begin(), points.end(), [&](QPointF p) { return !samePoint(p, points.front()); });
    if (!countOk || !distinct)
      return failure("invalidAnnotationPoints", QStringLiteral("箭头需要起点和终点，画笔/折线需要至少两个不同路径点"));
  }

  if (const Json* target = common::givenMemberOf(payload, "targetBounds")) {
    const QString message = QStringLiteral("targetBounds 仅用于箭头，必须是原图内有效目标区域");
    const std::optional<QRectF> bounds = target->is_object() ? rectOf(*target) : std::nullopt;
    if (*type != MarkType::arrow || !bounds || !withinImage(*bounds, input)) return failure("invalidAnnotationTarget", message);
    const double d = std::clamp(std::min(bounds->width(), bounds->height()) / 4, 0.0, 4.0);
    const QRectF shrunk = bounds->adjusted(d, d, -d, -d);
    const QPointF end = points.back();
    if (!(end.x() >= shrunk.left() && end.x() < shrunk.right() && end.y() >= shrunk.top() && end.y() < shrunk.bottom()))
      return failure("arrowTargetMissed",
                     QStringLiteral("箭头终点未落入目标区域内部，请根据目标调整 points 和批注边界后重试"));
  }

  std::optional<QString> text;
  const QString textMessage = QStringLiteral("文字和便签需要非空 text（最多 10000 字符）");
  if (const Json* value = common::givenMemberOf(payload, "text")) {
    if (!value->is_string()) return failure("invalidAnnotationText", textMessage);
    text = QString::fromStdString(value->get<std::string>());
  }
  if ((*type == MarkType::text || *type == MarkType::sticky) &&
      (!text || text->trimmed().isEmpty() || text->size() > kMaxText))
    return failure("invalidAnnotationText", textMessage);

  struct Range {
    const char* key;
    double low, high;
    std::optional<double> value;
  };
  Range ranges[] = {{"strokeWidth", 0.5, 64, {}}, {"fontSize", 6, 200, {}}, {"mosaicSize", 1, 100, {}}, {"blurRadius", 1, 100, {}}};
  for (Range& range : ranges) {
    const Json* value = common::givenMemberOf(payload, range.key);
    if (!value) continue;
    range.value = finite(value);
    if (!range.value || *range.value < range.low || *range.value > range.high)
      return failure("invalidAnnotationStyle", QString::fromLatin1(range.key) + QStringLiteral(" 超出支持范围"));
  }
  const Json* filled = common::givenMemberOf(payload, "filled");
  if (filled && !filled->is_boolean()) return failure("invalidAnnotationStyle", QStringLiteral("filled 必须为布尔值"));
  std::optional<ArrowDirection> direction;
  std::optional<StickyBackgroundMode> stickyMode;
  const Json* directionValue = common::givenMemberOf(payload, "arrowDirection");
  const Json* modeValue = common::givenMemberOf(payload, "stickyBackgroundMode");
  if (directionValue) direction = directionValue->is_string() ? enumByName<ArrowDirection>(directionValue->get<std::string>()) : std::nullopt;
  if (modeValue) stickyMode = modeValue->is_string() ? enumByName<StickyBackgroundMode>(modeValue->get<std::string>()) : std::nullopt;
  if ((directionValue && !direction) || (modeValue && !stickyMode))
    return failure("invalidAnnotationStyle", QStringLiteral("箭头方向或便签背景模式无效"));
  for (const char* key : {"sequenceEnabled", "privacy"}) {
    const Json* value = common::givenMemberOf(payload, key);
    if (value && !value->is_boolean())
      return failure("invalidAnnotationStyle", QString::fromLatin1(key) + QStringLiteral(" 必须为布尔值"));
  }
  const Json* sequenceValue = common::givenMemberOf(payload, "sequenceEnabled");
  const bool privacy = common::givenMemberOf(payload, "privacy") && common::givenMemberOf(payload, "privacy")->get<bool>();
  if (privacy && *type != MarkType::mask) return failure("invalidAnnotationStyle", QStringLiteral("隐私遮挡只适用于 mask"));

  MarkStyleChanges changes;
  changes.color = color;
  changes.textColor = textColor;
  changes.strokeWidth = ranges[0].value;
  changes.fontSize = ranges[1].value;
  changes.mosaicSize = ranges[2].value;
  changes.blurRadius = ranges[3].value;
  changes.arrowDirection = direction;
  changes.stickyBackgroundMode = stickyMode;
  if (filled) changes.fillMode = filled->get<bool>() ? MarkFillMode::filled : MarkFillMode::outline;
  if (privacy) changes.mosaicPattern = MosaicPattern::solid;

  Mark mark;
  mark.id = QStringLiteral("agent-%1-%2").arg(clock_.wallMicros()).arg(state_.revision);
  mark.type = *type;
  mark.rect = *rect;
  mark.style = state_.styleFor(*type).copyWith(changes);
  mark.text = text;
  if (*type == MarkType::arrow || *type == MarkType::polyline) mark.pathPoints = AnnotationPathGeometry::normalize(points, *rect);
  if (*type == MarkType::pen) {
    for (QPointF p : points) mark.strokePoints.append(MarkStrokePoint{p, std::nullopt});
  }
  const bool withBadge = sequenceValue && sequenceValue->get<bool>();
  if (withBadge && *type != MarkType::mask && *type != MarkType::blur) {
    SequenceBadgeStyle badge = state_.sequenceStyle;
    badge.number = nextBadgeNumber();
    mark.sequenceBadge = badge;
  }
  const QString id = mark.id;
  const MarkStyle style = mark.style;
  addMark(std::move(mark), sequenceValue == nullptr);

  const Mark& added = state_.marks.back();
  return Json{{"ok", true},
              {"markId", id.toStdString()},
              {"type", std::string(enumName(*type))},
              {"markCount", state_.marks.size()},
              {"imagePath", state_.input->path.toStdString()},
              {"coordinateSpace", "imagePixels"},
              {"rect", rectJson(added.rect)},
              {"editable", true},
              {"sequenceNumber", added.sequenceBadge ? Json(added.sequenceBadge->number) : Json(nullptr)},
              {"arrowDirection", std::string(enumName(style.arrowDirection))},
              {"stickyBackgroundMode", std::string(enumName(style.stickyBackgroundMode))},
              {"privacy", privacy}};
}

Json AnnotationEditorController::updateAgentText(const Json& payload) {
  if (!pathMatches(state_, payload)) return mismatch();
  const Json* id = common::givenMemberOf(payload, "markId");
  const Json* text = common::givenMemberOf(payload, "text");
  const Mark* mark = id && id->is_string() ? state_.markById(QString::fromStdString(id->get<std::string>())) : nullptr;
  const QString newText = text && text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString();
  if (!mark || (mark->type != MarkType::text && mark->type != MarkType::sticky) || !text || !text->is_string() ||
      newText.size() > kMaxText)
    return failure("invalidAnnotationText", QStringLiteral("需要已有文本或便签标记及有效 text"));
  const QString markId = mark->id;
  updateMarkText(markId, newText);
  return Json{{"ok", true},
              {"markId", markId.toStdString()},
              {"text", newText.toStdString()},
              {"markCount", state_.marks.size()},
              {"revision", state_.revision},
              {"pendingChanges", state_.hasUnsavedChanges()},
              {"editable", true}};
}

Json AnnotationEditorController::setAgentSequence(const Json& payload) {
  if (!pathMatches(state_, payload)) return mismatch();
  const Json* idValue = common::givenMemberOf(payload, "markId");
  const Mark* found = idValue && idValue->is_string() ? state_.markById(QString::fromStdString(idValue->get<std::string>())) : nullptr;
  const std::optional<Mark> mark = found ? std::optional(*found) : std::nullopt;
  const Json* enabled = common::givenMemberOf(payload, "enabled");
  const QString invalid = QStringLiteral("需要有效 markId 和 1–999 的整数序号");
  auto replaceBadge = [&](const std::optional<SequenceBadgeStyle>& badge) {
    QList<Mark> marks = state_.marks;
    for (Mark& m : marks) {
      if (m.id == mark->id) {
        m = badge ? m.copyWith({.sequenceBadge = *badge}) : m.copyWith({.clearSequenceBadge = true});
        break;
      }
    }
    record(std::move(marks), mark->id);
  };
  if (enabled && enabled->is_boolean() && !enabled->get<bool>() && mark) {
    replaceBadge(std::nullopt);
    return Json{{"ok", true}, {"markId", mark->id.toStdString()}, {"enabled", false}, {"editable", true}};
  }
  if (enabled && !enabled->is_boolean()) return failure("invalidAnnotationSequence", QStringLiteral("enabled 必须为布尔值"));
  const Json* numberValue = common::givenMemberOf(payload, "number");
  const std::optional<double> number = finite(numberValue);
  if (!mark || !number || std::round(*number) != *number || *number < 1 || *number > 999)
    return failure("invalidAnnotationSequence", invalid);

  QPointF anchor = mark->sequenceBadge ? mark->sequenceBadge->normalizedAnchor : QPointF(0, 0);
  const Json* x = common::givenMemberOf(payload, "x");
  const Json* y = common::givenMemberOf(payload, "y");
  if (x || y) {
    const std::optional<double> cx = finite(x), cy = finite(y);
    const QRectF r = mark->rect;
    if (!cx || !cy || !inside(QPointF(*cx, *cy), r))
      return failure("invalidAnnotationSequence", QStringLiteral("序号中心 x/y 必须位于关联批注区域内"));
    anchor = QPointF(r.width() > 0 ? (*cx - r.left()) / r.width() : 0, r.height() > 0 ? (*cy - r.top()) / r.height() : 0);
  }
  const SequenceBadgeStyle base = mark->sequenceBadge ? *mark->sequenceBadge : state_.sequenceStyle;
  const SequenceBadgeStyle badge =
      base.copyWith({.number = static_cast<qint64>(*number), .autoIncrement = false, .normalizedAnchor = anchor});
  setSequenceEnabled(true);
  replaceBadge(badge);
  return Json{{"ok", true}, {"markId", mark->id.toStdString()}, {"number", *numberValue}, {"editable", true}};
}

Json AnnotationEditorController::inspectAgentState() const {
  const std::optional<ToolInput>& input = state_.input;
  auto dimension = [](const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
  Json styles = Json::object();
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) {
    const auto type = static_cast<MarkType>(i);
    styles[std::string(enumName(type))] = styleToJson(state_.styleFor(type));
  }
  Json marks = Json::array();
  for (const Mark& mark : state_.marks) marks.push_back(markToJson(mark));
  return Json{{"ok", true},
              {"imagePath", input ? Json(input->path.toStdString()) : Json(nullptr)},
              {"width", input ? dimension(input->width) : Json(nullptr)},
              {"height", input ? dimension(input->height) : Json(nullptr)},
              {"recordId", state_.history ? Json(state_.history->recordId.toStdString()) : Json(nullptr)},
              {"markCount", state_.marks.size()},
              {"pendingChanges", state_.hasUnsavedChanges()},
              {"revision", state_.revision},
              {"savedRevision", state_.savedRevision},
              {"sequenceEnabled", state_.sequenceEnabled},
              {"toolStyles", styles},
              {"marks", marks}};
}

Json AnnotationEditorController::historySavePayload(bool explicitSave) const {
  Json session = exportSession();
  session["savedRevision"] = state_.revision;
  Json payload = {{"kind", "annotation"},
                  {"title", "标注记录"},
                  {"input", state_.input ? toJson(*state_.input) : Json(nullptr)},
                  {"annotationsJson", common::writeJson(session["marks"])},
                  {"moduleState", session},
                  {"explicitSave", explicitSave}};
  if (state_.history) payload["history"] = toJson(*state_.history);
  return payload;
}

QCoro::Task<Json> AnnotationEditorController::saveAgentHistory(QString imagePath, AnnotationHistorySave save,
                                                              bool explicitSave) {
  auto result = std::make_shared<Json>();
  common::SerialQueue::Job job = [this, imagePath, save = std::move(save), explicitSave, result] {
    return saveHistoryStep(imagePath, save, explicitSave, result);
  };
  QCoro::Task<void> queued = transferChain_.run(std::move(job));
  co_await std::move(queued);
  co_return *result;
}

QCoro::Task<void> AnnotationEditorController::saveHistoryStep(QString imagePath, AnnotationHistorySave save,
                                                             bool explicitSave, std::shared_ptr<Json> result) {
  if (!state_.input || state_.input->path != imagePath) {
    *result = mismatch();
    co_return;
  }
  const auto alive = alive_;
  const Json startedInput = toJson(*state_.input);
  const qint64 savedRevision = state_.revision;
  const qsizetype markCount = state_.marks.size();
  Json payload = historySavePayload(explicitSave);
  const std::optional<HistoryToolContext> context = co_await save(std::move(payload));
  if (!*alive) co_return;
  if (!context) throw StateError(QStringLiteral("批注未保存到历史"));
  const bool sameInput = state_.input && toJson(*state_.input) == startedInput;
  if (sameInput) {
    setState(state_.copyWith({.savedRevision = savedRevision, .history = context}));
    scheduleLocalSessionPersistence();
  }
  *result = Json{{"ok", true},
                 {"history", toJson(*context)},
                 {"recordId", context->recordId.toStdString()},
                 {"imagePath", imagePath.toStdString()},
                 {"savedMarkCount", markCount},
                 {"savedRevision", savedRevision},
                 {"pendingChanges", !(sameInput && state_.revision == savedRevision)}};
}

}  // namespace app
