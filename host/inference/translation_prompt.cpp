#include "host/inference/translation_prompt.h"

#include <llama.h>

#include <algorithm>
#include <array>
#include <utility>

namespace host {

namespace {

struct LanguageName {
  std::string_view code;
  std::string_view name;
};

constexpr std::array<LanguageName, 23> kLanguageNames{{
    {"zh", "简体中文"},   {"zh-Hans", "简体中文"}, {"zh-CN", "简体中文"}, {"zh-Hant", "繁体中文"},
    {"zh-TW", "繁体中文"}, {"en", "英语"},          {"fr", "法语"},        {"pt", "葡萄牙语"},
    {"es", "西班牙语"},    {"ja", "日语"},          {"tr", "土耳其语"},    {"ru", "俄语"},
    {"ar", "阿拉伯语"},    {"ko", "韩语"},          {"th", "泰语"},        {"it", "意大利语"},
    {"de", "德语"},        {"vi", "越南语"},        {"ms", "马来语"},      {"id", "印度尼西亚语"},
    {"hi", "印地语"},      {"bn", "孟加拉语"},      {"ur", "乌尔都语"},
}};

// Builds a prompt piece by piece, merging neighbours of the same kind.
class PromptWriter {
 public:
  PromptWriter& fixed(std::string_view text) { return add(text, true); }
  PromptWriter& value(std::string_view text) { return add(text, false); }
  TranslationPrompt take() { return std::move(prompt_); }

 private:
  PromptWriter& add(std::string_view text, bool special) {
    if (text.empty()) return *this;
    if (!prompt_.segments.empty() && prompt_.segments.back().special == special) {
      prompt_.segments.back().text += text;
    } else {
      prompt_.segments.push_back({std::string(text), special});
    }
    return *this;
  }
  TranslationPrompt prompt_;
};

std::string applyTemplateText(const char* chatTemplate, const std::string& content, bool addGenerationPrompt) {
  const llama_chat_message message{"user", content.c_str()};
  const int32_t length = llama_chat_apply_template(chatTemplate, &message, 1, addGenerationPrompt, nullptr, 0);
  if (length < 0) throw ChatTemplateError();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const int32_t written =
      llama_chat_apply_template(chatTemplate, &message, 1, addGenerationPrompt, buffer.data(), length + 1);
  if (written < 0) throw ChatTemplateError();
  return std::string(buffer.data(), static_cast<std::size_t>(std::min(written, length)));
}

bool generationPromptWanted(const std::string& variant) {
  return variant != "official_generation_prompt_false" && variant != "official_false_double_newline";
}

std::int64_t contextTokenEstimate(const std::string& context) {
  if (context.empty()) return 0;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(context.size() / 4));
}

std::string hyMt2Body(const PromptRequest& request, bool addGenerationPrompt) {
  if (!request.translationContext.empty() && !addGenerationPrompt) {
    return "【背景信息】\n" + request.translationContext + "\n\n请结合背景信息将以下文本翻译为" +
           mapPromptLanguageName(request.targetPromptCode, request.targetPromptName) +
           "，注意只需要输出翻译后的结果，不要额外解释。\n\n【待翻译文本】\n" + request.text;
  }
  const char* separator = request.promptVariant == "official_generation_prompt_false" ? "\n" : "\n\n";
  return "Translate the following text into " + request.targetPromptName +
         ". Note that you should only output the translated result without any additional explanation:" +
         separator + request.text;
}

}  // namespace

std::string TranslationPrompt::text() const {
  std::string whole;
  for (const PromptSegment& segment : segments) whole += segment.text;
  return whole;
}

std::string mapPromptLanguageName(std::string_view code, std::string_view name) {
  for (const LanguageName& entry : kLanguageNames) {
    if (entry.code == code) return std::string(entry.name);
  }
  return std::string(name.empty() ? code : name);
}

TranslationPrompt buildTranslateGemmaPrompt(const PromptRequest& r) {
  PromptWriter w;
  w.fixed("<start_of_turn>user\nYou are a professional ").value(r.sourcePromptName).fixed(" (");
  w.value(r.sourcePromptCode).fixed(") to ").value(r.targetPromptName).fixed(" (").value(r.targetPromptCode);
  w.fixed(") translator. Your goal is to accurately convey the meaning and nuances of the original ");
  w.value(r.sourcePromptName).fixed(" text while adhering to ").value(r.targetPromptName);
  w.fixed(" grammar, vocabulary, and cultural sensitivities.\n");
  if (!r.translationContext.empty()) w.value(r.translationContext).fixed("\n");
  w.fixed("Produce only the ").value(r.targetPromptName);
  w.fixed(" translation, without any additional explanations or commentary. Please translate the following ");
  w.value(r.sourcePromptName).fixed(" text into ").value(r.targetPromptName).fixed(":\n\n\n");
  w.value(r.text).fixed("<end_of_turn>\n<start_of_turn>model\n");
  return w.take();
}

TranslationPrompt applyChatTemplate(const char* chatTemplate, const std::string& body, bool addGenerationPrompt) {
  PromptWriter w;
  if (chatTemplate == nullptr || *chatTemplate == '\0') return w.value(body).take();
  // The template's own pieces are found by applying it around a marker that no template
  // changes; the body then stands between them as the template rendered it (some trim it).
  static const std::string kMarker = "\x1ftolvane-body\x1f";
  const std::string framed = applyTemplateText(chatTemplate, kMarker, addGenerationPrompt);
  const std::size_t at = framed.find(kMarker);
  if (at == std::string::npos) throw ChatTemplateError();
  const std::string prefix = framed.substr(0, at);
  const std::string suffix = framed.substr(at + kMarker.size());
  const std::string rendered = applyTemplateText(chatTemplate, body, addGenerationPrompt);
  if (rendered.size() < prefix.size() + suffix.size() || rendered.compare(0, prefix.size(), prefix) != 0 ||
      rendered.compare(rendered.size() - suffix.size(), suffix.size(), suffix) != 0) {
    throw ChatTemplateError();
  }
  w.fixed(prefix).value(rendered.substr(prefix.size(), rendered.size() - prefix.size() - suffix.size())).fixed(suffix);
  return w.take();
}

TranslationPrompt buildTranslationPrompt(const std::string& promptFamily, const char* chatTemplate,
                                         const PromptRequest& request, TranslationExecutionReport& report) {
  const bool chatTemplatePresent = chatTemplate != nullptr && *chatTemplate != '\0';
  const bool addGenerationPrompt = generationPromptWanted(request.promptVariant);
  const bool gemma = promptFamily == "translateGemma";
  TranslationPrompt prompt = gemma ? buildTranslateGemmaPrompt(request)
                                   : applyChatTemplate(chatTemplate, hyMt2Body(request, addGenerationPrompt),
                                                       addGenerationPrompt);
  report.chatTemplatePresent = chatTemplatePresent;
  report.addGenerationPrompt = !gemma && addGenerationPrompt;
  report.promptPolicyId = kPromptPolicyId;
  report.promptFamily = promptFamily;
  if (gemma) {
    report.promptVariant = "translate_gemma_handwritten";
  } else {
    report.promptVariant = request.promptVariant.empty() ? "production_generation_prompt_true" : request.promptVariant;
  }
  report.translationContextApplied = !request.translationContext.empty() && (gemma || !addGenerationPrompt);
  report.contextTokenEstimate = contextTokenEstimate(request.translationContext);
  return prompt;
}

}  // namespace host
