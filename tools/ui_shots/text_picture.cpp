#include "tools/ui_shots/text_picture.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace app {

QString saveTextPicture(const QTemporaryDir& folder, const QString& firstLine, const QString& secondLine) {
  QImage picture(640, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.drawText(24, 56, firstLine);
    painter.drawText(24, 148, secondLine);
  }
  const QString path = folder.filePath("picture.png");
  picture.save(path);
  return path;
}

}  // namespace app
