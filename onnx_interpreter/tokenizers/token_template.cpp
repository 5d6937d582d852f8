#include "onnx_interpreter/tokenizers/token_template.h"

#include <stdexcept>

namespace onnxi {
namespace {

std::int64_t readTypeId(const nlohmann::json& item, const char* where) {
    const auto it = item.find("type_id");
    if (it == item.end() || it->is_null()) return 0;
    if (!it->is_number()) throw std::invalid_argument(std::string(where) + ".type_id must be a number");
    return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

}  // namespace

std::optional<TokenTemplate> parseTemplate(const nlohmann::json& value, const SpecialTokenLookup& lookup) {
    if (!value.is_array()) return std::nullopt;
    TokenTemplate items;
    for (const nlohmann::json& element : value) {
        if (!element.is_object()) continue;
        const auto special = element.find("SpecialToken");
        if (special != element.end() && special->is_object()) {
            const auto id = special->find("id");
            if (id == special->end() || !id->is_string()) {
                throw std::invalid_argument("template SpecialToken.id must be a string");
            }
            TemplateItem item;
            item.typeId = readTypeId(*special, "template SpecialToken");
            item.specialId = lookup(id->get<std::string>());
            if (item.specialId) items.push_back(item);
            continue;
        }
        const auto sequence = element.find("Sequence");
        if (sequence != element.end() && sequence->is_object()) {
            TemplateItem item;
            item.typeId = readTypeId(*sequence, "template Sequence");
            const auto id = sequence->find("id");
            item.isSequenceB = id != sequence->end() && id->is_string() && id->get<std::string>() == "B";
            items.push_back(item);
        }
    }
    if (items.empty()) return std::nullopt;
    return items;
}

std::vector<std::int64_t> applyTemplate(const TokenTemplate& tokenTemplate, const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> out;
    for (const TemplateItem& item : tokenTemplate) {
        if (item.specialId) {
            out.push_back(*item.specialId);
        } else if (!item.isSequenceB) {
            out.insert(out.end(), ids.begin(), ids.end());
        }
    }
    return out;
}

std::vector<std::int64_t> truncateSingle(std::vector<std::int64_t> ids, std::int64_t count) {
    if (count < 0) count = 0;
    if (static_cast<std::size_t>(count) < ids.size()) ids.resize(static_cast<std::size_t>(count));
    return ids;
}

std::int64_t countSpecials(const TokenTemplate& tokenTemplate) {
    std::int64_t count = 0;
    for (const TemplateItem& item : tokenTemplate) count += item.specialId ? 1 : 0;
    return count;
}

std::optional<TokenTemplate> readSingleTemplate(const nlohmann::json& root, const SpecialTokenLookup& lookup) {
    const auto processor = root.find("post_processor");
    if (processor == root.end() || !processor->is_object()) return std::nullopt;
    const auto field = [&](const char* name) {
        const auto it = processor->find(name);
        return it == processor->end() ? nlohmann::json() : *it;
    };
    std::optional<TokenTemplate> single = parseTemplate(field("single"), lookup);
    parseTemplate(field("pair"), lookup);  // a malformed pair template fails the load too
    return single;
}

}  // namespace onnxi
