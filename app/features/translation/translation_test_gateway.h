#pragma once
// A scripted main window for the translation window's tests: the window's real gateway calls a
// message registry that the test fills with the main window's answers.

#include <functional>
#include <vector>

#include "app/core/inference/completion.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/features/translation/translation_gateway.h"
#include "common/testing/settle.h"

namespace app::testing {

using common::Json;
using common::testing::settle;

// A made-up English rendering of a Chinese text: one syllable per Han character, Chinese marks as
// ASCII marks, everything else kept. Deterministic and free of repetition for varied input.
inline QString pseudoEnglish(const QString& text) {
  static const char* syllables[] = {"ka", "mi", "to", "ru", "sen", "lo", "va", "ne", "shi", "po", "da", "qui", "ber",
                                    "fa", "gu", "hel", "jo", "ly", "mar", "nor", "pel", "ros", "sta", "tin", "ul", "vex",
                                    "win", "xo", "yan", "zel", "bro", "cle", "dre", "fli", "gra", "hum", "ink", "jet"};
  QString out;
  bool inWord = false;
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u >= 0x4E00 && u <= 0x9FFF) {
      if (!inWord && !out.isEmpty() && !out.back().isSpace()) out += QLatin1Char(' ');
      out += QString::fromLatin1(syllables[u % (sizeof(syllables) / sizeof(*syllables))]);
      inWord = true;
      if (u % 3 == 0) {
        out += QLatin1Char(' ');
        inWord = false;
      }
      continue;
    }
    inWord = false;
    switch (u) {
      case 0x3002: out += QStringLiteral(". "); break;
      case 0xFF0C: out += QStringLiteral(", "); break;
      case 0xFF01: out += QStringLiteral("! "); break;
      case 0xFF1F: out += QStringLiteral("? "); break;
      case 0xFF1B: out += QStringLiteral("; "); break;
      case 0xFF1A: out += QStringLiteral(": "); break;
      default: out += c;
    }
  }
  return out.simplified();
}

// A Chinese article of about `length` characters in distinct sentences and paragraphs.
inline QString chineseArticle(int length, unsigned seed = 7) {
  QString text;
  unsigned state = seed;
  int sentence = 0;
  while (text.size() < length) {
    const int words = 12 + static_cast<int>(state % 18);
    for (int i = 0; i < words; ++i) {
      state = state * 1103515245u + 12345u;
      text += QChar(static_cast<char16_t>(0x4E00 + (state >> 8) % 0x3000));
      if (i == words / 2) text += QChar(0xFF0C);
    }
    text += QChar(0x3002);
    if (++sentence % 6 == 0) text += QStringLiteral("\n\n");
  }
  return text;
}

// The main window as a script. The defaults answer like a main window with both default models
// installed; a test replaces any answer with registry.add() before the window is built, or
// changes `translator` for the translation requests.
class ScriptedMainWindow {
 public:
  ScriptedMainWindow() : registry([](MessageContext c) -> QCoro::Task<Json> {
      throw ChannelError(QStringLiteral("UNKNOWN_MESSAGE"), c.method);
      co_return Json();
    }) {
    reserveTranslationMessages(registry);
    registry.reserve(MessageName{"ocr.recognizeRequested"}, MessageRegistry::failWith("OCR_SERVICE_UNAVAILABLE"));
    registry.reserve(MessageName{"ocr.cancelRequested"}, MessageRegistry::failWith("OCR_SERVICE_UNAVAILABLE"));
    registry.reserve(MessageName{"aiChat.configRequested"}, MessageRegistry::failWith("AI_CHAT_CONFIG_UNAVAILABLE"));
    registry.add(MessageName{"translation.translateRequested"}, [this](MessageContext c) { return translate(std::move(c)); });
  }

  TranslationGateway::Call call() {
    return [this](QString method, Json envelope) { return deliver(std::move(method), std::move(envelope)); };
  }

