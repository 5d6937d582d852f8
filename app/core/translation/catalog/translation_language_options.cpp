#include "app/core/translation/catalog/translation_language_options.h"

#include <array>

namespace app {

namespace {

struct Row {
  const char* code;
  const char* label;
  const char* promptCode;
  const char* promptName;
};

template <std::size_t N>
std::vector<TranslationLanguageOption> build(const std::array<Row, N>& rows) {
  std::vector<TranslationLanguageOption> options;
  options.reserve(N);
  for (const Row& row : rows)
    options.push_back({QString::fromLatin1(row.code), QString::fromUtf8(row.label), QString::fromLatin1(row.promptCode),
                       QString::fromLatin1(row.promptName)});
  return options;
}

}  // namespace

const std::vector<TranslationLanguageOption>& TranslationLanguageOptions::hyMt2() {
  static constexpr std::array<Row, 38> kRows{{
      {"zh-Hans", "简体中文", "zh", "Chinese"},
      {"en", "英语", "en", "English"},
      {"fr", "法语", "fr", "French"},
      {"pt", "葡萄牙语", "pt", "Portuguese"},
      {"es", "西班牙语", "es", "Spanish"},
      {"ja", "日语", "ja", "Japanese"},
      {"tr", "土耳其语", "tr", "Turkish"},
      {"ru", "俄语", "ru", "Russian"},
      {"ar", "阿拉伯语", "ar", "Arabic"},
      {"ko", "韩语", "ko", "Korean"},
      {"th", "泰语", "th", "Thai"},
      {"it", "意大利语", "it", "Italian"},
      {"de", "德语", "de", "German"},
      {"vi", "越南语", "vi", "Vietnamese"},
      {"ms", "马来语", "ms", "Malay"},
      {"id", "印度尼西亚语", "id", "Indonesian"},
      {"fil", "菲律宾语", "tl", "Filipino"},
      {"hi", "印地语", "hi", "Hindi"},
      {"zh-Hant", "繁体中文", "zh-Hant", "Traditional Chinese"},
      {"pl", "波兰语", "pl", "Polish"},
      {"cs", "捷克语", "cs", "Czech"},
      {"nl", "荷兰语", "nl", "Dutch"},
      {"km", "高棉语", "km", "Khmer"},
      {"my", "缅甸语", "my", "Burmese"},
      {"fa", "波斯语", "fa", "Persian"},
      {"gu", "古吉拉特语", "gu", "Gujarati"},
      {"ur", "乌尔都语", "ur", "Urdu"},
      {"te", "泰卢固语", "te", "Telugu"},
      {"mr", "马拉地语", "mr", "Marathi"},
      {"he", "希伯来语", "he", "Hebrew"},
      {"bn", "孟加拉语", "bn", "Bengali"},
      {"ta", "泰米尔语", "ta", "Tamil"},
      {"uk", "乌克兰语", "uk", "Ukrainian"},
      {"bo", "藏语", "bo", "Tibetan"},
      {"kk", "哈萨克语", "kk", "Kazakh"},
      {"mn", "蒙古语", "mn", "Mongolian"},
      {"ug", "维吾尔语", "ug", "Uyghur"},
      {"yue", "粤语", "yue", "Cantonese"},
  }};
  static const std::vector<TranslationLanguageOption> options = build(kRows);
  return options;
}

const std::vector<TranslationLanguageOption>& TranslationLanguageOptions::translateGemma() {
  static constexpr std::array<Row, 55> kRows{{
      {"en", "英语", "en", "English"},
      {"de", "德语", "de", "German"},
      {"fr", "法语", "fr", "French"},
      {"es", "西班牙语", "es", "Spanish"},
      {"it", "意大利语", "it", "Italian"},
      {"pt", "葡萄牙语", "pt", "Portuguese"},
      {"nl", "荷兰语", "nl", "Dutch"},
      {"pl", "波兰语", "pl", "Polish"},
      {"cs", "捷克语", "cs", "Czech"},
      {"ru", "俄语", "ru", "Russian"},
      {"uk", "乌克兰语", "uk", "Ukrainian"},
      {"zh-Hans", "简体中文", "zh", "Chinese"},
      {"zh-Hant", "繁体中文", "zh-TW", "Chinese (Traditional)"},
      {"ja", "日语", "ja", "Japanese"},
      {"ko", "韩语", "ko", "Korean"},
      {"ar", "阿拉伯语", "ar", "Arabic"},
      {"hi", "印地语", "hi", "Hindi"},
      {"bn", "孟加拉语", "bn", "Bengali"},
      {"tr", "土耳其语", "tr", "Turkish"},
      {"vi", "越南语", "vi", "Vietnamese"},
      {"th", "泰语", "th", "Thai"},
      {"id", "印度尼西亚语", "id", "Indonesian"},
      {"ms", "马来语", "ms", "Malay"},
      {"sv", "瑞典语", "sv", "Swedish"},
      {"no", "挪威语", "no", "Norwegian"},
      {"da", "丹麦语", "da", "Danish"},
      {"fi", "芬兰语", "fi", "Finnish"},
      {"el", "希腊语", "el", "Greek"},
      {"he", "希伯来语", "he", "Hebrew"},
      {"ro", "罗马尼亚语", "ro", "Romanian"},
      {"hu", "匈牙利语", "hu", "Hungarian"},
      {"bg", "保加利亚语", "bg", "Bulgarian"},
      {"hr", "克罗地亚语", "hr", "Croatian"},
      {"sk", "斯洛伐克语", "sk", "Slovak"},
      {"sl", "斯洛文尼亚语", "sl", "Slovenian"},
      {"sr", "塞尔维亚语", "sr", "Serbian"},
      {"lt", "立陶宛语", "lt", "Lithuanian"},
      {"lv", "拉脱维亚语", "lv", "Latvian"},
      {"et", "爱沙尼亚语", "et", "Estonian"},
      {"sw", "斯瓦希里语", "sw", "Swahili"},
      {"ta", "泰米尔语", "ta", "Tamil"},
      {"te", "泰卢固语", "te", "Telugu"},
      {"mr", "马拉地语", "mr", "Marathi"},
      {"gu", "古吉拉特语", "gu", "Gujarati"},
      {"kn", "卡纳达语", "kn", "Kannada"},
      {"ml", "马拉雅拉姆语", "ml", "Malayalam"},
      {"pa", "旁遮普语", "pa", "Punjabi"},
      {"ur", "乌尔都语", "ur", "Urdu"},
      {"fa", "波斯语", "fa", "Persian"},
      {"fil", "菲律宾语", "fil", "Filipino"},
      {"ca", "加泰罗尼亚语", "ca", "Catalan"},
      {"gl", "加利西亚语", "gl", "Galician"},
      {"eu", "巴斯克语", "eu", "Basque"},
      {"cy", "威尔士语", "cy", "Welsh"},
      {"ga", "爱尔兰语", "ga", "Irish"},
  }};
  static const std::vector<TranslationLanguageOption> options = build(kRows);
  return options;
}

const std::vector<TranslationLanguageOption>& TranslationLanguageOptions::forFamily(TranslationPromptFamily family) {
  return family == TranslationPromptFamily::hyMt2 ? hyMt2() : translateGemma();
}

}  // namespace app
