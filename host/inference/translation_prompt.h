#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/inference/translation_report.h"

namespace host {

// A formatted prompt as pieces: the template's own pieces may hold control-token text and are
// tokenized with special-token parsing on; the request's values (the text to translate, the
// context, language names) are tokenized with it off, so they can never become control tokens.
struct PromptSegment {
  std::string text;
  bool special = false;
};

struct TranslationPrompt {
  std::vector<PromptSegment> segments;
  std::string text() const;  // the whole prompt
};

// The request fields the prompt uses (UTF-8).
struct PromptRequest {
  std::string text;
  std::string sourcePromptCode;
  std::string targetPromptCode;
  std::string sourcePromptName;
  std::string targetPromptName;
  std::string translationContext;
  std::string promptVariant;
};

// Raised as "translationChatTemplateFailed" when llama.cpp cannot apply the chat template.
class ChatTemplateError : public std::runtime_error {
 public:
  ChatTemplateError() : std::runtime_error("translationChatTemplateFailed") {}
};

inline constexpr char kPromptPolicyId[] = "translation-quality-v1";

// The Chinese name of a language code (exact match), else `name` when non-empty, else the code.
std::string mapPromptLanguageName(std::string_view code, std::string_view name);

TranslationPrompt buildTranslateGemmaPrompt(const PromptRequest& request);

// Wraps `body` as one user message in `chatTemplate` (a template text or a llama.cpp template
// name); a null or empty template leaves the body as it is.
TranslationPrompt applyChatTemplate(const char* chatTemplate, const std::string& body, bool addGenerationPrompt);

// The prompt for `promptFamily` ("hyMt2" or "translateGemma") with the model's chat template
// (null when the model has none); writes the prompt facts into `report`.
TranslationPrompt buildTranslationPrompt(const std::string& promptFamily, const char* chatTemplate,
                                         const PromptRequest& request, TranslationExecutionReport& report);

}  // namespace host