  // The usual answers of a main window whose two default models are installed.
  void installDefaults() {
    if (std::exchange(defaultsInstalled_, true)) return;
    registry.add(MessageName{"translation.prewarmRequested"}, [this](MessageContext) -> QCoro::Task<Json> {
      Json copy = prewarmReply;  // QCoro moves from a named member given to co_return
      co_return copy;
    });
    registry.add(MessageName{"translation.cancelRequested"}, MessageRegistry::replyWith(Json{{"cancelled", true}}));
    registry.add(MessageName{"translation.modelsRequested"}, [this](MessageContext) -> QCoro::Task<Json> {
      Json copy = {{"models", models}};
      co_return copy;
    });
    registry.add(MessageName{"translation.pairsRequested"}, MessageRegistry::replyWith(Json{{"pairs", Json::array({
        Json{{"source", "简体中文"}, {"target", "英语"}, {"installed", true}, {"available", true}},
        Json{{"source", "英语"}, {"target", "简体中文"}, {"installed", true}, {"available", true}}})}}));
    registry.add(MessageName{"translation.profilesRequested"}, MessageRegistry::replyWith(Json{{"profiles", Json::array({
        Json{{"code", "regular"}, {"installed", true}}, Json{{"code", "professional"}, {"installed", true}}})}}));
  }

  std::vector<Json> payloadsOf(const QString& method) const {
    std::vector<Json> out;
    for (const MessageContext& c : calls)
      if (c.method == method) out.push_back(c.payload);
    return out;
  }
  std::vector<Json> translations() const { return payloadsOf(QStringLiteral("translation.translateRequested")); }

  // The reply of a segment request that translated `payload["text"]` with `translator`.
  Json translatedReply(const Json& payload) const {
    const QString text = QString::fromStdString(payload.value("text", std::string()));
    const std::string target = payload.value("target", std::string("en"));
    return Json{{"ok", true},
                {"requestId", payload.value("requestId", std::string())},
                {"text", translator(text).toStdString()},
                {"sourceLanguage", "zh-Hans"},
                {"targetLanguage", target == "自动" ? "en" : target},
                {"modelId", payload.value("modelId", std::string())},
                {"translationTiming", {{"generatedTokensPerSecond", 30.0}, {"actualBackend", "cpu"}}}};
  }

  MessageRegistry registry;
  std::vector<MessageContext> calls;
  std::function<QString(const QString&)> translator = pseudoEnglish;
  // Answers a translation request (or throws the main window's error); the default translates it.
  std::function<Json(const Json& payload)> answer = [this](const Json& payload) { return translatedReply(payload); };
  // When set, every translation request waits for the test to complete it.
  std::vector<Completion<Json>> held;
  bool holdTranslations = false;
  Json prewarmReply = {{"ok", true}, {"executionReport", {{"actual_backend", "cpu"}}}};
  Json models = Json::array({
      Json{{"modelId", "translation/hy-mt2-1.8b-q4"}, {"installed", true}, {"downloadState", "installed"}},
      Json{{"modelId", "translation/hy-mt2-7b-q4"}, {"installed", true}, {"downloadState", "installed"}}});

 private:
  bool defaultsInstalled_ = false;
  QCoro::Task<Json> deliver(QString method, Json envelope) {
    const ToolWindowMessage message = ToolWindowMessageCodec::decode(method, envelope);
    MessageContext context{QString(), desktopWindowKindName(message.kind), message.requestId, message.method, message.payload};
    calls.push_back(context);
    Json reply = co_await registry.dispatch(std::move(context));
    co_return reply;
  }
  QCoro::Task<Json> translate(MessageContext context) {
    if (holdTranslations) {
      held.emplace_back();
      const Completion<Json> reply = held.back();
      Json value = co_await reply.result();
      co_return value;
    }
    co_return answer(context.payload);
  }
};

}  // namespace app::testing
