#include "app/features/annotation/annotation_editor_agent_codec.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

constexpr int kMaxPoints = 4096;
constexpr qsizetype kMaxText = 10000;

[[noreturn]] void refuse(const char* code, const QString& message) {
  throw AnnotationCommandFailure(QString::fromLatin1(code), message);
}

[[noreturn]] void mismatch() { refuse("annotationImageMismatch", QStringLiteral("当前原图不一致")); }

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

Json agentMarkAddedJson(const AgentMarkAdded& added) {
  return Json{{"ok", true},
              {"markId", added.markId.toStdString()},
              {"type", std::string(enumName(added.type))},
              {"markCount", added.markCount},
              {"imagePath", added.imagePath.toStdString()},
              {"coordinateSpace", "imagePixels"},
              {"rect", rectJson(added.rect)},
              {"editable", true},
              {"sequenceNumber", added.sequenceNumber ? Json(*added.sequenceNumber) : Json(nullptr)},
              {"arrowDirection", std::string(enumName(added.arrowDirection))},
              {"stickyBackgroundMode", std::string(enumName(added.stickyBackgroundMode))},
              {"privacy", added.privacy}};
}

// Built outside the coroutine: GCC 12 miscompiles braced JSON literals inside coroutine bodies.
Json agentHistorySavedJson(const AgentHistorySaved& saved) {
  return Json{{"ok", true},
              {"history", toJson(saved.history)},
              {"recordId", saved.history.recordId.toStdString()},
              {"imagePath", saved.imagePath.toStdString()},
              {"savedMarkCount", saved.savedMarkCount},
              {"savedRevision", saved.savedRevision},
              {"pendingChanges", saved.pendingChanges}};
}

Json annotationExportJson(const AnnotationExport& done) {
  return Json{{"ok", true},
              {"path", done.path.toStdString()},
              {"width", done.size.width()},
              {"sourcePath", done.sourcePath.toStdString()},
              {"height", done.size.height()},
              {"markCount", done.markCount},
              {"revision", done.revision},
              {"recordId", done.recordId ? Json(done.recordId->toStdString()) : Json(nullptr)},
              {"savedRevision", done.savedRevision},
              {"pendingChanges", done.revision != done.savedRevision},
              {"verification",
               {{"fileReadable", true},
                {"pngDecoded", true},
                {"dimensionsMatch", true},
                {"byteLength", done.byteLength},
                {"visualAccuracy", "notVerified"},
                {"editableHistoryRestored", false}}}};
}

// The command's reply, or its refusal.
template <class Run>
Json replyOf(Run run) {
  try {
    return run();
  } catch (const AnnotationCommandFailure& failure) {
    return annotationRefusalJson(failure);
  }
}

}  // namespace

