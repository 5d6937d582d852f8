#include "onnx_interpreter/tokenizers/wordpiece_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "onnx_interpreter/tensor/errors.h"

namespace onnxi {
namespace {

using Ids = std::vector<std::int64_t>;

std::string fixtureText() {
    std::ifstream file(std::string(std::getenv("TOKENIZER_FIXTURES_DIR")) + "/wordpiece.json");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const WordPieceTokenizer& tokenizer() {
    static const WordPieceTokenizer instance = WordPieceTokenizer::fromJson(fixtureText());
    return instance;
}

Ids text(Ids ids) {
    ids.insert(ids.begin(), 2);
    ids.push_back(3);
    return ids;
}

TEST(WordPieceTokenizerTest, EncodesWordsAndPieces) {
    const std::string hundred(100, 'a');
    Ids hundredIds(100, 20);
    hundredIds[0] = 19;
    const struct {
        const char* label;
        std::string input;
        Ids ids;
    } cases[] = {
        {"punctuation is a word of its own; lower-cased", "Hello, world!", text({4, 6, 5, 7})},
        {"each CJK ideograph is a word", "\u4E00\u4E8C", text({14, 15})},
        {"greedy longest pieces", "unaffable", text({8, 9, 10})},
        {"a word with an uncovered part is one unknown", "unaffablex hello", text({1, 4})},
        {"101 code points are one unknown", hundred + "a", text({1})},
        {"100 code points split normally", hundred, text(hundredIds)},
        {"form feed is dropped, not a space", "a\fb", text({12})},
        {"zero-width space is dropped", "a\u200Bb", text({12})},
        {"accents go after lower-casing", "\u00C7a", text({11})},
        {"a stroke is no accent", "\u00D8", text({13})},
        {"Hangul becomes its jamo", "\uD55C", text({16, 17, 18})},
        {"whitespace of every kind splits", "hello\u3000world\u2029!", text({4, 5, 7})},
        {"empty text", "", text({})},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer().encode(c.input, 512), c.ids) << c.label;
    EXPECT_EQ(tokenizer().encode("hello world hello", 4), text({4, 5}));
}

TEST(WordPieceTokenizerTest, WithoutATemplateSetsTwoPlacesAside) {
    const auto noCls = WordPieceTokenizer::fromJson(R"({"model": {"vocab": {"[UNK]": 0, "[SEP]": 1, "a": 2}}})");
    const Ids ids = noCls.encode("a a a a a a a a a a a a", 10);
    EXPECT_EQ(ids, Ids({2, 2, 2, 2, 2, 2, 2, 2, 1}));
}

TEST(WordPieceTokenizerTest, NormaliserFlagsAndDefaults) {
    const std::string vocab = R"("model": {"vocab": {"[UNK]": 0, "Ça": 1, "ca": 2, "ça": 3}, "unk_token": "[UNK]"})";
    const auto load = [&](const std::string& normalizer) {
        return WordPieceTokenizer::fromJson("{" + vocab + normalizer + "}");
    };
    EXPECT_EQ(load("").encode("\u00C7a", 10), Ids({2})) << "no normalizer: lower-case and strip";
    EXPECT_EQ(load(R"(, "normalizer": null)").encode("\u00C7a", 10), Ids({2}));
    EXPECT_EQ(load(R"(, "normalizer": {"lowercase": false})").encode("\u00C7a", 10), Ids({1}))
        << "accents follow lower-casing";
    EXPECT_EQ(load(R"(, "normalizer": {"strip_accents": false})").encode("\u00C7a", 10), Ids({3}));
}

TEST(WordPieceTokenizerTest, FailsWithoutAnUnknownTokenWhenOneIsNeeded) {
    const auto noUnk = WordPieceTokenizer::fromJson(R"({"model": {"vocab": {"a": 0}}})");
    EXPECT_EQ(noUnk.encode("a", 10), Ids({0}));
    EXPECT_THROW(noUnk.encode("b", 10), StateError);
}

TEST(WordPieceTokenizerTest, RefusesMalformedFiles) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"model": {"vocab": []}})", "model.vocab"},
        {R"({"model": {"vocab": {"a": "1"}}})", "model.vocab[\"a\"]"},
        {R"({"model": {"vocab": {}}, "normalizer": 1})", "normalizer"},
        {R"({"model": {"vocab": {}}, "normalizer": {"lowercase": 1}})", "lowercase"},
        {R"({"model": {"vocab": {}, "unk_token": 1}})", "unk_token"},
        {R"({"model": {"vocab": {}, "continuing_subword_prefix": 1}})", "continuing_subword_prefix"},
        {R"({"model": {"vocab": {}, "max_input_chars_per_word": 1.5}})", "max_input_chars_per_word"},
        {R"({"model": {"vocab": {}}, "post_processor": {"single": [{"Sequence": {"id": "A", "type_id": "0"}}]}})",
         "type_id"},
        {R"("text")", "root"},
    };
    for (const auto& c : cases) {
        try {
            WordPieceTokenizer::fromJson(c.json);
            ADD_FAILURE() << c.json;
        } catch (const FormatError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Invalid WordPiece tokenizer.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
    EXPECT_THROW(WordPieceTokenizer::fromJson("[1,"), FormatError);
}

}  // namespace
}  // namespace onnxi
