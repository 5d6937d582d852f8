#include "app/core/history/history_save_message.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_record_messages.h"
#include "app/core/history/history_save_request_handler.h"
#include "common/json_fields.h"

namespace app {

using common::Json;
using common::jsonText;
using common::jsonTruncated;

namespace {

HistorySaveOperation operationNamed(const QString& name) {
  if (name == QLatin1String("create")) return HistorySaveOperation::create;
  if (name == QLatin1String("update")) return HistorySaveOperation::update;
  if (name == QLatin1String("copy")) return HistorySaveOperation::copy;
  throw HistoryArgumentError(QStringLiteral("Invalid history operation: ") + name);
}

// A model member (`value`, none when not sent): a text, or null; any other value is left unread,
// as if not sent.
NullableMember<QString> modelMember(const Json* value) {
  if (!value || !(value->is_string() || value->is_null())) return {};
  return NullableMember<QString>::of(value->is_string() ? std::optional(QString::fromStdString(value->get<std::string>()))
                                                        : std::nullopt);
}

// The picture of the save: a whole input, or a map read for its path and size only.
NullableMember<ToolInput> inputMember(const Json& payload) {
  const Json* value = common::memberOf(payload, "input");
  if (!value || !(value->is_object() || value->is_null())) return {};
  if (value->is_null()) return NullableMember<ToolInput>::of(std::nullopt);
  try {
    if (std::optional<ToolInput> whole = toolInputFromJson(*value)) return NullableMember<ToolInput>::of(std::move(whole));
  } catch (const common::JsonTypeError&) {
    // read for what the history needs of it, below
  }
  ToolInput partial;
  partial.path = jsonText(*value, "path").value_or(QString());
  partial.width = jsonTruncated(*value, "width");
  partial.height = jsonTruncated(*value, "height");
  return NullableMember<ToolInput>::of(std::move(partial));
}

Json wire(const QString& value) { return value.toStdString(); }
Json wire(bool value) { return value; }
Json wire(std::int64_t value) { return value; }
Json wire(const Json& value) { return value; }
Json wire(const ToolInput& value) { return toJson(value); }
Json wire(const HistoryToolContext& value) { return toJson(value); }

// A member written when it has a value.
template <class T>
void put(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = wire(*value);
}

// A member written when it was sent, as null when without a value.
template <class T>
void put(Json& out, const char* key, const NullableMember<T>& member) {
  if (member.sent) out[key] = member.value ? wire(*member.value) : Json();
}

}  // namespace

QString nameOf(HistorySaveOperation operation) {
  switch (operation) {
    case HistorySaveOperation::create: return QStringLiteral("create");
    case HistorySaveOperation::update: return QStringLiteral("update");
    case HistorySaveOperation::copy: return QStringLiteral("copy");
  }
  return QStringLiteral("create");
}

HistorySaveRequest decodeHistorySaveRequest(const Json& payload) {
  if (!payload.is_object()) throw HistoryArgumentError(QStringLiteral("History save payload is not a map"));
  HistorySaveRequest r;
  const auto kindIt = payload.find("kind");
  const QString kindName = kindIt != payload.end() && kindIt->is_string()
                               ? QString::fromStdString(kindIt->get<std::string>())
                               : QString::fromStdString(kindIt == payload.end() ? std::string() : kindIt->dump());
  const auto kind = recordKindNamed(kindName);
  if (!kind) throw HistoryArgumentError(QStringLiteral("Invalid history kind: ") + kindName);
  r.kind = *kind;
  if (const Json* history = common::memberOf(payload, "history")) r.history = historyToolContextFromJson(*history);
  if (const std::optional<QString> operation = jsonText(payload, "operation")) r.operation = operationNamed(*operation);
  r.saveAsCopy = common::isTrue(payload, "saveAsCopy");
  r.expectedRevision = jsonTruncated(payload, "expectedRevision");
  if (const Json* moduleState = common::memberOf(payload, "moduleState"))
    r.moduleState = moduleState->is_object() ? *moduleState : Json::object();
  r.title = jsonText(payload, "title");
  r.sourceApp = jsonText(payload, "sourceApp");
  r.sourceFileName = jsonText(payload, "sourceFileName");
  r.ocrStatus = jsonText(payload, "ocrStatus");
  for (const char* key : kHistorySaveTextMembers) historyTextMember(r, key) = jsonText(payload, key);
  r.annotationsJson = jsonText(payload, "annotationsJson");
  r.colorsJson = jsonText(payload, "colorsJson");
  r.effectiveModelId = modelMember(common::memberOf(payload, "effectiveModelId"));
  r.effectiveModelVersion = modelMember(common::memberOf(payload, "effectiveModelVersion"));
  if (payload.contains("fallbackUsed")) r.fallbackUsed = common::isTrue(payload, "fallbackUsed");
  r.usedFallbackModel = common::boolOf(payload, "usedFallbackModel");
  r.input = inputMember(payload);
  r.preserveBeforeReplace = common::isTrue(payload, "preserveBeforeReplace");
  if (payload.contains("explicitSave")) r.explicitSave = common::isTrue(payload, "explicitSave");
  return r;
}

// One key order that every tool's save keeps: members a tool does not send drop out.
Json encodeHistorySaveRequest(const HistorySaveRequest& r) {
  Json out = Json::object();
  out["kind"] = nameOf(r.kind).toStdString();
  put(out, "title", r.title);
  put(out, "sourceApp", r.sourceApp);
  put(out, "sourceFileName", r.sourceFileName);
  put(out, "input", r.input);
  put(out, "ocrStatus", r.ocrStatus);
  put(out, "ocrText", r.ocrText);
  put(out, "correctedOcrText", r.correctedOcrText);
  put(out, "sourceLanguage", r.sourceLanguage);
  put(out, "targetLanguage", r.targetLanguage);
  put(out, "sourceText", r.sourceText);
  put(out, "correctedSourceText", r.correctedSourceText);
  put(out, "translatedText", r.translatedText);
  put(out, "correctedTranslationText", r.correctedTranslationText);
  put(out, "effectiveModelId", r.effectiveModelId);
  put(out, "effectiveModelVersion", r.effectiveModelVersion);
  put(out, "fallbackUsed", r.fallbackUsed);
  put(out, "usedFallbackModel", r.usedFallbackModel);
  put(out, "annotationsJson", r.annotationsJson);
  put(out, "colorsJson", r.colorsJson);
  put(out, "moduleState", r.moduleState);
  if (r.saveAsCopy) out["saveAsCopy"] = true;
  if (r.preserveBeforeReplace) out["preserveBeforeReplace"] = true;
  put(out, "explicitSave", r.explicitSave);
  put(out, "history", r.history);
  if (r.operation) out["operation"] = nameOf(*r.operation).toStdString();
  put(out, "expectedRevision", r.expectedRevision);
  return out;
}

HistorySaveReply decodeHistorySaveReply(const Json& reply) {
  return {.history = historyToolContextFromJson(common::memberOrNull(reply, "history"))};
}

Json encodeHistorySaveReply(const HistorySaveReply& reply) {
  Json history;
  if (reply.history)
    history = Json{{"recordId", reply.history->recordId.toStdString()}, {"recordRevision", reply.history->recordRevision}};
  return Json{{"saved", true}, {"history", std::move(history)}};
}

HistorySaveDraft historySaveDraftOf(const HistorySaveRequest& request) {
  HistorySaveDraft p;
  p.context = request.history;
  p.operation = request.operation.value_or(request.saveAsCopy ? HistorySaveOperation::copy
                                           : p.context        ? HistorySaveOperation::update
                                                              : HistorySaveOperation::create);
  p.expectedRevision = request.expectedRevision;
  if (!p.expectedRevision && p.context) p.expectedRevision = p.context->recordRevision;
  p.hasModuleState = request.moduleState.has_value();
  const Json moduleState = request.moduleState.value_or(Json::object());

  HistoryRecord& d = p.draft;
  d.kind = request.kind;
  d.title = request.title.value_or(QStringLiteral("未命名历史记录"));
  d.sourceApp = request.sourceApp;
  d.sourceFileName = request.sourceFileName;
  d.ocrStatus = request.ocrStatus.value_or(QStringLiteral("none"));
  for (const char* key : kHistorySaveTextMembers) historyTextMember(d, key) = historyTextMember(request, key);
  d.annotationsJson = request.annotationsJson;
  d.colorsJson = request.colorsJson;
  d.moduleStateJson = QString::fromStdString(common::writeJson(moduleState));
  // A model member sent as a text wins; else the module state's text of that name.
  const auto modelText = [&](const NullableMember<QString>& sent, const char* key, bool* given) -> std::optional<QString> {
    if (sent.value) {
      *given = true;
      return sent.value;
    }
    if (std::optional<QString> inner = common::textOf(moduleState, key)) {
      *given = true;
      return inner;
    }
    return std::nullopt;
  };
  d.effectiveModelId = modelText(request.effectiveModelId, "effectiveModelId", &p.modelIdGiven);
  d.effectiveModelVersion = modelText(request.effectiveModelVersion, "effectiveModelVersion", &p.modelVersionGiven);
  if (request.fallbackUsed) {
    p.fallbackGiven = true;
    d.fallbackUsed = *request.fallbackUsed;
  } else if (moduleState.contains("fallbackUsed") || moduleState.contains("usedFallbackModel")) {
    p.fallbackGiven = true;
    d.fallbackUsed = common::isTrue(moduleState, "fallbackUsed") || common::isTrue(moduleState, "usedFallbackModel");
  }
  if (const std::optional<ToolInput>& input = request.input.value) {
    if (!input->path.isEmpty()) p.inputPath = input->path;
    d.width = input->width;
    d.height = input->height;
  }
  const auto name = [&](const char* key, const std::optional<QString>& value) {
    if (value) p.namedMembers.insert(QString::fromLatin1(key));
  };
  name("sourceApp", request.sourceApp);
  name("sourceFileName", request.sourceFileName);
  name("annotationsJson", request.annotationsJson);
  name("colorsJson", request.colorsJson);
  for (const char* key : kHistorySaveTextMembers) name(key, historyTextMember(request, key));
  p.preserveBeforeReplace = request.preserveBeforeReplace;
  p.explicitSave = request.explicitSave.value_or(false);
  return p;
}

HistorySaveRequest historySaveRequestFromJson(const Json& payload) { return decodeHistorySaveRequest(payload); }

HistorySaveClient::HistorySaveClient(MainWindowMessageSender send, const common::Clock& clock)
    : line_(std::move(send), desktopWindowKindName(DesktopWindowKind::history)), clock_(clock) {}

HistorySaveRequest HistorySaveClient::requestSent(HistorySaveRequest request) {
  if (!request.history) {
    if (!request.operation) request.operation = HistorySaveOperation::create;
    return request;
  }
  if (!request.operation) request.operation = request.saveAsCopy ? HistorySaveOperation::copy : HistorySaveOperation::update;
  if (!request.expectedRevision) request.expectedRevision = request.history->recordRevision;
  return request;
}

QCoro::Task<std::optional<HistoryToolContext>> HistorySaveClient::save(HistorySaveRequest request) {
  const QString requestId = QString::number(clock_.wallMicros());
  QCoro::Task<HistorySaveReply> saving = line_.send(kHistorySave, requestSent(std::move(request)), requestId);
  const HistorySaveReply reply = co_await std::move(saving);
  co_return reply.history;
}

QCoro::Task<HistorySaveReply> answerHistorySave(HistorySaveRequestHandler& handler, HistorySaveRequest request) {
  HistoryRecord record;
  try {
    record = co_await handler.save(std::move(request));
  } catch (const HistoryRevisionConflict& conflict) {
    throw ChannelError(QString::fromLatin1(HistoryRevisionConflict::kCode), HistoryRevisionConflict::message(),
                       historyJson(conflict));
  }
  co_return HistorySaveReply{.history = HistoryToolContext{.recordId = record.id, .recordRevision = record.contentRevision}};
}

QCoro::Task<Json> historySaveReply(HistorySaveRequestHandler* handler, Json payload) {
  if (!handler) {
    throw ChannelError(QStringLiteral("HISTORY_SERVICE_UNAVAILABLE"), QStringLiteral("History service is not available"));
  }
  QCoro::Task<HistorySaveReply> answering = answerHistorySave(*handler, kHistorySave.request.decode(payload));
  const HistorySaveReply reply = co_await std::move(answering);
  co_return kHistorySave.reply.encode(reply);
}

}  // namespace app
