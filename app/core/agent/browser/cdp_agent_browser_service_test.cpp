#include "app/core/agent/browser/cdp_agent_browser_service.h"

#include "app/core/agent/browser/agent_browser_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <qcoro/qcorotimer.h>

#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

#include <signal.h>

namespace app {
namespace {

using common::Json;
using common::waitForTask;

constexpr auto kFixturePage = R"HTML(<!doctype html>
<html><head><title>Fixture</title></head><body>
<p id="status">before</p>
<button id="go" onclick="document.getElementById('status').textContent = 'clicked'">Go</button>
<input id="name" name="name" placeholder="Your name">
<input id="secret" type="password" value="s3cret-pass">
<input id="otp" autocomplete="one-time-code" value="918273">
<div id="notes" contenteditable="true"></div>
<p id="events"></p>
<script>
  const log = (e) => { document.getElementById('events').textContent += e.type + ';'; };
  document.getElementById('name').addEventListener('input', log);
  document.getElementById('name').addEventListener('change', log);
</script>
</body></html>)HTML";

constexpr auto kSecretsPage = R"HTML(<!doctype html>
<html><head><title>Secrets</title></head><body>
<input id="shown" type="password" value="shown-later-pass">
<input id="plain" type="text" name="pwd" value="plain-pwd-value">
<label for="code">Access token</label><input id="code" type="text" value="labelled-token-value">
<textarea name="secret">textarea-secret-value</textarea>
<input type="hidden" name="csrf_token" value="csrf-value-123">
<div contenteditable="true" aria-label="passphrase">passphrase-words-here</div>
<input id="city" name="city" value="Lisbon">
<button id="toggle" onclick="document.getElementById('shown').type = 'text'">show</button>
</body></html>)HTML";

// A "show password" page that shows its fields' text before anyone inspected it: one field whose
// name says what it holds, one whose name says nothing; the form sends both in its address.
constexpr auto kShownPasswordsPage = R"HTML(<!doctype html>
<html><head><title>Sign in</title></head><body>
<form id="form" action="/landing" method="get">
<input id="pw" name="pw_shown" type="password" value="early-shown-pass">
<input id="other" name="field7" type="password" value="neutral-name-pass">
<input name="user" value="ana">
<button id="send" type="submit">send</button>
</form>
<script>
  document.getElementById('pw').type = 'text';
  document.getElementById('other').setAttribute('type', 'text');
</script>
</body></html>)HTML";

// "/" is the fixture page, "/tall" a long page, "/links" a page of 250 links, "/secrets" a page of
// fields whose values must stay in it.
tolvane::test::HttpReply fixturePage(const tolvane::test::HttpRequest& request) {
  QByteArray body = kFixturePage;
  if (request.path == "/secrets") body = kSecretsPage;
  if (request.path == "/shown") body = kShownPasswordsPage;
  if (request.path == "/tall") body = "<!doctype html><body style=\"margin:0\"><div style=\"height:40000px\">tall</div>";
  if (request.path == "/links") {
    body = "<!doctype html><title>Links</title><body>";
    for (int i = 0; i < 250; ++i) body += "<a href=\"#l" + QByteArray::number(i) + "\" onclick=\"document.title='link " + QByteArray::number(i) + "'\">link " + QByteArray::number(i) + "</a> ";
  }
  tolvane::test::HttpReply reply;
  reply.reason = "OK";
  reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  reply.body = body;
  return reply;
}

// The answer as the browser tools give it to the model.
template <class Outcome>
Json answer(QCoro::Task<Outcome> task) {
  return encodeBrowserOutcome(waitForTask(std::move(task)));
}

template <class Outcome>
QString failureOf(QCoro::Task<Outcome> task) {
  try {
    waitForTask(std::move(task));
  } catch (const AiAgentBrowserFailure& failure) {
    return QString::fromUtf8(failure.what());
  }
  return QStringLiteral("no failure");
}

// Width and height from a PNG's header.
QSize pngSize(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(24);
  if (head.size() < 24 || !head.startsWith("\x89PNG")) return {};
  const auto be = [&](int at) {
    return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
           (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
  };
  return QSize(be(16), be(20));
}

// Running processes (not zombies) whose command line names `text`.
int processesNaming(const QString& text) {
  int count = 0;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile cmdline(proc.filePath(entry + "/cmdline"));
    QFile stat(proc.filePath(entry + "/stat"));
    if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z") continue;
    if (QString::fromUtf8(cmdline.readAll()).contains(text)) ++count;
  }
  return count;
}

const Json* elementWithId(const Json& inspection, const char* id) {
  for (const auto& element : inspection["elements"]) {
    if (element.value("text", "") == id || element.value("name", Json()) == id) return &element;
  }
  return nullptr;
}

TEST(CdpAgentBrowserServiceTest, RefusesAddressesOtherThanHttpBeforeStarting) {
  CdpAgentBrowserService service;
  for (const char* url : {"ftp://example.com/a", "file:///etc/passwd", "", "   ", "javascript:alert(1)", "http://"}) {
    EXPECT_EQ(failureOf(service.navigate(QString::fromUtf8(url))), "只允许打开 http 或 https 网址") << url;
  }
  EXPECT_EQ(service.browserProcessId(), 0);
  waitForTask(service.dispose());
  EXPECT_EQ(failureOf(service.inspect()), "浏览器会话已关闭");
}

