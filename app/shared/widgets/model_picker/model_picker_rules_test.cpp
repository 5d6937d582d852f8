#include "app/shared/widgets/model_picker/model_picker_rules.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using State = UnifiedModelActionState;
using A = ModelCardAction;
using K = SettingsStatusKind;
using V = SettingsActionVariant;

UnifiedModelCardData card(State state, std::optional<bool> installed = std::nullopt) {
  UnifiedModelCardData c;
  c.cardId = "translation/core/small100-int8";
  c.actionState = state;
  c.installed = installed;
  return c;
}

TEST(ModelPickerRules, TapBadgeAndButtonFollowTheState) {
  struct Case {
    const char* name;
    UnifiedModelCardData data;
    bool running;
    A tap;
    QString badge;
    K kind;
    QString button;
    V variant;
    A action;
  };
  auto selected = card(State::installed);
  selected.selected = true;
  auto cloud = card(State::installed);
  cloud.cloud = true;
  auto currentCloud = cloud;
  currentCloud.selected = true;
  auto preselect = card(State::notInstalled);
  preselect.selectableWhenNotInstalled = true;
  auto failedInstalled = card(State::failed, true);
  const auto unverifiable = [](State state) {
    auto c = card(state);
    c.installable = false;
    return c;
  };
  const Case cases[] = {
      {"not installed", card(State::notInstalled), false, A::download, "未安装", K::neutral, "下载", V::primary, A::download},
      {"downloading", card(State::downloading), false, A::none, "下载中", K::downloading, "取消", V::primary, A::cancel},
      {"installed", card(State::installed), false, A::select, "已安装", K::ready, "卸载", V::danger, A::uninstall},
      {"selected", selected, false, A::select, "当前", K::current, "卸载", V::danger, A::uninstall},
      {"uninstalling", card(State::uninstalling), false, A::none, "卸载中", K::downloading, "卸载中", V::danger, A::none},
      {"uninstall request running before the host reports it", card(State::installed), true, A::none, "卸载中",
       K::downloading, "卸载中", V::danger, A::none},
      {"failed download", card(State::failed), false, A::retry, "下载失败", K::failed, "重试", V::primary, A::retry},
      {"failed while installed", failedInstalled, false, A::select, "操作失败", K::failed, "重试卸载", V::danger,
       A::uninstall},
      {"cloud", cloud, false, A::select, "已配置", K::ready, "", V::secondary, A::none},
      {"current cloud", currentCloud, false, A::select, "当前", K::current, "", V::secondary, A::none},
      {"download request running", card(State::notInstalled), true, A::none, "未安装", K::neutral, "下载", V::primary,
       A::none},
      {"selectable before install", preselect, false, A::select, "未安装", K::neutral, "下载", V::primary, A::download},
      {"installed flag wins over the state", card(State::notInstalled, true), false, A::select, "已安装", K::ready, "卸载",
       V::danger, A::uninstall},
      {"files without digests", unverifiable(State::notInstalled), false, A::none, "不可安装", K::neutral, "不可安装", V::primary, A::none},
      {"failed, files without digests", unverifiable(State::failed), false, A::none, "不可安装", K::neutral, "不可安装", V::primary,
       A::none},
      {"installed by other means", unverifiable(State::installed), false, A::select, "已安装", K::ready, "卸载", V::danger,
       A::uninstall},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modelCardTapAction(c.data, c.running), c.tap) << c.name;
    const auto badge = modelCardBadge(c.data, c.running);
    EXPECT_EQ(badge.text, c.badge) << c.name;
    EXPECT_EQ(badge.kind, c.kind) << c.name;
    const auto button = modelCardButton(c.data, c.running);
    EXPECT_EQ(button.label, c.button) << c.name;
    EXPECT_EQ(button.variant, c.variant) << c.name;
    EXPECT_EQ(button.action, c.action) << c.name;
  }
  EXPECT_TRUE(modelCardBadge(selected, false).wide);
}

