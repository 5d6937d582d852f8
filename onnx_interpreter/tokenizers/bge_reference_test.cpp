// The WordPiece tokenizer against llama.cpp's reference ids for the bge vocabulary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "onnx_interpreter/tokenizers/wordpiece_tokenizer.h"

namespace onnxi {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

TEST(BgeReferenceTest, ReproducesLlamaCppIds) {
    const auto tokenizer = WordPieceTokenizer::fromJson(readFile(std::getenv("BGE_TOKENIZER_JSON")));
    const std::string models = std::getenv("LLAMA_MODELS_DIR");
    const auto inputs = split(readFile(models + "/ggml-vocab-bert-bge.gguf.inp"), "\n__ggml_vocab_test__\n");
    const auto outputs = split(readFile(models + "/ggml-vocab-bert-bge.gguf.out"), "\n");
    ASSERT_GT(inputs.size(), 40u);
    ASSERT_EQ(inputs.size(), outputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::vector<std::int64_t> expected;
        std::istringstream line(outputs[i]);
        for (std::int64_t id; line >> id;) expected.push_back(id);
        std::vector<std::int64_t> ids = tokenizer.encode(inputs[i], 100000);
        ASSERT_GE(ids.size(), 2u);
        EXPECT_EQ(ids.front(), 101);
        EXPECT_EQ(ids.back(), 102);
        EXPECT_EQ(std::vector<std::int64_t>(ids.begin() + 1, ids.end() - 1), expected) << "#" << i << ": " << inputs[i];
    }
}

}  // namespace
}  // namespace onnxi
