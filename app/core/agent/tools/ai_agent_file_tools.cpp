#include "app/core/agent/tools/ai_agent_file_tools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_workspace_approval.h"
#include "common/atomic_file.h"
#include "common/json_fields.h"
#include "common/random_name.h"
#include "common/utf16.h"

namespace app {

namespace {

using common::Json;

constexpr int kListLimit = 500;
constexpr std::int64_t kDefaultMaxChars = 200000;
constexpr std::int64_t kMaxChars = 1000000;

Json text(const QString& value) { return value.toStdString(); }

Json schema(Json properties, Json required) {
  return Json::object({{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}});
}
Json typed(const char* type) { return Json::object({{"type", type}}); }
Json typed(const char* type, const char* description) {
  return Json::object({{"type", type}, {"description", description}});
}

AiAgentToolResult success(const AiAgentToolCall& call, Json data, std::int64_t durationMs = 0) {
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = true;
  result.data = std::move(data);
  result.durationMs = durationMs;
  return result;
}

AiAgentToolResult failure(const AiAgentToolCall& call, const char* code, const char* error) {
  return AiAgentToolResult::failure(call.id, call.name, QString::fromUtf8(code), QString::fromUtf8(error));
}

// The real path of an open file, from its descriptor; empty when the system does not tell.
QString openedPath(const QFile& file) {
  const QString link = QStringLiteral("/proc/self/fd/") + QString::number(file.handle());
  return QFileInfo(link).symLinkTarget();
}

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  throw std::runtime_error((what + QStringLiteral("：") + path + QStringLiteral("（") + reason + QStringLiteral("）")).toStdString());
}

void makeParents(const QString& path) {
  const QString parent = QFileInfo(path).path();
  if (!QDir().mkpath(parent)) fail(QStringLiteral("无法创建父文件夹"), parent, QStringLiteral("mkpath failed"));
}

// The executor shape all six share: resolve the paths, ask for those outside the workspace, run.
class FileExecutor : public AiAgentToolExecutor {
 public:
  FileExecutor(AiAgentWorkspacePaths workspace, AiAgentToolDefinition definition)
      : workspace_(std::move(workspace)), definition_(std::move(definition)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    const AiAgentToolExecutionContext localContext = context;  // outlives the caller's reference across awaits
    std::vector<QString> paths;
    if (auto early = resolvePaths(call, paths)) co_return std::move(*early);
    access_ = co_await workspaceAccess(workspace_, paths, call, definition_, localContext);
    if (access_ == AiAgentWorkspaceAccess::refused) co_return failure(call, "permissionDenied", "用户未授权执行此操作");
    // A stop that came while asking must not let the action start.
    if (localContext.cancellation.isCancelled()) co_return failure(call, "cancelled", "任务已取消");
    co_return run(call, paths, localContext);
  }

 protected:
  // Fills the resolved paths in argument order (by default the one "path"); a result ends the call
  // before anything else.
  virtual std::optional<AiAgentToolResult> resolvePaths(const AiAgentToolCall& call, std::vector<QString>& paths) {
    paths.push_back(workspace_.resolve(common::textOrJson(call.arguments, "path")));
    return std::nullopt;
  }
  virtual AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                                const AiAgentToolExecutionContext& context) = 0;

  const AiAgentWorkspacePaths& workspace() const { return workspace_; }
  // How the running call was let through; calls run one after another, so one field serves.
  AiAgentWorkspaceAccess access() const { return access_; }

 private:
  AiAgentWorkspacePaths workspace_;
  AiAgentToolDefinition definition_;
  AiAgentWorkspaceAccess access_ = AiAgentWorkspaceAccess::refused;
};

class ListFilesExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString& folder = paths[0];
    if (!QFileInfo(folder).isDir()) return failure(call, "notFound", "文件夹不存在");
    const bool recursive = common::isTrue(call.arguments, "recursive");
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    Json items = Json::array();
    while (items.size() < kListLimit && entries.hasNext()) {
      const QFileInfo info(entries.next());
      const bool directory = info.isDir();
      items.push_back(Json::object({{"path", text(info.filePath())},
                                    {"name", text(info.fileName())},
                                    {"type", directory ? "directory" : "file"},
                                    {"size", info.isFile() ? Json(info.size()) : Json(nullptr)}}));
    }
    const bool truncated = items.size() >= kListLimit;
    return success(call, Json::object({{"items", std::move(items)}, {"truncated", truncated}}), stopwatch.elapsed());
  }
};

class ReadFileExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext&) override {
    const QString& path = paths[0];
    if (!QFileInfo(path).isFile()) return failure(call, "notFound", "文件不存在");
    const std::int64_t maxChars =
        std::clamp<std::int64_t>(common::jsonTruncated(call.arguments, "maxChars").value_or(kDefaultMaxChars), 1, kMaxChars);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("无法读取文件"), path, file.errorString());
    // The name was judged before it was opened: a link swapped in between must not carry the read
    // out of the workspace unasked, so what was opened is judged again.
    if (access() == AiAgentWorkspaceAccess::insideOnly && !workspace().contains(openedPath(file)))
      return failure(call, "permissionDenied", "文件在检查后被替换为工作区外的文件，未读取");
    // A UTF-8 code point is at most four bytes and at most two UTF-16 units: this prefix always
    // holds more than maxChars units when the file has them.
    const qint64 wanted = maxChars * 4 + 4;
    const QByteArray bytes = file.read(wanted);
    const bool cut = !file.atEnd();
    const auto decoded = decodeUtf8Prefix(bytes, cut);
    if (!decoded) fail(QStringLiteral("文件不是有效的 UTF-8 文本"), path, QStringLiteral("invalid UTF-8"));
    const BoundedText content = boundedText(*decoded, maxChars, QStringLiteral("\n…（已截断）"));
    return success(call, Json::object({{"path", text(path)}, {"content", text(content.text)}, {"truncated", content.truncated}}));
  }
};

class CreateDirectoryExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext&) override {
    const QString& path = paths[0];
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) fail(QStringLiteral("无法创建文件夹"), path, QStringLiteral("a file is in the way"));
    if (!QDir().mkpath(path)) fail(QStringLiteral("无法创建文件夹"), path, QStringLiteral("mkpath failed"));
    return success(call, Json::object({{"path", text(path)}, {"created", true}}));
  }
};

class DeleteFileExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  std::optional<AiAgentToolResult> resolvePaths(const AiAgentToolCall& call, std::vector<QString>& paths) override {
    FileExecutor::resolvePaths(call, paths);
    if (!common::isTrue(call.arguments, "confirm")) {
      return failure(call, "confirmationRequired", "删除操作必须明确确认 confirm=true");
    }
    return std::nullopt;
  }
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext&) override {
    const QString& path = paths[0];
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return failure(call, "notFound", "文件或文件夹不存在");
    const bool recursive = common::isTrue(call.arguments, "recursive");
    if (info.isDir() && !info.isSymLink()) {
      QDir folder(path);
      const bool removed = recursive ? folder.removeRecursively() : QDir().rmdir(path);
      if (!removed) fail(QStringLiteral("无法删除文件夹"), path, recursive ? QStringLiteral("remove failed") : QStringLiteral("folder is not empty"));
    } else if (!QFile::remove(path)) {
      fail(QStringLiteral("无法删除文件"), path, QStringLiteral("remove failed"));
    }
    return success(call, Json::object({{"path", text(path)}, {"deleted", true}, {"recursive", recursive}}));
  }
};

class CopyFileExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  std::optional<AiAgentToolResult> resolvePaths(const AiAgentToolCall& call, std::vector<QString>& paths) override {
    paths.push_back(workspace().resolve(common::textOrJson(call.arguments, "source")));
    paths.push_back(workspace().resolve(common::textOrJson(call.arguments, "destination")));
    return std::nullopt;
  }
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext& context) override {
    const QString& source = paths[0];
    const QString& destination = paths[1];
    if (!QFileInfo(source).isFile()) return failure(call, "notFound", "源文件不存在");
    if (QFileInfo(destination).exists() && !common::isTrue(call.arguments, "overwrite")) {
      return failure(call, "alreadyExists", "目标文件已存在，未覆盖");
    }
    makeParents(destination);
    // Copied beside the target and renamed over it, so a stopped or failed copy leaves it whole.
    const QString staged = QFileInfo(destination).path() + QStringLiteral("/.") + QFileInfo(destination).fileName() +
                           QStringLiteral(".") + common::randomFileNameChars(8) + QStringLiteral(".tmp");
    if (!QFile::copy(source, staged)) fail(QStringLiteral("无法复制文件"), source, QStringLiteral("copy failed"));
    if (context.cancellation.isCancelled()) {
      QFile::remove(staged);
      return failure(call, "cancelled", "任务已取消");
    }
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(destination).constData()) != 0) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      QFile::remove(staged);
      fail(QStringLiteral("无法写入目标文件"), destination, reason);
    }
    return success(call, Json::object({{"source", text(source)},
                                       {"destination", text(destination)},
                                       {"bytes", QFileInfo(destination).size()}}));
  }
};

