#include "onnx_interpreter/tokenizers/token_template.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace onnxi {
namespace {

using Ids = std::vector<std::int64_t>;
using Json = nlohmann::json;

std::optional<std::int64_t> lookup(const std::string& name) {
    if (name == "<s>") return 0;
    if (name == "</s>") return 2;
    return std::nullopt;
}

Json special(const char* id) { return Json{{"SpecialToken", {{"id", id}, {"type_id", 0}}}}; }
Json sequence(const char* id) { return Json{{"Sequence", {{"id", id}}}}; }

TEST(TokenTemplateTest, ParsesAndAppliesTemplates) {
    const auto wrapped = parseTemplate(Json::array({special("<s>"), sequence("A"), special("</s>")}), lookup);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(applyTemplate(*wrapped, {5, 6}), Ids({0, 5, 6, 2}));
    EXPECT_EQ(countSpecials(*wrapped), 2);

    const auto unknownSpecial = parseTemplate(Json::array({special("[CLS]"), sequence("A")}), lookup);
    ASSERT_TRUE(unknownSpecial);
    ASSERT_EQ(unknownSpecial->size(), 1u);
    EXPECT_FALSE(unknownSpecial->front().specialId);
    EXPECT_EQ(countSpecials(*unknownSpecial), 0);

    const auto repeated = parseTemplate(Json::array({sequence("A"), sequence("B"), sequence("A")}), lookup);
    ASSERT_TRUE(repeated);
    EXPECT_EQ(applyTemplate(*repeated, {7}), Ids({7, 7})) << "B adds nothing, A twice repeats";

    const auto typed = parseTemplate(Json::array({Json{{"Sequence", {{"id", "B"}, {"type_id", 1.9}}}}}), lookup);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(typed->front().isSequenceB);
    EXPECT_EQ(typed->front().typeId, 1);
}

TEST(TokenTemplateTest, NothingUsableIsNone) {
    EXPECT_FALSE(parseTemplate(Json::array(), lookup));
    EXPECT_FALSE(parseTemplate(Json::array({1, "x", Json::object(), Json{{"Other", {}}}, special("[CLS]")}), lookup));
    EXPECT_FALSE(parseTemplate(Json::object(), lookup));
    EXPECT_FALSE(parseTemplate(Json(), lookup));
}

TEST(TokenTemplateTest, MalformedItemsThrow) {
    EXPECT_THROW(parseTemplate(Json::array({Json{{"SpecialToken", {{"id", 3}}}}}), lookup), std::invalid_argument);
    EXPECT_THROW(parseTemplate(Json::array({Json{{"SpecialToken", {{"type_id", 0}}}}}), lookup), std::invalid_argument);
    EXPECT_THROW(parseTemplate(Json::array({Json{{"Sequence", {{"id", "A"}, {"type_id", "0"}}}}}), lookup),
                 std::invalid_argument);
}

TEST(TokenTemplateTest, TruncatesFromTheFront) {
    EXPECT_EQ(truncateSingle({1, 2, 3}, -3), Ids());
    EXPECT_EQ(truncateSingle({1, 2, 3}, 2), Ids({1, 2}));
    EXPECT_EQ(truncateSingle({1, 2, 3}, 5), Ids({1, 2, 3}));
}

}  // namespace
}  // namespace onnxi
