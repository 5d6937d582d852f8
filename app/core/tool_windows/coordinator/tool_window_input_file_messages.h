#pragma once

// Files a tool window names to the main window, whose input rule alone decides what may be read.
// Tool windows run their own engines: what the user picks in their dialogs, and what they are
// about to open, reaches the rule through calls to the main window, on that window's loop.
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {

class InputFileRule;
class MessageRegistry;

// "toolWindow.inputFilesChosen": the files picked in a tool window's own dialog (texts of "paths"
// only); answered {"allowed": true}.
struct InputFilesChosenRequest {
  std::vector<QString> paths;
};
struct InputFilesChosenReply {
  bool allowed = true;
};
// "toolWindow.inputFileVet": a path a tool window is about to open; answered with the resolved path
// (empty when the reply names none).
struct InputFileVetRequest {
  QString path;
};
struct InputFileVetReply {
  QString path;
};

InputFilesChosenRequest decodeInputFilesChosenRequest(const common::Json& payload);
common::Json encodeInputFilesChosenRequest(const InputFilesChosenRequest& request);
InputFilesChosenReply decodeInputFilesChosenReply(const common::Json& reply);
common::Json encodeInputFilesChosenReply(const InputFilesChosenReply& reply);
// A "path" that is missing or no text throws common::JsonTypeError, as the call's failure.
InputFileVetRequest decodeInputFileVetRequest(const common::Json& payload);
common::Json encodeInputFileVetRequest(const InputFileVetRequest& request);
InputFileVetReply decodeInputFileVetReply(const common::Json& reply);
common::Json encodeInputFileVetReply(const InputFileVetReply& reply);

// Main window: "toolWindow.inputFilesChosen" {paths} registers files picked in a tool window's own
// dialog as the user's choice and answers {"allowed": true}; "toolWindow.inputFileVet" {path}
// answers {path: the resolved path}, or fails with "inputRefused" or "inputMissing". Both answer
// "INPUT_RULE_UNAVAILABLE" while reserved.
void reserveInputFileMessages(MessageRegistry& registry);
void registerInputFileMessages(MessageRegistry& registry, std::shared_ptr<InputFileRule> rule);

// Tool window side, over the engine's enveloped call to the main window.
using MainWindowInvoke = std::function<QCoro::Task<common::Json>(DesktopWindowKind, MessageName, common::Json)>;

// The engine's dialog. Files picked to open are registered with the main window before they are
// handed out, so a message naming one next is accepted; a failed registration is only logged
// (naming the file is then refused).
QCoro::Task<QStringList> chooseInputFiles(platform::FileSelector* files, platform::FileDialogRequest request,
                                          MainWindowInvoke invokeMain);

// The resolved path the main window's rule allows; ChannelError "inputRefused" or "inputMissing"
// (or the call's own failure) otherwise.
QCoro::Task<QString> vetInputFile(MainWindowInvoke invokeMain, QString path);

}  // namespace app