AgentMarkRequest agentMarkRequestOf(const Json& payload, const AnnotationEditorState& state) {
  if (!pathMatches(state, payload))
    refuse("annotationImageMismatch", QStringLiteral("请先载入指定原图；当前编辑器图片与 imagePath 不一致"));
  const ToolInput& input = *state.input;
  const Json* typeValue = common::givenMemberOf(payload, "type");
  const std::optional<MarkType> type =
      typeValue && typeValue->is_string() ? enumByName<MarkType>(typeValue->get<std::string>()) : std::nullopt;
  const std::optional<QRectF> rect = rectOf(payload);
  if (!rect) refuse("invalidAnnotationBounds", QStringLiteral("批注坐标或尺寸无效"));
  if (!type || !withinImage(*rect, input))
    refuse("invalidAnnotationBounds", QStringLiteral("批注区域必须位于原图范围内，单位为原图像素"));

  std::optional<QRgb> color, textColor;
  for (const auto& [key, out] : {std::pair{"color", &color}, std::pair{"textColor", &textColor}}) {
    if (const Json* value = common::givenMemberOf(payload, key)) {
      *out = hexColor(*value);
      if (!*out) refuse("invalidAnnotationColor", QStringLiteral("颜色必须是 #RRGGBB"));
    }
  }

  QList<QPointF> points;
  if (const Json* list = common::givenMemberOf(payload, "points")) {
    if (!list->is_array() || list->size() > kMaxPoints)
      refuse("invalidAnnotationPoints", QStringLiteral("路径点格式无效"));
    for (const Json& entry : *list) {
      const Json* x = common::givenMemberOf(entry, "x");
      const Json* y = common::givenMemberOf(entry, "y");
      if (!entry.is_object() || !x || !y || !x->is_number() || !y->is_number())
        refuse("invalidAnnotationPoints", QStringLiteral("路径点必须包含原图像素 x/y"));
      const std::optional<double> px = finite(x), py = finite(y);
      if (!px || !py || !inside(QPointF(*px, *py), *rect))
        refuse("invalidAnnotationPoints", QStringLiteral("路径点必须在指定原图区域内"));
      points.append(QPointF(*px, *py));
    }
  }
  const bool isPath = *type == MarkType::arrow || *type == MarkType::pen || *type == MarkType::polyline;
  if (isPath) {
    const bool countOk = *type == MarkType::arrow ? points.size() == 2 : points.size() >= 2;
    const bool distinct = std::any_of(points.begin(), points.end(), [&](QPointF p) { return !samePoint(p, points.front()); });
    if (!countOk || !distinct)
      refuse("invalidAnnotationPoints", QStringLiteral("箭头需要起点和终点，画笔/折线需要至少两个不同路径点"));
  }

  if (const Json* target = common::givenMemberOf(payload, "targetBounds")) {
    const QString message = QStringLiteral("targetBounds 仅用于箭头，必须是原图内有效目标区域");
    const std::optional<QRectF> bounds = target->is_object() ? rectOf(*target) : std::nullopt;
    if (*type != MarkType::arrow || !bounds || !withinImage(*bounds, input)) refuse("invalidAnnotationTarget", message);
    const double d = std::clamp(std::min(bounds->width(), bounds->height()) / 4, 0.0, 4.0);
    const QRectF shrunk = bounds->adjusted(d, d, -d, -d);
    const QPointF end = points.back();
    if (!(end.x() >= shrunk.left() && end.x() < shrunk.right() && end.y() >= shrunk.top() && end.y() < shrunk.bottom()))
      refuse("arrowTargetMissed", QStringLiteral("箭头终点未落入目标区域内部，请根据目标调整 points 和批注边界后重试"));
  }

  std::optional<QString> text;
  const QString textMessage = QStringLiteral("文字和便签需要非空 text（最多 10000 字符）");
  if (const Json* value = common::givenMemberOf(payload, "text")) {
    if (!value->is_string()) refuse("invalidAnnotationText", textMessage);
    text = QString::fromStdString(value->get<std::string>());
  }
  if ((*type == MarkType::text || *type == MarkType::sticky) &&
      (!text || text->trimmed().isEmpty() || text->size() > kMaxText))
    refuse("invalidAnnotationText", textMessage);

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
      refuse("invalidAnnotationStyle", QString::fromLatin1(range.key) + QStringLiteral(" 超出支持范围"));
  }
  const Json* filled = common::givenMemberOf(payload, "filled");
  if (filled && !filled->is_boolean()) refuse("invalidAnnotationStyle", QStringLiteral("filled 必须为布尔值"));
  std::optional<ArrowDirection> direction;
  std::optional<StickyBackgroundMode> stickyMode;
  const Json* directionValue = common::givenMemberOf(payload, "arrowDirection");
  const Json* modeValue = common::givenMemberOf(payload, "stickyBackgroundMode");
  if (directionValue) direction = directionValue->is_string() ? enumByName<ArrowDirection>(directionValue->get<std::string>()) : std::nullopt;
  if (modeValue) stickyMode = modeValue->is_string() ? enumByName<StickyBackgroundMode>(modeValue->get<std::string>()) : std::nullopt;
  if ((directionValue && !direction) || (modeValue && !stickyMode))
    refuse("invalidAnnotationStyle", QStringLiteral("箭头方向或便签背景模式无效"));
  for (const char* key : {"sequenceEnabled", "privacy"}) {
    const Json* value = common::givenMemberOf(payload, key);
    if (value && !value->is_boolean()) refuse("invalidAnnotationStyle", QString::fromLatin1(key) + QStringLiteral(" 必须为布尔值"));
  }
  const Json* sequenceValue = common::givenMemberOf(payload, "sequenceEnabled");
  const bool privacy = common::givenMemberOf(payload, "privacy") && common::givenMemberOf(payload, "privacy")->get<bool>();
  if (privacy && *type != MarkType::mask) refuse("invalidAnnotationStyle", QStringLiteral("隐私遮挡只适用于 mask"));

  AgentMarkRequest request;
  request.type = *type;
  request.rect = *rect;
  MarkStyleChanges& changes = request.style;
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
  request.points = std::move(points);
  request.text = std::move(text);
  if (sequenceValue) request.sequenceEnabled = sequenceValue->get<bool>();
  request.privacy = privacy;
  return request;
}

