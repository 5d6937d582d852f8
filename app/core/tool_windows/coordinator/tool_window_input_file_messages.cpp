#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QCoro::Task<InputFilesChosenReply> allowChosen(std::shared_ptr<InputFileRule> rule, InputFilesChosenRequest request) {
  for (const QString& path : request.paths) rule->allowChosenFile(path);
  co_return InputFilesChosenReply{};
}

QCoro::Task<InputFileVetReply> vetWithRule(std::shared_ptr<InputFileRule> rule, InputFileVetRequest request) {
  std::optional<QString> vetted;
  try {
    vetted = rule->vet(request.path);
  } catch (const InputFileRefused& refused) {
    throw ChannelError(QStringLiteral("inputRefused"), QString::fromUtf8(refused.what()));
  }
  if (!vetted) throw ChannelError(QStringLiteral("inputMissing"), "no file at " + request.path);
  co_return InputFileVetReply{*vetted};
}

bool opensFiles(platform::FileDialogKind kind) {
  return kind == platform::FileDialogKind::OpenFile || kind == platform::FileDialogKind::OpenFiles;
}

}  // namespace

InputFilesChosenRequest decodeInputFilesChosenRequest(const Json& payload) {
  return {common::textElements(payload, "paths")};
}

Json encodeInputFilesChosenRequest(const InputFilesChosenRequest& request) {
  Json paths = Json::array();
  for (const QString& path : request.paths) paths.push_back(path.toStdString());
  return Json{{"paths", std::move(paths)}};
}

InputFilesChosenReply decodeInputFilesChosenReply(const Json& reply) {
  return {common::boolOf(reply, "allowed").value_or(false)};
}

Json encodeInputFilesChosenReply(const InputFilesChosenReply& reply) { return Json{{"allowed", reply.allowed}}; }

InputFileVetRequest decodeInputFileVetRequest(const Json& payload) {
  return {QString::fromStdString(common::readString(payload, "path"))};
}

Json encodeInputFileVetRequest(const InputFileVetRequest& request) { return Json{{"path", request.path.toStdString()}}; }

InputFileVetReply decodeInputFileVetReply(const Json& reply) { return {common::textOf(reply, "path").value_or(QString())}; }

Json encodeInputFileVetReply(const InputFileVetReply& reply) { return Json{{"path", reply.path.toStdString()}}; }

void reserveInputFileMessages(MessageRegistry& registry) {
  for (MessageName name : {kToolWindowInputFilesChosen, kToolWindowInputFileVet})
    registry.reserve(name, MessageRegistry::failWith("INPUT_RULE_UNAVAILABLE"));
}

void registerInputFileMessages(MessageRegistry& registry, std::shared_ptr<InputFileRule> rule) {
  registry.add(kToolWindowInputFilesChosenMessage,
               [rule](InputFilesChosenRequest request) { return allowChosen(rule, std::move(request)); });
  registry.add(kToolWindowInputFileVetMessage, [rule](InputFileVetRequest request) { return vetWithRule(rule, std::move(request)); });
}

QCoro::Task<QStringList> chooseInputFiles(platform::FileSelector* files, platform::FileDialogRequest request,
                                          MainWindowInvoke invokeMain) {
  if (!files) co_return QStringList();
  QFuture<QStringList> choosing = files->select(request);
  const QStringList chosen = co_await choosing;
  if (chosen.isEmpty() || !opensFiles(request.kind)) co_return chosen;
  const MessageLine toMain = MessageLine(std::move(invokeMain), DesktopWindowKind::ocr);
  try {
    // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<InputFilesChosenReply> telling = toMain.send(
        kToolWindowInputFilesChosenMessage, InputFilesChosenRequest{std::vector<QString>(chosen.begin(), chosen.end())}, QString());
    co_await std::move(telling);
  } catch (const std::exception& e) {
    common::debugLog("files", "the main window did not take the chosen files: " + QString::fromUtf8(e.what()));
  }
  co_return chosen;
}

QCoro::Task<QString> vetInputFile(MainWindowInvoke invokeMain, QString path) {
  const MessageLine toMain = MessageLine(std::move(invokeMain), DesktopWindowKind::ocr);
  QCoro::Task<InputFileVetReply> vetting = toMain.send(kToolWindowInputFileVetMessage, InputFileVetRequest{path}, QString());
  const InputFileVetReply reply = co_await std::move(vetting);
  if (reply.path.isEmpty()) throw ChannelError(QStringLiteral("inputMissing"), "the main window vetted no path for " + path);
  co_return reply.path;
}

}  // namespace app
