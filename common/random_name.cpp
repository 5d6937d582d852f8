#include "common/random_name.h"

#include <QRandomGenerator>

namespace common {

QString randomFileNameChars(int length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString out;
  out.reserve(length);
  auto* random = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) out += QLatin1Char(kChars[random->bounded(int(sizeof kChars) - 1)]);
  return out;
}

}  // namespace common
