// A message name: made only on purpose, equal by its text, a QHash key, and its text on the wire.
#include "app/core/foundation/messaging/message_name.h"

#include <gtest/gtest.h>

#include <QHash>

#include <type_traits>

namespace app {
namespace {

// A literal, or any text, becomes a name only when it is named as one.
static_assert(!std::is_convertible_v<const char*, MessageName>);
static_assert(!std::is_convertible_v<std::string_view, MessageName>);
static_assert(!std::is_convertible_v<QString, MessageName>);
static_assert(MessageName{"ocr.recognizeRequested"}.text() == "ocr.recognizeRequested");

inline constexpr MessageName kOne{"area.one"};
inline constexpr MessageName kTwo{"area.two"};

TEST(MessageNameTest, NamesAreEqualByTheirTextWhereverItLies) {
  const std::string other = "area.one";
  const MessageName sameText{other};
  EXPECT_EQ(kOne, sameText);
  EXPECT_NE(kOne, kTwo);
  EXPECT_EQ(qHash(kOne, 7), qHash(sameText, 7));

  QHash<MessageName, int> answers{{kOne, 1}, {kTwo, 2}};
  EXPECT_EQ(answers.value(sameText), 1);
  EXPECT_EQ(answers.value(MessageName{"area.three"}, -1), -1);
}

TEST(MessageNameTest, TheWireCarriesTheExactText) {
  EXPECT_EQ(kTwo.toQString(), QStringLiteral("area.two"));
  EXPECT_EQ(kTwo.toStdString(), "area.two");
}

}  // namespace
}  // namespace app
