#include "app/shared/widgets/app_fonts.h"

#include <QStringList>

namespace app {
namespace {

const QStringList& textFamilies() {
  static const QStringList families{"Inter", "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", "Segoe UI"};
  return families;
}

QFont makeFont(QStringList families, double pixelSize, int weight) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

QFont appFont(double pixelSize, int weight) { return makeFont(textFamilies(), pixelSize, weight); }

QFont headlineFont(double pixelSize, int weight) {
  QStringList families = textFamilies();
  families.prepend("FunnelSans");
  return makeFont(families, pixelSize, weight);
}

}  // namespace app
