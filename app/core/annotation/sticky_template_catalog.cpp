#include "app/core/annotation/sticky_template_catalog.h"

#include <algorithm>

namespace app {

namespace {

struct Picture {
  const char* id;
  const char* label;
  StickyTemplateCategory category;
  const char* fileName;
};

// clang-format off
constexpr Picture kPictures[] = {
    {"ifs-panda", "IFS 熊猫", StickyTemplateCategory::landmarkHumanity, "wide_ifs_panda"},
    {"opera-mask", "川剧变脸", StickyTemplateCategory::landmarkHumanity, "wide_opera_mask"},
    {"anshun-bridge", "安顺桥夜景", StickyTemplateCategory::landmarkHumanity, "wide_anshun_bridge"},
    {"sleepy-panda", "睡觉熊猫", StickyTemplateCategory::cuteAnimals, "wide_sleepy_panda"},
    {"red-panda", "小熊猫", StickyTemplateCategory::cuteAnimals, "wide_red_panda"},
    {"orange-cat", "橘猫茶杯", StickyTemplateCategory::cuteAnimals, "wide_orange_cat"},
    {"qingcheng-mountain", "青城山云雾", StickyTemplateCategory::scenery, "wide_qingcheng_mountain"},
    {"jiuzhaigou", "九寨沟湖景", StickyTemplateCategory::scenery, "wide_jiuzhaigou"},
    {"siguniang-mountain", "四姑娘山", StickyTemplateCategory::scenery, "wide_siguniang_mountain"},
    {"chengdu-teahouse", "成都茶馆", StickyTemplateCategory::landmarkHumanity, "wide_chengdu_teahouse"},
    {"dujiangyan", "都江堰", StickyTemplateCategory::landmarkHumanity, "dujiangyan"},
    {"emei-golden-summit", "峨眉金顶", StickyTemplateCategory::landmarkHumanity, "emei_golden_summit"},
    {"huanglong-pools", "黄龙彩池", StickyTemplateCategory::scenery, "huanglong_pools"},
    {"dao-cheng-yading", "稻城亚丁", StickyTemplateCategory::scenery, "dao_cheng_yading"},
    {"xiling-snow-mountain", "西岭雪山", StickyTemplateCategory::scenery, "xiling_snow_mountain"},
    {"sichuan-tea-terrace", "四川茶园", StickyTemplateCategory::scenery, "sichuan_tea_terrace"},
    {"kuanzhai-alley", "宽窄巷子", StickyTemplateCategory::landmarkHumanity, "kuanzhai_alley"},
    {"sichuan-hotpot", "四川火锅", StickyTemplateCategory::food, "sichuan_hotpot"},
    {"corgi-raincoat", "雨衣柯基", StickyTemplateCategory::cuteAnimals, "corgi_raincoat"},
    {"shiba-autumn", "秋日柴犬", StickyTemplateCategory::cuteAnimals, "shiba_autumn"},
    {"capybara-hot-spring", "温泉水豚", StickyTemplateCategory::cuteAnimals, "capybara_hot_spring"},
    {"otter-lotus", "荷塘水獭", StickyTemplateCategory::cuteAnimals, "otter_lotus"},
    {"great-wall", "长城秋景", StickyTemplateCategory::landmarkHumanity, "great_wall"},
    {"forbidden-city", "故宫金瓦", StickyTemplateCategory::landmarkHumanity, "forbidden_city"},
    {"shanghai-bund", "上海外滩", StickyTemplateCategory::landmarkHumanity, "shanghai_bund"},
    {"west-lake", "西湖荷风", StickyTemplateCategory::scenery, "west_lake"},
    {"suzhou-garden", "苏州园林", StickyTemplateCategory::landmarkHumanity, "suzhou_garden"},
    {"zhangjiajie", "张家界奇峰", StickyTemplateCategory::scenery, "zhangjiajie"},
    {"guilin-li-river", "桂林漓江", StickyTemplateCategory::scenery, "guilin_li_river"},
    {"huangshan-cloud-sea", "黄山云海", StickyTemplateCategory::scenery, "huangshan_cloud_sea"},
    {"dunhuang-caves", "敦煌月牙泉", StickyTemplateCategory::scenery, "dunhuang_caves"},
    {"potala-palace", "布达拉宫", StickyTemplateCategory::landmarkHumanity, "potala_palace"},
    {"gulangyu", "鼓浪屿海风", StickyTemplateCategory::landmarkHumanity, "gulangyu"},
    {"lop-rabbit", "垂耳兔", StickyTemplateCategory::cuteAnimals, "lop_rabbit"},
    {"penguin-chick", "企鹅宝宝", StickyTemplateCategory::cuteAnimals, "penguin_chick"},
    {"hedgehog", "秋日刺猬", StickyTemplateCategory::cuteAnimals, "hedgehog"},
    {"zhangye-danxia", "张掖丹霞", StickyTemplateCategory::scenery, "zhangye_danxia"},
    {"wuzhen-water-town", "乌镇水乡", StickyTemplateCategory::landmarkHumanity, "wuzhen_water_town"},
    {"yuanyang-terraces", "元阳梯田", StickyTemplateCategory::scenery, "yuanyang_terraces"},
    {"changbai-tianchi", "长白山天池", StickyTemplateCategory::scenery, "changbai_tianchi"},
    {"huangguoshu-waterfall", "黄果树瀑布", StickyTemplateCategory::scenery, "huangguoshu_waterfall"},
    {"inner-mongolia-grassland", "内蒙古草原", StickyTemplateCategory::scenery, "inner_mongolia_grassland"},
    {"temple-of-heaven", "天坛祈年殿", StickyTemplateCategory::landmarkHumanity, "temple_of_heaven"},
    {"xian-big-wild-goose-pagoda", "西安大雁塔", StickyTemplateCategory::landmarkHumanity, "wide_xian_big_wild_goose_pagoda"},
    {"yellow-crane-tower", "武汉黄鹤楼", StickyTemplateCategory::landmarkHumanity, "yellow_crane_tower"},
    {"kanas-moon-bay", "喀纳斯月亮湾", StickyTemplateCategory::scenery, "kanas_moon_bay"},
    {"alpaca-flower-field", "花田羊驼", StickyTemplateCategory::cuteAnimals, "wide_alpaca_flower_field"},
    {"forest-fawn", "林间小鹿", StickyTemplateCategory::cuteAnimals, "forest_fawn"},
    {"hamster-nut", "坚果仓鼠", StickyTemplateCategory::cuteAnimals, "hamster_nut"},
    {"beijing-roast-duck", "北京烤鸭", StickyTemplateCategory::food, "beijing_roast_duck"},
    {"shanghai-xiaolongbao", "上海小笼包", StickyTemplateCategory::food, "wide_shanghai_xiaolongbao"},
    {"guangzhou-dim-sum", "广式点心", StickyTemplateCategory::food, "wide_guangzhou_dim_sum"},
    {"xian-roujiamo", "西安肉夹馍", StickyTemplateCategory::food, "wide_xian_roujiamo"},
    {"yunnan-crossing-noodles", "云南过桥米线", StickyTemplateCategory::food, "wide_yunnan_crossing_noodles"},
    {"xinjiang-skewers", "新疆烤串", StickyTemplateCategory::food, "wide_xinjiang_skewers"},
    {"tianjin-jianbing", "天津煎饼果子", StickyTemplateCategory::food, "wide_tianjin_jianbing"},
    {"nanjing-salted-duck", "南京盐水鸭", StickyTemplateCategory::food, "wide_nanjing_salted_duck"},
    {"fujian-fo-tiao-qiang", "佛跳墙", StickyTemplateCategory::food, "wide_fujian_fo_tiao_qiang"},
    {"hunan-chopped-fish", "湖南剁椒鱼头", StickyTemplateCategory::food, "hunan_chopped_fish"},
    {"lotus-mooncake", "莲蓉月饼", StickyTemplateCategory::food, "lotus_mooncake"},
    {"tangyuan", "元宵汤圆", StickyTemplateCategory::food, "wide_tangyuan"},
    {"fujian-tulou", "福建土楼", StickyTemplateCategory::landmarkHumanity, "fujian_tulou"},
    {"autumn-dahuang", "秋日大黄", StickyTemplateCategory::cuteAnimals, "autumn_dahuang"},
    {"raccoon", "小浣熊", StickyTemplateCategory::cuteAnimals, "raccoon"},
    {"cat-bird-nest", "鸟窝猫咪", StickyTemplateCategory::cuteAnimals, "cat_bird_nest"},
    {"duck-lotus", "荷叶小鸭", StickyTemplateCategory::cuteAnimals, "duck_lotus"},
    {"squirrel-apple", "苹果松鼠", StickyTemplateCategory::cuteAnimals, "squirrel_apple"},
    {"bangbang-chicken", "棒棒鸡", StickyTemplateCategory::food, "bangbang_chicken"},
    {"yangzhou-lion-head", "扬州狮子头", StickyTemplateCategory::food, "yangzhou_lion_head"},
    {"yibin-ranmian", "宜宾燃面", StickyTemplateCategory::food, "yibin_ranmian"},
    {"braised-pork", "红烧肉", StickyTemplateCategory::food, "braised_pork"},
    {"mapo-tofu", "麻婆豆腐", StickyTemplateCategory::food, "mapo_tofu"},
};
// clang-format on

}  // namespace

const QList<StickyTemplateOption>& stickyTemplatePictures() {
  static const QList<StickyTemplateOption> pictures = [] {
    QList<StickyTemplateOption> list;
    for (const Picture& p : kPictures) {
      list.append({QString::fromUtf8(p.id), QString::fromUtf8(p.label),
                   QStringLiteral("assets/sticky_templates/") + QString::fromUtf8(p.fileName) + QStringLiteral(".webp"),
                   std::nullopt});
    }
    return list;
  }();
  return pictures;
}

const QList<StickyTemplateOption>& stickyTemplateCatalog() {
  static const QList<StickyTemplateOption> catalog = [] {
    QList<StickyTemplateOption> list = stickyTemplatePictures();
    list.append({QString::fromUtf8(kStickyUploadOptionId), QStringLiteral("上传图片"), std::nullopt, std::nullopt});
    return list;
  }();
  return catalog;
}

std::optional<StickyTemplateOption> stickyTemplateOptionFor(const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const auto& option : stickyTemplateCatalog()) {
    if (option.id == *id) return option;
  }
  return std::nullopt;
}

StickyTemplateCategory stickyTemplateCategoryFor(const StickyTemplateOption& option) {
  const auto it = std::find_if(std::begin(kPictures), std::end(kPictures),
                               [&](const Picture& p) { return option.id == QLatin1String(p.id); });
  return it == std::end(kPictures) ? StickyTemplateCategory::scenery : it->category;
}

}  // namespace app
