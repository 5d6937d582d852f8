// The agent of a chat tab in the real program, over a loopback provider that answers with tool
// calls: it takes a screenshot of the test display and a region of it, reads that region's text
// with the real small OCR model and the real worker, finds a saved capture in the history and
// samples the colour of a pixel of the display.
#include "app/main/testing/local_ocr_program_test.h"
#include "app/main/testing/loopback_ai_provider.h"

#include <QBuffer>
#include <QRegularExpression>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/annotation/color_sample.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/json.h"
#include "common/json_fields.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using common::Json;
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;

QByteArray body(const Json& value) { return QByteArray::fromStdString(value.dump()); }

QByteArray toolCall(int step, const QString& name, const Json& arguments) {
  const Json call = {{"id", "call-" + std::to_string(step)},
                     {"type", "function"},
                     {"function", {{"name", aiAgentToolWireName(name).toStdString()}, {"arguments", arguments.dump()}}}};
  return body({{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", {call}}}}}})}});
}

QByteArray answer(const std::string& text) {
  return body({{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})},
               {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 2}}}});
}

Json parsed(const QByteArray& text) {
  std::optional<Json> value = common::parseJson(text.toStdString());
  return value ? *value : Json();
}

// The tool results of a request, oldest first: each message of role "tool" read as JSON.
std::vector<Json> toolResults(const HttpRequest& request) {
  std::vector<Json> results;
  for (const Json& message : parsed(request.body).value("messages", Json::array()))
    if (message.value("role", "") == "tool") results.push_back(parsed(QByteArray::fromStdString(message.value("content", ""))));
  return results;
}

// Every object in a value, each before the objects inside it.
void collectObjects(const Json& value, std::vector<const Json*>& objects) {
  if (value.is_object()) objects.push_back(&value);
  if (value.is_object() || value.is_array())
    for (const Json& member : value) collectObjects(member, objects);
}

// The first string member of that name anywhere in a value.
std::optional<QString> findText(const Json& value, const std::string& name) {
  std::vector<const Json*> objects;
  collectObjects(value, objects);
  for (const Json* object : objects)
    if (std::optional<QString> text = common::textOf(*object, name)) return text;
  return std::nullopt;
}

// The images a request sends, in order, decoded from their data addresses.
std::vector<QImage> imagesOf(const HttpRequest& request) {
  static const QRegularExpression dataUrl(QStringLiteral("data:image/[a-z]+;base64,([A-Za-z0-9+/=]+)"));
  std::vector<QImage> images;
  auto matches = dataUrl.globalMatch(QString::fromUtf8(request.body));
  while (matches.hasNext()) images.push_back(QImage::fromData(QByteArray::fromBase64(matches.next().captured(1).toLatin1())));
  return images;
}

// Mean difference per channel of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  return sum / (3.0 * a.width() * a.height());
}

class AgentToolsProgramTest : public LocalOcrProgramTest {
 protected:
  void SetUp() override {
    LocalOcrProgramTest::SetUp();
    useAiProvider(program, loopbackAiProvider(server.baseUrl(), QStringLiteral("loopback"), true));
    program.setPreference(QStringLiteral("aiChat.mode"), QStringLiteral("work"));
    program.setPreference(QStringLiteral("aiChat.permission"), QStringLiteral("always"));
  }
  // Waits while this process serves the provider's requests.
  static bool serveUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

  // The chat's tool-group window: a visible window of the process other than the overlay, the
  // main window and the test's own pictures.
  static std::optional<QRect> chatWindow(qint64 pid) { return toolGroupWindow(pid, QSize(500, 380)); }
  void showText() {
    text.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    text.setGeometry(kText);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text) && waitUntilShown(text.image(), kText));
  }
  QString captureRecordIds() {
    const QString database = program.path("data/tolvane/Tolvane/history/history.db");
    return run("sqlite3", {database, "SELECT id FROM history_records WHERE kind = 'capture'"}).trimmed();
  }

  static constexpr QRect kText{1000, 200, 640, 200};
  LoopbackHttpServer server;
  TextPicture text{testing::renderOcrText(kText.size(), {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}})};
};

