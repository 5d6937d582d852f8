#include "ocr_scenes.h"

#include <QFont>
#include <QPainter>

namespace app::bench {

namespace {

struct Style {
  QColor background;
  QColor ink;
};

const Style kLight{QColor(250, 250, 250), QColor(20, 20, 20)};
const Style kDark{QColor(32, 34, 38), QColor(225, 228, 232)};

const QStringList kEnglish{
    "The quarterly report shows steady growth in every region.",
    "Please review the attached draft before Friday afternoon.",
    "Screen capture tools save time when sharing ideas quickly.",
    "Version 2.4 fixes the crash when the window is resized.",
    "All changes are stored locally and synced at night.",
    "Meeting notes were shared with the whole design team.",
};
const QStringList kChinese{
    QString::fromUtf8("本季度报告显示各地区均保持稳定增长。"),
    QString::fromUtf8("请在周五下午之前审阅附件中的草稿。"),
    QString::fromUtf8("截图工具可以帮助你快速分享想法。"),
    QString::fromUtf8("所有更改都保存在本地并在夜间同步。"),
    QString::fromUtf8("会议纪要已经发送给整个设计团队。"),
    QString::fromUtf8("新版本修复了调整窗口大小时的崩溃问题。"),
};
const QStringList kChineseUi{
    QString::fromUtf8("文件"), QString::fromUtf8("编辑"), QString::fromUtf8("视图"), QString::fromUtf8("设置"),
    QString::fromUtf8("帮助"), QString::fromUtf8("历史记录"), QString::fromUtf8("截图"), QString::fromUtf8("翻译"),
};
const QStringList kCode{
    "int main(int argc, char** argv) {",
    "  const auto result = parse(argv[1]);",
    "  if (!result.ok()) return 1;",
    "  std::cout << result.value() << std::endl;",
    "  return 0;",
    "}",
};
const QStringList kMixed{
    QString::fromUtf8("下载 Tolvane 2.4 版本"),
    QString::fromUtf8("点击 Settings 打开设置"),
    QString::fromUtf8("共 128 条记录，已选择 3 条"),
    QString::fromUtf8("快捷键 Ctrl+Shift+A 开始截图"),
    QString::fromUtf8("模型大小约 31.8 MB"),
    QString::fromUtf8("最近更新：2026-12-15"),
};

QFont font(const QString& family, int pixelSize) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  return f;
}

// Draws the lines one under the other from (x, y); gives the lines drawn.
QStringList column(QPainter& painter, const QStringList& lines, int x, int y, int pixelSize, int count, int start = 0) {
  QStringList drawn;
  for (int i = 0; i < count; ++i) {
    const QString& line = lines[(start + i) % lines.size()];
    painter.drawText(x, y + pixelSize + i * pixelSize * 2, line);
    drawn.append(line);
  }
  return drawn;
}

}  // namespace

OcrScene desktopScene() {
  OcrScene scene{"desktop", QImage(1920, 1080, QImage::Format_RGB888), {}};
  scene.image.fill(QColor(246, 247, 249));
  QPainter painter(&scene.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(0, 0, 260, 1080, QColor(40, 44, 52));
  painter.setPen(QColor(220, 223, 228));
  painter.setFont(font("Noto Sans CJK SC", 16));
  scene.lines += column(painter, kChineseUi, 32, 40, 16, 8);
  painter.fillRect(300, 40, 860, 520, QColor(30, 31, 34));
  painter.setPen(QColor(212, 212, 212));
  painter.setFont(font("DejaVu Sans Mono", 15));
  scene.lines += column(painter, kCode, 330, 70, 15, 12);
  painter.setPen(QColor(25, 25, 25));
  painter.setFont(font("Noto Sans CJK SC", 18));
  scene.lines += column(painter, kChinese, 1200, 60, 18, 6);
  painter.setFont(font("Noto Sans", 16));
  scene.lines += column(painter, kEnglish, 300, 620, 16, 6);
  painter.setFont(font("Noto Sans CJK SC", 16));
  scene.lines += column(painter, kMixed, 1200, 620, 16, 6);
  return scene;
}

std::vector<OcrScene> qualityScenes() {
  struct Kind {
    const char* name;
    const QStringList* lines;
    const char* family;
  };
  const Kind kinds[] = {{"chinese-ui", &kChineseUi, "Noto Sans CJK SC"},
                        {"english", &kEnglish, "Noto Sans"},
                        {"code", &kCode, "DejaVu Sans Mono"},
                        {"mixed", &kMixed, "Noto Sans CJK SC"},
                        {"chinese", &kChinese, "Noto Sans CJK SC"}};
  const int sizes[] = {11, 13, 16, 20};
  std::vector<OcrScene> scenes;
  int n = 0;
  for (const auto& kind : kinds)
    for (const int size : sizes) {
      const bool dark = (n++ % 2) == 1;
      const Style& style = dark ? kDark : kLight;
      OcrScene scene{QStringLiteral("%1-%2px-%3").arg(kind.name).arg(size).arg(dark ? "dark" : "light"),
                     QImage(800, 400, QImage::Format_RGB888), {}};
      scene.image.fill(style.background);
      QPainter painter(&scene.image);
      painter.setPen(style.ink);
      painter.setFont(font(kind.family, size));
      const int rows = std::min(6, 360 / (size * 2));
      scene.lines = column(painter, *kind.lines, 24, 16, size, rows, n);
      scenes.push_back(std::move(scene));
    }
  for (auto& scene : screenScenes()) scenes.push_back(std::move(scene));
  return scenes;
}

}  // namespace app::bench
