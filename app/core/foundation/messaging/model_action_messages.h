#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/registry_messages.h"

namespace app {

// What a model message (download, retry, cancel, uninstall) of one engine needs.
struct ModelActionMessage {
  using Action = std::function<QCoro::Task<void>(QString modelId)>;
  Action action;           // none: the engine's model service is not there
  const char* idKey;       // the payload key of the model id
  const char* badIdCode;   // the channel error for a missing or blank id
  const char* unavailableCode = nullptr;  // the channel error without an action
  const char* logTag;      // where a background action's failures are logged
  // An uninstall answers when done; a download, retry or cancel runs on after the reply and its
  // failures only reach the log.
  bool awaitCompletion = false;
};

// The handler: reads the model id, runs the action and answers {"accepted": true}. A background
// action that cannot start is logged as "[<logTag>] could not start <id>: <error>", one that fails
// later as "[<logTag>] failed for <id>: <error>".
MessageRegistry::Handler modelActionHandler(ModelActionMessage message);
// The same for a model id a typed handler has read: fails `unavailableCode` without an action, else
// runs it (awaited, or started in the background).
QCoro::Task<void> runModelAction(ModelActionMessage message, QString modelId);

// `action` run in the background under `label` (a string literal): it returns at once, and a
// failure, which reaches nobody, is logged as "[<label>] failed: <error>". None stays none.
ModelActionMessage::Action backgroundModelAction(const char* label, ModelActionMessage::Action action);

}  // namespace app