TEST_F(AgentToolsProgramTest, TheAgentSeesTheDisplayReadsAWindowFindsASavedCaptureAndSamplesAColour) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  showText();
  const qint64 pid = process->processId();

  // A capture of the picture kept in the history (Enter copies and saves it).
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(20, 20), kPicture.topLeft() + QPoint(220, 160));
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return historyRecords() == 1; }, 5000)) << program.log().toStdString();
  const QString savedCapture = captureRecordIds();
  ASSERT_FALSE(savedCapture.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000));

  // The model's script: each tool in turn, arguments from what the tools gave before.
  server.setHandler([](const HttpRequest& request) {
    const std::vector<Json> results = toolResults(request);
    const int step = int(results.size());
    switch (step) {
      case 0: return HttpReply::json(200, toolCall(step, "screenshot.start", Json::object()));
      case 1: return HttpReply::json(200, toolCall(step, "screenshot.wait", Json::object()));
      case 2: {
        const QString path = findText(results[1], "path").value_or(QString());
        return HttpReply::json(200, toolCall(step, "ocr.recognize", {{"imagePath", path.toStdString()}}));
      }
      case 3:
        return HttpReply::json(200, toolCall(step, "history.search", {{"mode", "time"}, {"range", "all"}, {"kind", "capture"}}));
      case 4: return HttpReply::json(200, toolCall(step, "color.sample.start", Json::object()));
      case 5: return HttpReply::json(200, toolCall(step, "color.sample.wait", Json::object()));
      default: return HttpReply::json(200, answer("完成"));
    }
  });

  // The chat tab opens over a capture of the text (Ctrl+Y) and sends its draft.
  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(kText.topLeft() + QPoint(4, 4), kText.bottomRight() - QPoint(4, 4));
  xdotool({"key", "ctrl+y"});
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] { return (window = chatWindow(pid)).has_value(); }, 10000)) << program.log().toStdString();
  saveShot(settledDesktop(*window), *window, "agent-program-chat.png");
  // The composer's send button, at the window's bottom right.
  click(window->bottomRight() - QPoint(45, 31));
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 2; }, 20000))
      << "the chat sent nothing to the provider\n" << program.log().toStdString();

  // screenshot.start: the capture overlay is up and the model got a picture of the test display.
  ASSERT_TRUE(serveUntil([&] { return overlayShown(pid); }, 10000)) << program.log().toStdString();
  const QImage display = grabDesktop();
  const std::vector<QImage> seen = imagesOf(server.requests()[1]);
  ASSERT_FALSE(seen.empty()) << "no image after screenshot.start\n" << server.requests()[1].body.left(4000).toStdString();
  const QImage observation = seen.back();
  ASSERT_FALSE(observation.isNull());
  EXPECT_NEAR(double(observation.width()) / observation.height(), double(display.width()) / display.height(), 0.01);
  const QImage scaled = display.scaled(observation.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(meanDifference(observation.convertToFormat(QImage::Format_RGB32), scaled.convertToFormat(QImage::Format_RGB32)), 12.0)
      << "the observation is not a picture of the display";

  // screenshot.wait: a region dragged and confirmed on the overlay comes back as its file.
  const QRect region(kText.topLeft() + QPoint(4, 4), kText.bottomRight() - QPoint(4, 4));
  serveUntil([&] { return hasKeyboardFocus(pid); }, 5000);
  settledDesktop(region);  // the overlay has faded in and takes the pointer
  dragSelection(region.topLeft(), region.bottomRight());
  xdotool({"key", "Return"});
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 3; }, 20000)) << program.log().toStdString();
  const std::vector<Json> afterWait = toolResults(server.requests()[2]);
  ASSERT_EQ(afterWait.size(), 2u);
  const QString regionPath = findText(afterWait[1], "path").value_or(QString());
  const QImage regionImage(regionPath);
  ASSERT_FALSE(regionImage.isNull()) << afterWait[1].dump() << "\n" << program.log().toStdString();
  EXPECT_LE(std::abs(regionImage.width() - region.width()), 2);
  EXPECT_LE(std::abs(regionImage.height() - region.height()), 2);

  // ocr.recognize on that file: the text of the window, by the real model.
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 4; }, 120000)) << program.log().toStdString();
  const std::vector<Json> afterOcr = toolResults(server.requests()[3]);
  ASSERT_EQ(afterOcr.size(), 3u);
  const QString recognised = QString::fromStdString(afterOcr[2].dump());
  EXPECT_TRUE(recognised.contains("Quarterly report") && recognised.contains("Second line 2026")) << recognised.toStdString();

  // history.search: the saved capture is among the records.
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 5; }, 20000)) << program.log().toStdString();
  const std::vector<Json> afterSearch = toolResults(server.requests()[4]);
  ASSERT_EQ(afterSearch.size(), 4u);
  EXPECT_TRUE(QString::fromStdString(afterSearch[3].dump()).contains(savedCapture)) << afterSearch[3].dump();

  // color.sample.start: the picker is up over the display when the model hears of it. Its
  // observation is a newer grab than the one screenshot.start gave, which the next rounds still send.
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 6; }, 20000))
      << "no round after color.sample.start\n" << program.log().toStdString();
  const std::vector<Json> afterColorStart = toolResults(server.requests()[5]);
  ASSERT_EQ(afterColorStart.size(), 5u);
  EXPECT_EQ(afterColorStart[4].value("ok", false), true) << afterColorStart[4].dump();
  ASSERT_TRUE(serveUntil([&] { return overlayShown(pid); }, 10000)) << program.log().toStdString();
  serveUntil([&] { return hasKeyboardFocus(pid); }, 5000);
  settledDesktop(kPicture);  // the picker has faded in and takes the pointer

  // The click the agent would plan picks the pixel under it; color.sample.wait gives its colour.
  const QPoint sampled(120, 330);
  click(kPicture.topLeft() + sampled);
  ASSERT_TRUE(serveUntil([&] { return server.requests().size() >= 7; }, 20000))
      << "the picked colour never reached the agent\n" << program.log().toStdString();
  const std::vector<Json> afterColorWait = toolResults(server.requests()[6]);
  ASSERT_EQ(afterColorWait.size(), 6u);
  EXPECT_EQ(findText(afterColorWait[5], "hex").value_or(QString()),
            ColorSample::hexOf(KnownPicture::pixelAt(sampled.x(), sampled.y())))
      << afterColorWait[5].dump();
  EXPECT_TRUE(waitUntil([&] { return !overlayShown(pid); }, 5000)) << "the picker stayed up after the pick";
  serveUntil([] { return false; }, 800);
  saveShot(grabDesktop(), *chatWindow(pid), "agent-program-done.png");
}

