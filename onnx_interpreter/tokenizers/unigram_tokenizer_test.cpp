#include "onnx_interpreter/tokenizers/unigram_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "onnx_interpreter/tensor/errors.h"

namespace onnxi {
namespace {

using Ids = std::vector<std::int64_t>;

std::string fixture(const char* name) { return std::string(std::getenv("TOKENIZER_FIXTURES_DIR")) + "/" + name; }

const UnigramTokenizer& tokenizer() {
    static const UnigramTokenizer instance = UnigramTokenizer::fromFile(fixture("unigram.json"));
    return instance;
}

// Ids between the start and end tokens of the fixture's template.
Ids text(Ids ids) {
    ids.insert(ids.begin(), 1);
    ids.push_back(2);
    return ids;
}

TEST(UnigramTokenizerTest, EncodesThroughNormalisationViterbiAndTemplate) {
    struct Case {
        const char* label;
        std::string input;
        Ids ids;
    };
    const Case cases[] = {
        {"empty text gives the special ids alone", "", text({})},
        {"whitespace runs fold into one marker, the first is the prefix", "  a  b ", text({6, 7, 3})},
        {"uncovered code points are one unknown each", "\u03A9\u03A9\u03A9", text({3, 0, 0, 0})},
        {"a tie keeps the longer last piece", "ab", text({3, 8})},
        {"a tie keeps the longer last piece again", "xy", text({3, 11})},
        {"the fi ligature becomes two letters", "\uFB01", text({12})},
        {"ideographic space is a space", "a\u3000b", text({6, 7})},
        {"no-break space is a space", "a\u00A0b", text({6, 7})},
        {"zero-width space is a space", "a\u200Bb", text({6, 7})},
        {"a combining accent composes first", "e\u0301", text({3, 13})},
        {"malformed UTF-8 reads as a replacement character", "a\xFF", text({6, 0})},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenizer().encode(c.input, 256), c.ids) << c.label;
}

TEST(UnigramTokenizerTest, KeepsRoomForTheTemplateWhenCutting) {
    std::string input;
    for (int i = 0; i < 300; ++i) input += "a ";
    const Ids ids = tokenizer().encode(input, 256);
    ASSERT_EQ(ids.size(), 256u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids[254], 6);
    EXPECT_EQ(ids.back(), 2);
    EXPECT_EQ(tokenizer().encode("a b", 1), Ids({1, 2})) << "the specials stay even when nothing fits";
}

TEST(UnigramTokenizerTest, ExposesPiecesForDecoding) {
    EXPECT_EQ(tokenizer().idToPiece().at(6), "\u2581a");
    EXPECT_EQ(tokenizer().replacement(), "\u2581");
}

TEST(UnigramTokenizerTest, ReadsMetaspaceSettingsAndDefaults) {
    const std::string vocab = R"("model": {"unk_id": null, "vocab": [["<unk>", 0], ["ab", -1], ["_ab", -1], ["a", -2], ["b", -2]]})";
    const auto load = [&](const std::string& rest) { return UnigramTokenizer::fromJson("{" + vocab + rest + "}"); };
    // A Sequence whose Metaspace says "never" and no add_prefix_space: no prefix.
    EXPECT_EQ(load(R"(, "pre_tokenizer": {"type": "Sequence", "pretokenizers": [{"type": "WhitespaceSplit"},
                 {"type": "Metaspace", "replacement": "_", "prepend_scheme": "never"}]})")
                  .encode("ab", 10),
              Ids({1}));
    // A later Metaspace entry overrides an earlier one.
    EXPECT_EQ(load(R"(, "pre_tokenizer": {"type": "Sequence", "pretokenizers": [
                 {"type": "Metaspace", "replacement": "_", "add_prefix_space": false},
                 {"type": "Metaspace", "replacement": "_", "add_prefix_space": true}]})")
                  .encode("ab", 10),
              Ids({2}));
    // No template: the ids as they are (ab _ab _ab), cut to the maximum length.
    EXPECT_EQ(load(R"(, "pre_tokenizer": {"type": "Metaspace", "replacement": "_", "add_prefix_space": false})")
                  .encode("ab ab ab", 2),
              Ids({1, 2}));
}

TEST(UnigramTokenizerTest, RefusesMalformedFiles) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"model": {}})", "model.vocab"},
        {R"([])", "root"},
        {R"({"model": []})", "model"},
        {R"({"model": {"vocab": [["a", "x"]]}})", "model.vocab[0]"},
        {R"({"model": {"vocab": [["a", 1]], "unk_id": "0"}})", "unk_id"},
        {R"({"model": {"vocab": []}, "pre_tokenizer": {"type": "Sequence", "pretokenizers": [3]}})", "pretokenizers"},
        {R"({"model": {"vocab": []}, "pre_tokenizer": {"type": "Metaspace", "replacement": 1}})", "replacement"},
        {R"({"model": {"vocab": []}, "pre_tokenizer": {"type": "Metaspace", "add_prefix_space": "yes"}})",
         "add_prefix_space"},
        {R"({"model": {"vocab": []}, "post_processor": {"pair": [{"SpecialToken": {"id": 5}}]}})", "SpecialToken.id"},
    };
    for (const auto& c : cases) {
        try {
            UnigramTokenizer::fromJson(c.json);
            ADD_FAILURE() << c.json;
        } catch (const FormatError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Invalid Unigram tokenizer.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
    try {
        UnigramTokenizer::fromJson("{not json");
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).find("Invalid Unigram"), std::string::npos) << "the parser's own message";
    }
    EXPECT_THROW(UnigramTokenizer::fromFile(fixture("missing.json")), std::system_error);
}

}  // namespace
}  // namespace onnxi
