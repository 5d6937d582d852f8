#include "app/shared/widgets/font_warm_up.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace app {
namespace {

using namespace std::chrono_literals;

// What the pieces and the work queued between them did, in order.
struct Journal {
  std::vector<std::string> entries;
  void add(std::string entry) { entries.push_back(std::move(entry)); }
};

// A piece that notes itself and queues work for the loop: in a turn of its own, the next piece
// runs only after that work.
std::function<bool()> notingPiece(Journal& journal, std::string name, int runs = 1) {
  return [&journal, name, runs, ran = 0]() mutable {
    journal.add(name);
    QMetaObject::invokeMethod(qApp, [&journal, name] { journal.add("after " + name); }, Qt::QueuedConnection);
    return ++ran < runs;
  };
}

TEST(IdlePieces, EachPieceRunsInATurnOfItsOwnInOrderAndOneThatAsksRunsAgain) {
  struct Case {
    const char* what;
    std::vector<int> runs;  // how often each piece asks to run
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"one piece", {1}, {"a", "after a"}},
      {"three pieces", {1, 1, 1}, {"a", "after a", "b", "after b", "c", "after c"}},
      {"the middle one again", {1, 3, 1}, {"a", "after a", "b", "after b", "b", "after b", "b", "after b", "c", "after c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journal journal;
    QObject owner;
    std::vector<std::function<bool()>> pieces;
    for (std::size_t i = 0; i < c.runs.size(); ++i) pieces.push_back(notingPiece(journal, std::string(1, char('a' + i)), c.runs[i]));
    runInIdlePieces(&owner, std::move(pieces), 0ms, 1ms);
    EXPECT_TRUE(journal.entries.empty()) << "the first piece waits for the loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal.entries.size() >= c.expected.size(); }, 10'000));
    QTest::qWait(20);  // nothing more comes
    EXPECT_EQ(journal.entries, c.expected);
  }
}

TEST(IdlePieces, StopWhenTheirOwnerGoes) {
  Journal journal;
  auto owner = std::make_unique<QObject>();
  // The second piece would run for ever: its owner going ends it, and the one after never runs.
  runInIdlePieces(owner.get(), {notingPiece(journal, "a"), notingPiece(journal, "b", 1'000'000), notingPiece(journal, "c")}, 0ms, 1ms);
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::count(journal.entries.begin(), journal.entries.end(), "b") >= 2; }, 10'000));
  owner.reset();
  const std::vector<std::string> atTheEnd = journal.entries;
  QTest::qWait(50);
  journal.entries.erase(std::remove(journal.entries.begin(), journal.entries.end(), "after b"), journal.entries.end());
  std::vector<std::string> expected = atTheEnd;
  expected.erase(std::remove(expected.begin(), expected.end(), "after b"), expected.end());
  EXPECT_EQ(journal.entries, expected) << "nothing ran after the owner went";
  EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "c"), 0);
}

TEST(FontSample, IsDrawnInAnyFontAndWithAnyText) {
  // Text wider than the picture, empty text, a size of one pixel and a font that is not installed.
  QFont missing(QStringLiteral("No Such Family Anywhere"));
  missing.setPixelSize(1);
  for (const FontSample& sample : {FontSample{QFont(), QString(2000, QChar(u'字'))}, FontSample{QFont(), QString()},
                                   FontSample{missing, QStringLiteral("Aa 中文 0123")}})
    drawFontSample(sample);
}

}  // namespace
}  // namespace app