TEST_F(AgentToolsProgramTest, AChatOpenedByACaptureTakesTypingAndReturnInItsComposer) {
  QProcess* process = startWithPicture();
  ASSERT_NE(process, nullptr) << program.log().toStdString();
  const qint64 pid = process->processId();
  server.setHandler([](const HttpRequest&) { return HttpReply::json(200, answer("完成")); });

  ASSERT_TRUE(startCapture(pid)) << program.log().toStdString();
  dragSelection(kPicture.topLeft() + QPoint(20, 20), kPicture.topLeft() + QPoint(220, 160));
  xdotool({"key", "ctrl+y"});
  std::optional<QRect> chat;
  ASSERT_TRUE(waitUntil([&] { return (chat = chatWindow(pid)).has_value() && hasKeyboardFocus(pid); }, 10000))
      << program.log().toStdString();
  settledDesktop(*chat);  // faded in, its composer holding the keyboard
  xdotool({"type", "--delay", "20", " typed here"});
  xdotool({"key", "Return"});
  ASSERT_TRUE(serveUntil([&] { return !server.requests().empty(); }, 10000))
      << "Return in the composer sent nothing\n" << program.log().toStdString();
  const Json messages = parsed(server.requests()[0].body).value("messages", Json::array());
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().dump().find("请分析当前截图。 typed here"), std::string::npos) << messages.back().dump();
}

}  // namespace
}  // namespace app
