#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::testing {

// A chat window's tool set over a temporary workspace, with the real preference file.
class ToolSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace = root.filePath("workspace");
    outside = root.filePath("outside");
    QDir().mkpath(workspace);
    QDir().mkpath(outside);
    build({});
  }

  void build(AiAgentToolSetServices services) {
    services.workspaceRoots = {workspace};
    registry = buildAiAgentToolRegistry(AiAgentCapabilityPreferences(Prefs([this] { return &store; })), services);
  }

  AiAgentToolResult call(const QString& name, common::Json arguments, AiAgentPermissionMode mode = AiAgentPermissionMode::full) {
    AiAgentToolExecutionContext context;
    context.permissionMode = mode;
    context.approve = [this](const AiAgentToolCall&, const AiAgentToolDefinition&) -> QCoro::Task<bool> {
      ++approvals;
      co_return approvalAnswer;
    };
    context.progress = [this](const AiAgentToolProgressEvent& event) { progress.push_back(event); };
    context.cancellation = cancellation;
    return common::waitForTask(registry->execute(AiAgentToolCall{"c", name, std::move(arguments)}, context));
  }

  QString in(const QString& name) const { return workspace + "/" + name; }
  std::string at(const QString& name) const { return in(name).toStdString(); }

  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  static void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QImage readArgb(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }
  // Every pixel different from its neighbours, so any moved, blended or lost pixel shows.
  static QImage patterned(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    }
    return image;
  }
  void savePng(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(image.save(path, "PNG"));
  }

  QTemporaryDir root;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("preferences.json")};
  QString workspace;
  QString outside;
  std::unique_ptr<AiAgentToolRegistry> registry;
  int approvals = 0;
  bool approvalAnswer = false;
  std::vector<AiAgentToolProgressEvent> progress;
  common::CancelToken cancellation;
};

}  // namespace app::testing