TEST(ModelPickerRules, ProgressLineAndProfileLabel) {
  EXPECT_EQ(modelCardProgressLine(0.42, 18), "42% · 约 18 秒");
  EXPECT_EQ(modelCardProgressLine(0.996, 0), "100%");
  EXPECT_EQ(modelCardProgressLine(1.7, -3), "100%");
  EXPECT_EQ(modelCardProgressLine(-0.2, 1), "0% · 约 1 秒");

  auto c = card(State::installed);
  EXPECT_EQ(modelProfileLabel(c), "常规");
  c.category = UnifiedModelCategory::professional;
  EXPECT_EQ(modelProfileLabel(c), "专业");
  c.category = UnifiedModelCategory::ocr;
  c.cloud = true;
  EXPECT_EQ(modelProfileLabel(c), "云端");
  EXPECT_EQ(modelProfileSubject(c), "支持能力");
  c.groupLabel = "自定义";
  EXPECT_EQ(modelProfileLabel(c), "自定义");

  UnifiedModelCapabilityDetails details{"名", "厂", "国内", {"a", "b"}, {"s"}, "否", "免费", {}, "配置"};
  EXPECT_EQ(modelDetailLines(details),
            (QStringList{"实际厂商：厂", "地域：国内", "支持能力：a、b", "适合场景：s", "数据上传：否", "计费方式：免费"}));
  details.cloudModels = {"m1", "m2"};
  EXPECT_EQ(modelDetailLines(details).last(), "支持的实际云端模型：m1、m2");
  EXPECT_EQ(modelPickerDialogWidth(609, 560), 560);
  EXPECT_EQ(modelPickerDialogWidth(608, 560), 560);
  EXPECT_EQ(modelPickerDialogWidth(400, 560), 352);
  EXPECT_EQ(modelPickerDialogWidth(548, 500), 500);
}

std::vector<QString> ids(const std::vector<UnifiedModelCardData>& cards) {
  std::vector<QString> out;
  for (const auto& c : cards) out.push_back(c.cardId);
  return out;
}

TEST(ModelPickerRules, ViewsFilterAndGroupInSourceOrder) {
  const auto make = [](const char* id, UnifiedModelCategory category, bool cloud = false, bool available = true) {
    UnifiedModelCardData c;
    c.cardId = id;
    c.category = category;
    c.cloud = cloud;
    c.cloudAvailable = available;
    return c;
  };
  using C = UnifiedModelCategory;
  const std::vector<UnifiedModelCardData> cards = {
      make("cloud-a", C::cloud, true),      make("pro-a", C::professional), make("reg-a", C::regular),
      make("cloud-off", C::cloud, true, false), make("ocr-cloud", C::ocr, true), make("reg-b", C::regular),
      make("ocr-local", C::ocr),            make("pro-b", C::professional),
  };
  using S = ModelPickerSection;
  EXPECT_EQ(ids(visibleModelCards(ModelPickerScope::translation, S::translation, cards, {})),
            (std::vector<QString>{"reg-a", "reg-b", "pro-a", "pro-b", "cloud-a"}));
  EXPECT_EQ(ids(visibleModelCards(ModelPickerScope::ocr, S::translation, cards, {})),
            (std::vector<QString>{"ocr-local", "ocr-cloud"}))
      << "the OCR scope is always the recognition view";
  EXPECT_EQ(ids(visibleModelCards(ModelPickerScope::translation, S::recognition, cards, {})),
            (std::vector<QString>{"ocr-local", "ocr-cloud"}))
      << "empty recognition cards fall back to the tool's own";
  const std::vector<UnifiedModelCardData> recognition = {make("r-cloud", C::ocr, true), make("r-local", C::ocr),
                                                         make("r-off", C::ocr, true, false)};
  EXPECT_EQ(ids(visibleModelCards(ModelPickerScope::translation, S::recognition, cards, recognition)),
            (std::vector<QString>{"r-local", "r-cloud"}));
  EXPECT_TRUE(visibleModelCards(ModelPickerScope::translation, S::recognition, {make("reg", C::regular)}, {}).empty());
}

TEST(ModelPickerRules, CopyWithMergesLiveState) {
  auto c = card(State::failed);
  c.errorMessage = "old";
  c.title = "kept";
  auto next = c.copyWith({State::downloading, std::nullopt, std::nullopt, false, 0.5, 9});
  EXPECT_EQ(next.errorMessage, "old");
  EXPECT_EQ(next.title, "kept");
  EXPECT_EQ(next.progress, 0.5);
  EXPECT_EQ(next.remainingSeconds, 9);
  EXPECT_FALSE(next.installed);
  next = c.copyWith({State::installed, true, QString("ignored"), true, 1, 0});
  EXPECT_FALSE(next.errorMessage);
  EXPECT_EQ(next.installed, true);
}

}  // namespace
}  // namespace app
