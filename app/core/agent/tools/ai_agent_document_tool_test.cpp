#include "app/core/agent/tools/ai_agent_document_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class DocumentToolTest : public ::testing::Test {
 protected:
  void SetUp() override { AiAgentDocumentTools::registerOn(registry); }

  AiAgentToolResult create(Json arguments) {
    AiAgentToolExecutionContext context;
    context.permissionMode = AiAgentPermissionMode::full;
    return waitForTask(registry.execute(AiAgentToolCall{"c", "document.create", std::move(arguments)}, context));
  }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  QByteArray bytes(const char* name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
  QTemporaryDir prefsDir;
  platform::PreferenceStore store{prefsDir.filePath("preferences.json")};
  AiAgentToolRegistry registry{AiAgentCapabilityPreferences(Prefs([this] { return &store; }))};
};

TEST_F(DocumentToolTest, WritesTheContentUnchanged) {
  const auto html = create(Json::object({{"path", path("out/report.txt")}, {"content", "<p>标题</p>"}, {"format", " MD "}}));
  ASSERT_TRUE(html.ok) << html.content().toStdString();
  EXPECT_EQ(common::writeJson(*html.data),
            R"({"ok":true,"path":")" + path("out/report.txt") + R"(","format":"md","bytes":13})");
  EXPECT_EQ(bytes("out/report.txt"), "<p>标题</p>");
  EXPECT_EQ((*create(Json::object({{"path", path("empty.md")}, {"content", ""}})).data)["bytes"], 0);
}

TEST_F(DocumentToolTest, RefusesWithoutWriting) {
  const auto pdf = create(Json::object({{"path", path("a.pdf")}, {"content", "x"}, {"format", "pdf"}}));
  EXPECT_EQ(pdf.code, "unsupportedFormat");
  EXPECT_EQ(pdf.error, "当前文档工具仅支持 Markdown、TXT 和 HTML");
  EXPECT_FALSE(QFile::exists(dir.filePath("a.pdf")));
  EXPECT_EQ(create(Json::object({{"path", path("n.md")}, {"content", 5}})).error, "path 和 content 不能为空");
  ASSERT_TRUE(create(Json::object({{"path", path("k.md")}, {"content", "keep"}})).ok);
  const auto again = create(Json::object({{"path", path("k.md")}, {"content", "lost"}}));
  EXPECT_EQ(again.code, "alreadyExists");
  EXPECT_EQ(bytes("k.md"), "keep");
  EXPECT_TRUE(create(Json::object({{"path", path("k.md")}, {"content", "new"}, {"overwrite", true}})).ok);
  EXPECT_EQ(bytes("k.md"), "new");
  QDir().mkpath(dir.filePath("folder.md"));
  EXPECT_EQ(create(Json::object({{"path", path("folder.md")}, {"content", "x"}, {"overwrite", true}})).code, "documentServiceFailed");
}

}  // namespace
}  // namespace app
