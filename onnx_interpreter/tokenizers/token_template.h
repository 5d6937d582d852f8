#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace onnxi {

// One element of a tokenizer.json post-processor template.
struct TemplateItem {
    std::optional<std::int64_t> specialId;  // none for a sequence item
    bool isSequenceB = false;
    std::int64_t typeId = 0;  // carried, not used in the ids
};

using TokenTemplate = std::vector<TemplateItem>;
using SpecialTokenLookup = std::function<std::optional<std::int64_t>(const std::string&)>;

// Reads a `single` or `pair` list. Unknown special tokens and unrecognised elements are
// skipped; none when nothing usable is left. Throws std::invalid_argument for a special token
// whose id is not a string or a type_id that is not a number.
std::optional<TokenTemplate> parseTemplate(const nlohmann::json& value, const SpecialTokenLookup& lookup);
std::vector<std::int64_t> applyTemplate(const TokenTemplate& tokenTemplate, const std::vector<std::int64_t>& ids);
std::vector<std::int64_t> truncateSingle(std::vector<std::int64_t> ids, std::int64_t count);
std::int64_t countSpecials(const TokenTemplate& tokenTemplate);

// The `single` template of a file's post_processor (its `pair` is checked, then dropped).
std::optional<TokenTemplate> readSingleTemplate(const nlohmann::json& root, const SpecialTokenLookup& lookup);

}  // namespace onnxi