TEST(CdpAgentBrowserServiceTest, DrivesAFixturePageAndLeavesNothingBehind) {
  ASSERT_TRUE(CdpAgentBrowserService::resolveBrowserExecutable()) << "chromium is not installed";
  tolvane::test::LoopbackHttpServer server{{.handler = fixturePage}};
  CdpAgentBrowserService service;

  const Json navigation = answer(service.navigate(server.url("/")));
  EXPECT_TRUE(navigation.is_object());
  const QString profile = service.profileFolder();
  ASSERT_TRUE(QDir(profile).exists());
  EXPECT_GT(processesNaming(profile), 0);

  Json page = answer(service.inspect());
  EXPECT_EQ(page["title"], "Fixture");
  EXPECT_NE(page["text"].get<std::string>().find("before"), std::string::npos);
  ASSERT_EQ(page["elements"].size(), 5u);
  EXPECT_EQ(page["elements"][0]["agentId"], "tolvane-agent-0");
  EXPECT_EQ(page["elements"][0]["tag"], "button");
  // Secret values stay in the page.
  const std::string inspected = common::writeJson(page);
  EXPECT_EQ(inspected.find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(inspected.find("918273"), std::string::npos);
  EXPECT_EQ(page["elements"][2]["type"], "password");
  EXPECT_TRUE(page["elements"][2]["value"].is_null());

  EXPECT_EQ(answer(service.click(decodeBrowserTarget({{"agentId", "tolvane-agent-0"}}))),
            (Json{{"ok", true}, {"action", "click"}}));
  EXPECT_EQ(answer(service.type(decodeBrowserTarget({{"selector", "#name"}}), QStringLiteral("héllo"))),
            (Json{{"ok", true}, {"action", "type"}}));
  answer(service.type(decodeBrowserTarget({{"index", 4}}), QStringLiteral("a note")));
  page = answer(service.inspect());
  const std::string text = page["text"].get<std::string>();
  EXPECT_NE(text.find("clicked"), std::string::npos);
  EXPECT_NE(text.find("a note"), std::string::npos);
  EXPECT_NE(text.find("input;change;"), std::string::npos);
  const Json* name = elementWithId(page, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ((*name)["value"], "héllo");

  EXPECT_EQ(answer(service.click(decodeBrowserTarget({{"agentId", "tolvane-agent-99"}}))),
            (Json{{"ok", false}, {"error", "找不到网页元素"}}));
  EXPECT_EQ(answer(service.click(decodeBrowserTarget(Json::object()))), (Json{{"ok", false}, {"error", "找不到网页元素"}}));
  EXPECT_TRUE(failureOf(service.click(decodeBrowserTarget({{"selector", "##bad"}}))).startsWith("网页脚本执行失败："));

  const Json shot = answer(service.capture(800, 600, false));
  EXPECT_EQ(shot["width"], 800);
  EXPECT_EQ(shot["height"], 600);
  EXPECT_EQ(shot["fullPage"], false);
  const QString shotPath = QString::fromStdString(shot["path"].get<std::string>());
  EXPECT_TRUE(shotPath.endsWith("/page.png"));
  EXPECT_EQ(pngSize(shotPath), QSize(800, 600));
  const Json clamped = answer(service.capture(0, 50000, false));
  EXPECT_EQ(clamped["width"], 1);
  EXPECT_EQ(clamped["height"], 10000);

  answer(service.navigate(server.url("/tall")));
  const Json tall = answer(service.capture(800, 600, true));
  EXPECT_EQ(tall["height"], 30000);
  EXPECT_EQ(tall["fullPage"], true);
  EXPECT_EQ(pngSize(QString::fromStdString(tall["path"].get<std::string>())), QSize(tall["width"].get<int>(), 30000));

  answer(service.navigate(server.url("/links")));
  page = answer(service.inspect());
  ASSERT_EQ(page["elements"].size(), 200u);
  EXPECT_EQ(page["elements"][199]["agentId"], "tolvane-agent-199");
  answer(service.click(decodeBrowserTarget({{"index", 220}})));
  EXPECT_EQ(answer(service.inspect())["title"], "link 220");
  const Json scrolled = answer(service.scroll(100));
  EXPECT_TRUE(scrolled.contains("viewportHeight"));

  waitForTask(service.dispose());
  EXPECT_FALSE(QDir(profile).exists());
  EXPECT_EQ(processesNaming(profile), 0);
  waitForTask(service.dispose());
  EXPECT_EQ(failureOf(service.inspect()), "浏览器会话已关闭");
  QDir(QFileInfo(shotPath).path()).removeRecursively();
  for (const Json* shot : {&clamped, &tall}) {
    QDir(QFileInfo(QString::fromStdString((*shot)["path"].get<std::string>())).path()).removeRecursively();
  }
}

// Fields marked secret by type, name, id, label or autocomplete, hidden inputs, a field a script
// turned from password to text ("show password"), and secret query parameters of the page's address
// stay unseen; ordinary values stay visible.
TEST(CdpAgentBrowserServiceTest, InspectionWithholdsEverySecretTheUserTyped) {
  ASSERT_TRUE(CdpAgentBrowserService::resolveBrowserExecutable()) << "chromium is not installed";
  tolvane::test::LoopbackHttpServer server{{.handler = fixturePage}};
  CdpAgentBrowserService service;
  answer(service.navigate(server.url("/secrets?user=ana&password=url-pass-value&session_token=url-token")));
  const std::string first = common::writeJson(answer(service.inspect()));
  answer(service.type(decodeBrowserTarget({{"selector", "#shown"}}), QStringLiteral("typed-before-show")));
  EXPECT_EQ(answer(service.click(decodeBrowserTarget({{"selector", "#toggle"}})))["ok"], true);
  const std::string second = common::writeJson(answer(service.inspect()));
  EXPECT_NE(second.find("\"type\":\"text\""), std::string::npos) << "the field shows its text now";
  for (const std::string& inspected : {first, second}) {
    for (const char* secret : {"shown-later-pass", "plain-pwd-value", "labelled-token-value", "textarea-secret-value",
                               "csrf-value-123", "passphrase-words-here", "url-pass-value", "url-token", "typed-before-show"}) {
      EXPECT_EQ(inspected.find(secret), std::string::npos) << secret << " in " << inspected;
    }
  }
  EXPECT_NE(first.find("user=ana"), std::string::npos) << "other parameters stay";
  EXPECT_NE(second.find("Lisbon"), std::string::npos) << "ordinary values stay";
  waitForTask(service.dispose());
}

// Fields the page turned from passwords into text before the first inspection stay secret, by
// their past and by their name, in the inspection and in the address a GET form sends them to.
TEST(CdpAgentBrowserServiceTest, PasswordsShownBeforeTheFirstInspectionStaySecret) {
  ASSERT_TRUE(CdpAgentBrowserService::resolveBrowserExecutable()) << "chromium is not installed";
  tolvane::test::LoopbackHttpServer server{{.handler = fixturePage}};
  CdpAgentBrowserService service;
  answer(service.navigate(server.url("/shown")));
  const std::string first = common::writeJson(answer(service.inspect()));
  EXPECT_NE(first.find("\"type\":\"text\""), std::string::npos) << "the page showed the fields' text: " << first;
  EXPECT_NE(first.find("ana"), std::string::npos) << "ordinary values stay";
  EXPECT_EQ(answer(service.click(decodeBrowserTarget({{"selector", "#send"}})))["ok"], true);
  std::string landing;
  for (int attempt = 0; attempt < 100 && landing.find("/landing") == std::string::npos; ++attempt) {
    waitForTask(QCoro::sleepFor(std::chrono::milliseconds(50)));
    landing = common::writeJson(answer(service.inspect()));
  }
  ASSERT_NE(landing.find("/landing"), std::string::npos) << "the form did not send: " << landing;
  EXPECT_NE(landing.find("user=ana"), std::string::npos) << landing;
  EXPECT_NE(landing.find("pw_shown="), std::string::npos) << "the parameter keeps its name: " << landing;
  for (const std::string& inspected : {first, landing}) {
    for (const char* secret : {"early-shown-pass", "neutral-name-pass"})
      EXPECT_EQ(inspected.find(secret), std::string::npos) << secret << " in " << inspected;
  }
  waitForTask(service.dispose());
}

TEST(CdpAgentBrowserServiceTest, StartsOnBlankAndFailsOnceTheBrowserIsGone) {
  CdpAgentBrowserService service;
  EXPECT_EQ(answer(service.inspect())["url"], "about:blank");
  const QString profile = service.profileFolder();
  // The user closes the browser.
  ::kill(-static_cast<pid_t>(service.browserProcessId()), SIGKILL);
  EXPECT_EQ(failureOf(service.inspect()), "浏览器会话已断开");
  EXPECT_EQ(failureOf(service.scroll(10)), "浏览器会话已断开");
  waitForTask(service.dispose());
  EXPECT_FALSE(QDir(profile).exists());
  EXPECT_EQ(processesNaming(profile), 0);
}

TEST(CdpAgentBrowserServiceTest, DisposeReturnsAtOnceAndTheBrowserEndsBehindIt) {
  CdpAgentBrowserService service;
  EXPECT_EQ(answer(service.inspect())["url"], "about:blank");
  const QString profile = service.profileFolder();
  QCoro::Task<void> ending = service.dispose();
  EXPECT_FALSE(ending.isReady()) << "the caller's thread does not wait for the browser to go";
  EXPECT_EQ(failureOf(service.inspect()), "浏览器会话已关闭");
  waitForTask(std::move(ending));
  EXPECT_FALSE(QDir(profile).exists());
  EXPECT_EQ(processesNaming(profile), 0);
}

}  // namespace
}  // namespace app
