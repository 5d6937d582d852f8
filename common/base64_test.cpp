#include "common/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace common::base64 {
namespace {

std::string encoded(const std::vector<std::uint8_t>& bytes) {
  std::string text(encodedSize(bytes.size()), '?');
  encode(bytes.data(), bytes.size(), text.data());
  return text;
}

DecodeError decoded(std::string_view text, std::vector<std::uint8_t>& bytes) {
  bytes.assign(decodedCapacity(text.size()), 0);
  std::size_t written = 0;
  const auto error = decode(text, bytes.data(), written);
  bytes.resize(written);
  return error;
}

TEST(Base64, MatchesTheStandardVectors) {
  // RFC 4648, section 10.
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, text] : vectors) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(encoded(bytes), text);
    std::vector<std::uint8_t> back;
    EXPECT_EQ(decoded(text, back), DecodeError::none) << text;
    EXPECT_EQ(back, bytes) << text;
  }
}

// Bit by bit, as the standard describes it.
std::string reference(const std::vector<std::uint8_t>& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t bit = 0; bit < bytes.size() * 8; bit += 6) {
    int value = 0;
    for (std::size_t b = bit; b < bit + 6; ++b)
      value = value << 1 | (b < bytes.size() * 8 ? (bytes[b / 8] >> (7 - b % 8)) & 1 : 0);
    text += alphabet[value];
  }
  while (text.size() % 4) text += '=';
  return text;
}

// Lengths on both sides of every step of the vector and word loops.
TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::mt19937 random(7);
  for (std::size_t size = 0; size < 700; ++size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto text = encoded(bytes);
    ASSERT_EQ(text, reference(bytes)) << size;
    std::vector<std::uint8_t> back;
    ASSERT_EQ(decoded(text, back), DecodeError::none) << size;
    EXPECT_EQ(back, bytes) << size;
  }
}

// The first faulty group decides, wherever it stands: inside the fast run or in the last group.
TEST(Base64, ReportsTheFirstFault) {
  const std::string body(400, 'A');
  const std::vector<std::pair<std::string, DecodeError>> cases = {
      {"QUJ", DecodeError::length},          {"QUJDR", DecodeError::length},
      {"=QUJ", DecodeError::data},           {"Q=UJ", DecodeError::data},
      {"QU J", DecodeError::data},           {"QU-J", DecodeError::data},
      {"QU_J", DecodeError::data},           {"QU\nJ", DecodeError::data},
      {"QQ==QUJD", DecodeError::padding},    {"QQ=A", DecodeError::padding},
      {"QUI=QUJD", DecodeError::padding},    {body + "QU=J" + body, DecodeError::padding},
      {body + "QU\"J" + body, DecodeError::data}, {body + "QU\xc3\xa9" + body, DecodeError::data},
      {body + "QUI=", DecodeError::none},
      {body + "QQ==", DecodeError::none},     {"QR==", DecodeError::none},  // spare bits are not checked
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(decoded(text, bytes), expected) << text.substr(0, 12) << "... (" << text.size() << ")";
  }
}

// Large texts are converted in slices side by side; the result and the first fault are the same.
TEST(Base64, LargeInputsGiveTheSameResultAndFirstFault) {
  std::mt19937 random(9);
  std::vector<std::uint8_t> bytes(9'000'001);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const auto text = encoded(bytes);
  EXPECT_TRUE(text.compare(0, 64, reference({bytes.begin(), bytes.begin() + 48})) == 0);
  EXPECT_TRUE(text.compare(text.size() - 8, 8, reference({bytes.end() - 4, bytes.end()}).substr(0)) == 0);
  std::vector<std::uint8_t> back;
  ASSERT_EQ(decoded(text, back), DecodeError::none);
  EXPECT_TRUE(back == bytes);

  const auto at = [&](std::size_t fraction) { return text.size() * fraction / 8 / 4 * 4; };
  std::string padded = text;
  padded.replace(at(3), 4, "QQ==");
  EXPECT_EQ(decoded(padded, back), DecodeError::padding);
  std::string both = padded;
  both[at(1) + 1] = '-';
  EXPECT_EQ(decoded(both, back), DecodeError::data);
}

}  // namespace
}  // namespace common::base64