AgentTextRequest agentTextRequestOf(const Json& payload, const AnnotationEditorState& state) {
  if (!pathMatches(state, payload)) mismatch();
  const Json* id = common::givenMemberOf(payload, "markId");
  const Json* text = common::givenMemberOf(payload, "text");
  const Mark* mark = id && id->is_string() ? state.markById(QString::fromStdString(id->get<std::string>())) : nullptr;
  const QString newText = text && text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString();
  if (!mark || (mark->type != MarkType::text && mark->type != MarkType::sticky) || !text || !text->is_string() ||
      newText.size() > kMaxText)
    refuse("invalidAnnotationText", QStringLiteral("需要已有文本或便签标记及有效 text"));
  return {mark->id, newText};
}

AgentSequenceRequest agentSequenceRequestOf(const Json& payload, const AnnotationEditorState& state) {
  if (!pathMatches(state, payload)) mismatch();
  const Json* idValue = common::givenMemberOf(payload, "markId");
  const Mark* mark = idValue && idValue->is_string() ? state.markById(QString::fromStdString(idValue->get<std::string>())) : nullptr;
  const Json* enabled = common::givenMemberOf(payload, "enabled");
  if (enabled && enabled->is_boolean() && !enabled->get<bool>() && mark) return {.markId = mark->id, .remove = true};
  if (enabled && !enabled->is_boolean()) refuse("invalidAnnotationSequence", QStringLiteral("enabled 必须为布尔值"));
  const Json* numberValue = common::givenMemberOf(payload, "number");
  const std::optional<double> number = finite(numberValue);
  if (!mark || !number || std::round(*number) != *number || *number < 1 || *number > 999)
    refuse("invalidAnnotationSequence", QStringLiteral("需要有效 markId 和 1–999 的整数序号"));

  QPointF anchor = mark->sequenceBadge ? mark->sequenceBadge->normalizedAnchor : QPointF(0, 0);
  const Json* x = common::givenMemberOf(payload, "x");
  const Json* y = common::givenMemberOf(payload, "y");
  if (x || y) {
    const std::optional<double> cx = finite(x), cy = finite(y);
    const QRectF r = mark->rect;
    if (!cx || !cy || !inside(QPointF(*cx, *cy), r))
      refuse("invalidAnnotationSequence", QStringLiteral("序号中心 x/y 必须位于关联批注区域内"));
    anchor = QPointF(r.width() > 0 ? (*cx - r.left()) / r.width() : 0, r.height() > 0 ? (*cy - r.top()) / r.height() : 0);
  }
  return {.markId = mark->id,
          .number = static_cast<qint64>(*number),
          .numberWasInteger = numberValue->is_number_integer(),
          .anchor = anchor};
}

Json annotationRefusalJson(const AnnotationCommandFailure& failure) {
  Json refusal = {{"ok", false}, {"code", failure.code().toStdString()}, {"error", failure.message().toStdString()}};
  if (failure.details().is_object())
    for (const auto& [key, value] : failure.details().items()) refusal[key] = value;
  return refusal;
}

Json addAgentMarkReply(AnnotationEditorController& controller, const Json& payload) {
  return replyOf([&] { return agentMarkAddedJson(controller.addAgentMark(agentMarkRequestOf(payload, controller.state()))); });
}

