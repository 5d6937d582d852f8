#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QCoro::Task<Json> allowChosen(std::shared_ptr<InputFileRule> rule, Json payload) {
  const auto paths = payload.find("paths");
  if (paths != payload.end() && paths->is_array()) {
    for (const Json& path : *paths) {
      if (path.is_string()) rule->allowChosenFile(QString::fromStdString(path.get<std::string>()));
    }
  }
  co_return Json{{"allowed", true}};
}

QCoro::Task<Json> vetWithRule(std::shared_ptr<InputFileRule> rule, Json payload) {
  const QString path = QString::fromStdString(common::readString(payload, "path"));
  std::optional<QString> vetted;
  try {
    vetted = rule->vet(path);
  } catch (const InputFileRefused& refused) {
    throw ChannelError(QStringLiteral("inputRefused"), QString::fromUtf8(refused.what()));
  }
  if (!vetted) throw ChannelError(QStringLiteral("inputMissing"), "no file at " + path);
  co_return Json{{"path", vetted->toStdString()}};
}

bool opensFiles(platform::FileDialogKind kind) {
  return kind == platform::FileDialogKind::OpenFile || kind == platform::FileDialogKind::OpenFiles;
}

}  // namespace

void reserveInputFileMessages(MessageRegistry& registry) {
  for (MessageName name : {kToolWindowInputFilesChosen, kToolWindowInputFileVet})
    registry.reserve(name, MessageRegistry::failWith("INPUT_RULE_UNAVAILABLE"));
}

void registerInputFileMessages(MessageRegistry& registry, std::shared_ptr<InputFileRule> rule) {
  registry.add(kToolWindowInputFilesChosen,
               [rule](MessageContext call) { return allowChosen(rule, std::move(call.payload)); });
  registry.add(kToolWindowInputFileVet,
               [rule](MessageContext call) { return vetWithRule(rule, std::move(call.payload)); });
}

QCoro::Task<QStringList> chooseInputFiles(platform::FileSelector* files, platform::FileDialogRequest request,
                                          MainWindowInvoke invokeMain) {
  if (!files) co_return QStringList();
  QFuture<QStringList> choosing = files->select(request);
  const QStringList chosen = co_await choosing;
  if (chosen.isEmpty() || !opensFiles(request.kind)) co_return chosen;
  Json paths = Json::array();
  for (const QString& path : chosen) paths.push_back(path.toStdString());
  Json payload = {{"paths", std::move(paths)}};
  try {
    co_await invokeMain(DesktopWindowKind::ocr, kToolWindowInputFilesChosen, std::move(payload));
  } catch (const std::exception& e) {
    common::debugLog("files", "the main window did not take the chosen files: " + QString::fromUtf8(e.what()));
  }
  co_return chosen;
}

QCoro::Task<QString> vetInputFile(MainWindowInvoke invokeMain, QString path) {
  Json payload = {{"path", path.toStdString()}};
  const Json reply = co_await invokeMain(DesktopWindowKind::ocr, kToolWindowInputFileVet, std::move(payload));
  const auto vetted = reply.find("path");
  if (vetted == reply.end() || !vetted->is_string() || vetted->get<std::string>().empty())
    throw ChannelError(QStringLiteral("inputMissing"), "the main window vetted no path for " + path);
  co_return QString::fromStdString(vetted->get<std::string>());
}

}  // namespace app
