#include "app/core/capture/dock_catalog.h"
#include "app/core/capture/dock_workspace.h"

#include <gtest/gtest.h>

namespace app {
namespace {

QStringList split(const char* ids) { return QString::fromUtf8(ids).split(' ', Qt::SkipEmptyParts); }

TEST(DockCatalogTest, ItemsAndDividers) {
  EXPECT_EQ(DockCatalog::baseToolIds().size(), 14);
  EXPECT_EQ(DockCatalog::fixedIds(), split("undo redo pin-desktop next-step copy save close"));
  const auto edit = DockCatalog::itemFor("edit");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->kind, DockItemKind::quick);
  EXPECT_EQ(edit->shortcut, QString("Enter"));
  EXPECT_DOUBLE_EQ(edit->iconProfile.offsetY, -1.5);
  EXPECT_FALSE(edit->withShortcut(std::nullopt).shortcut);
  EXPECT_EQ(DockCatalog::itemFor("close")->motion, AppIconMotion::close);

  const auto divider = DockCatalog::itemFor("divider-7");
  ASSERT_TRUE(divider);
  EXPECT_EQ(divider->id, "divider-7");
  EXPECT_EQ(divider->kind, DockItemKind::separator);
  EXPECT_FALSE(DockCatalog::itemFor("eraser"));
  EXPECT_FALSE(DockCatalog::itemFor(""));

  EXPECT_EQ(DockCatalog::nextDividerId({}), "divider-1");
  EXPECT_EQ(DockCatalog::nextDividerId(split("divider divider-1 divider-3")), "divider-2");
}

TEST(DockCatalogTest, OrderRules) {
  struct Case {
    const char* ids;
    int limit;
    const char* normalized;
  };
  const Case cases[] = {
      {"copy ocr ocr lasso divider text sticky", 11, "ocr divider text sticky"},
      {"", 11, "rect"},
      {"undo redo close unknown", 11, "rect"},
      {"divider rect divider divider-1 divider-1", 11, "divider rect divider-1"},
      {"ocr rect ellipse arrow polyline pen text sticky mask blur color translate", 11,
       "ocr rect ellipse arrow polyline pen text sticky mask blur color"},
      {"divider-1 divider-2 divider-3 pen", 3, "divider-1 divider-2 divider-3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DockCatalog::normalize(split(c.ids), c.limit), split(c.normalized)) << c.ids;

  const QStringList compact = DockCatalog::expandForCompact(split("pen divider pen save"));
  EXPECT_EQ(compact.mid(0, 3), split("pen divider rect"));
  EXPECT_EQ(compact.size(), 15);

  EXPECT_EQ(DockCatalog::placeStickyAfterText(split("sticky rect text")), split("rect text sticky"));
  EXPECT_EQ(DockCatalog::placeStickyAfterText(split("text ocr sticky")), split("text sticky ocr"));
  EXPECT_EQ(DockCatalog::placeStickyAfterText(split("sticky rect")), split("sticky rect"));

  const QStringList process = DockPresets::find("process")->order;
  EXPECT_EQ(DockCatalog::hiddenIds(process), split("ellipse polyline pen mask blur divider"));
  EXPECT_EQ(DockCatalog::hiddenIds(DockCatalog::baseToolIds()), split("divider"));
}

TEST(DockWorkspaceJsonTest, DecodeElements) {
  struct Case {
    const char* json;
    bool decodes;
    DockWorkspace expected;
  };
  const Case cases[] = {
      {R"({"name":"  A ","order":["pen",3,null,"text"],"showLabels":false,"showKeys":0,"compactMode":true,"saveHistory":false})",
       true, {"A", {"pen", "text"}, false, true, true, false}},
      {R"({"order":"pen","compactMode":"yes","showKeys":false})", true, {"", {}, true, false, false, true}},
      {R"({"name":null})", true, {"", {}, true, true, false, true}},
      {R"({"name":7,"order":["pen"]})", false, {}},
      {R"(["name","A"])", false, {}},
      {R"("A")", false, {}},
  };
  for (const Case& c : cases) {
    const std::optional<DockWorkspace> w = DockWorkspace::decode(QString::fromUtf8(c.json));
    ASSERT_EQ(w.has_value(), c.decodes) << c.json;
    if (w) {
      EXPECT_EQ(*w, c.expected) << c.json;
    }
  }
}

TEST(DockWorkspaceJsonTest, DecodeListSkipsWhatIsNoWorkspace) {
  const QString stored = QString::fromUtf8(
      R"([{"name":"B","order":["ocr"]}, 5, {"name":"   "}, {"name":{"x":1}}, {"name":"C"}])");
  const QList<DockWorkspace> list = DockPresets::decodeList(stored);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].name, "B");
  EXPECT_EQ(list[1].name, "C");
  for (const char* bad : {"", "not json", "{\"name\":\"B\"}", "null"}) {
    EXPECT_TRUE(DockPresets::decodeList(QString::fromUtf8(bad)).isEmpty()) << bad;
  }
}

TEST(DockWorkspaceJsonTest, EncodeKeepsKeyOrderAndRoundTrips) {
  DockWorkspace w{"工作区", {"ocr", "divider-1"}, true, false, true, false};
  EXPECT_EQ(DockPresets::encodeList({w}),
            QString::fromUtf8(R"([{"name":"工作区","order":["ocr","divider-1"],"showLabels":true,"showKeys":false,)"
                              R"("compactMode":true,"saveHistory":false}])"));
  EXPECT_EQ(DockPresets::decodeList(DockPresets::encodeList(DockPresets::builtIns())), DockPresets::builtIns());
}

TEST(DockWorkspaceStateTest, ActiveFallsBackToAFreshDefault) {
  DockWorkspaceState state;
  state.workspaces = {{"X", {"pen"}}};
  state.activeName = "X";
  EXPECT_EQ(state.active().order, QStringList{"pen"});
  state.activeName = "gone";
  const DockWorkspace fallback = state.active();
  EXPECT_EQ(fallback.name, DockPresets::defaultName());
  EXPECT_EQ(fallback.order.size(), 12);
  EXPECT_EQ(state.workspaces.size(), 1);
}

}  // namespace
}  // namespace app