Json updateAgentTextReply(AnnotationEditorController& controller, const Json& payload) {
  return replyOf([&] {
    const AgentTextRequest request = agentTextRequestOf(payload, controller.state());
    controller.updateMarkText(request.markId, request.text);
    const AnnotationEditorState& s = controller.state();
    return Json{{"ok", true},
                {"markId", request.markId.toStdString()},
                {"text", request.text.toStdString()},
                {"markCount", s.marks().size()},
                {"revision", s.revision},
                {"pendingChanges", s.hasUnsavedChanges()},
                {"editable", true}};
  });
}

Json setAgentSequenceReply(AnnotationEditorController& controller, const Json& payload) {
  return replyOf([&] {
    const AgentSequenceRequest request = agentSequenceRequestOf(payload, controller.state());
    controller.setAgentSequence(request);
    if (request.remove)
      return Json{{"ok", true}, {"markId", request.markId.toStdString()}, {"enabled", false}, {"editable", true}};
    const Json number = request.numberWasInteger ? Json(request.number) : Json(double(request.number));
    return Json{{"ok", true}, {"markId", request.markId.toStdString()}, {"number", number}, {"editable", true}};
  });
}

Json inspectAgentStateReply(const AnnotationEditorState& state) {
  const std::optional<ToolInput>& input = state.input;
  auto dimension = [](const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
  Json styles = Json::object();
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) {
    const auto type = static_cast<MarkType>(i);
    styles[std::string(enumName(type))] = styleToJson(state.styleFor(type));
  }
  Json marks = Json::array();
  for (const Mark& mark : state.marks()) marks.push_back(markToJson(mark));
  return Json{{"ok", true},
              {"imagePath", input ? Json(input->path.toStdString()) : Json(nullptr)},
              {"width", input ? dimension(input->width) : Json(nullptr)},
              {"height", input ? dimension(input->height) : Json(nullptr)},
              {"recordId", state.history ? Json(state.history->recordId.toStdString()) : Json(nullptr)},
              {"markCount", state.marks().size()},
              {"pendingChanges", state.hasUnsavedChanges()},
              {"revision", state.revision},
              {"savedRevision", state.savedRevision},
              {"sequenceEnabled", state.sequenceEnabled},
              {"toolStyles", styles},
              {"marks", marks}};
}

Json transferPreservationJson(const TransferPreservation& preservation) {
  if (preservation.reusedTransfer) return Json{{"reusedTransfer", true}};
  if (!preservation.replaced) return Json::object();
  Json answer = {{"previousImagePath", preservation.previousImagePath ? Json(preservation.previousImagePath->toStdString())
                                                                     : Json(nullptr)},
                 {"previousMarkCount", preservation.previousMarkCount},
                 {"previousSavedToHistory", preservation.previousHistory.has_value()}};
  if (preservation.previousHistory) answer["previousHistory"] = toJson(*preservation.previousHistory);
  return answer;
}

QCoro::Task<Json> exportImageReply(AnnotationEditorExportService& exporter, std::optional<QString> outputName,
                                   bool overwrite, AnnotationEditorState state) {
  std::optional<AnnotationExport> done;
  try {
    QCoro::Task<AnnotationExport> exporting = exporter.exportPng(std::move(outputName), overwrite, std::move(state));
    done = co_await std::move(exporting);
  } catch (const AnnotationCommandFailure& failure) {
    co_return annotationRefusalJson(failure);
  }
  co_return annotationExportJson(*done);
}

QCoro::Task<Json> saveAgentHistoryReply(AnnotationEditorController& controller, QString imagePath,
                                        AnnotationHistorySave save, bool explicitSave) {
  std::optional<AgentHistorySaved> saved;
  try {
    QCoro::Task<std::optional<AgentHistorySaved>> saving = controller.saveAgentHistory(imagePath, save, explicitSave);
    saved = co_await std::move(saving);
  } catch (const AnnotationCommandFailure& failure) {
    co_return annotationRefusalJson(failure);
  }
  co_return saved ? agentHistorySavedJson(*saved) : Json();
}

}  // namespace app