class WriteFileExecutor final : public FileExecutor {
 public:
  using FileExecutor::FileExecutor;

 protected:
  AiAgentToolResult run(const AiAgentToolCall& call, const std::vector<QString>& paths,
                        const AiAgentToolExecutionContext&) override {
    const QString& path = paths[0];
    if (QFileInfo(path).exists() && !common::isTrue(call.arguments, "overwrite")) {
      return failure(call, "alreadyExists", "文件已存在，未覆盖");
    }
    makeParents(path);
    const auto written = common::writeFileAtomically(path, common::encodeUtf8(common::textOrJson(call.arguments, "content")));
    if (!written) throw std::runtime_error(written.error().message.toStdString());
    return success(call, Json::object({{"path", text(path)}, {"bytes", QFileInfo(path).size()}}));
  }
};

template <typename Executor>
void add(AiAgentToolRegistry& registry, const AiAgentWorkspacePaths& workspace, const AiAgentToolDefinition& definition) {
  registry.registerTool(definition, std::make_shared<Executor>(workspace, definition));
}

}  // namespace

std::vector<AiAgentToolDefinition> AiAgentFileTools::definitions() {
  using R = AiAgentToolRisk;
  const auto files = AiAgentCapability::files;
  return {
      {"file.list", "列出指定文件夹中的文件和子文件夹。",
       schema(Json::object({{"path", typed("string")}, {"recursive", typed("boolean")}}), Json::array({"path"})), R::readOnly, files},
      {"file.read", "读取文本文件内容。",
       schema(Json::object({{"path", typed("string")}, {"maxChars", typed("integer")}}), Json::array({"path"})), R::readOnly, files},
      {"folder.create", "创建文件夹；父级目录不存在时一并创建。", schema(Json::object({{"path", typed("string")}}), Json::array({"path"})),
       R::localWrite, files},
      {"file.delete", "删除指定文件或空文件夹；递归删除文件夹必须显式确认。",
       schema(Json::object({{"path", typed("string")},
                            {"recursive", typed("boolean", "是否递归删除文件夹。")},
                            {"confirm", typed("boolean", "必须明确传 true 才允许删除。")}}),
              Json::array({"path", "confirm"})),
       R::localWrite, files},
      {"file.copy", "复制任意文件到目标路径；不会覆盖已有文件，除非明确指定 overwrite。",
       schema(Json::object({{"source", typed("string")}, {"destination", typed("string")}, {"overwrite", typed("boolean")}}),
              Json::array({"source", "destination"})),
       R::localWrite, files},
      {"file.write", "写入文本文件；不会执行文件内容。",
       schema(Json::object({{"path", typed("string")}, {"content", typed("string")}, {"overwrite", typed("boolean")}}),
              Json::array({"path", "content"})),
       R::localWrite, files},
  };
}

std::unique_ptr<AiAgentToolRegistry> AiAgentFileTools::createRegistry(AiAgentCapabilityPreferences capabilities) const {
  auto registry = std::make_unique<AiAgentToolRegistry>(std::move(capabilities));
  registerOn(*registry);
  return registry;
}

void AiAgentFileTools::registerOn(AiAgentToolRegistry& registry) const {
  const auto all = definitions();
  add<ListFilesExecutor>(registry, workspace_, all[0]);
  add<ReadFileExecutor>(registry, workspace_, all[1]);
  add<CreateDirectoryExecutor>(registry, workspace_, all[2]);
  add<DeleteFileExecutor>(registry, workspace_, all[3]);
  add<CopyFileExecutor>(registry, workspace_, all[4]);
  add<WriteFileExecutor>(registry, workspace_, all[5]);
}

}  // namespace app
