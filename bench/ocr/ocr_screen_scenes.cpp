// Full screens of the quality set: their truth is in reading order, each pane's lines together
// (a sidebar, then the pane beside it), so rows glued across panes count as errors.
#include <QFont>
#include <QPainter>

#include "ocr_scenes.h"

namespace app::bench {

namespace {

QFont font(const QString& family, int pixelSize, bool bold = false) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

QString u(const char* text) { return QString::fromUtf8(text); }

// Draws one line with its top-left corner at (x, y) and appends its truth.
void text(QPainter& painter, OcrScene& scene, int x, int y, const QString& line, const QString& truth = {}) {
  const QFontMetrics metrics(painter.font());
  painter.drawText(x, y + metrics.ascent(), line);
  scene.lines.append(truth.isEmpty() ? line.trimmed() : truth);
}

void rightAligned(QPainter& painter, OcrScene& scene, int right, int y, const QString& line) {
  text(painter, scene, right - QFontMetrics(painter.font()).horizontalAdvance(line), y, line);
}

const char* const kSans = "Noto Sans CJK SC";
const char* const kMono = "DejaVu Sans Mono";

// A settings window: a dark navigation sidebar and a light pane of options.
OcrScene settingsScreen() {
  OcrScene scene{"screen-settings-sidebar", QImage(1280, 800, QImage::Format_RGB888), {}};
  scene.image.fill(QColor(248, 248, 250));
  QPainter painter(&scene.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(0, 0, 230, 800, QColor(36, 39, 46));
  painter.setPen(QColor(225, 228, 232));
  painter.setFont(font(kSans, 15));
  const char* sidebar[] = {"常规", "快捷键", "外观", "本地模型", "翻译引擎", "AI 服务", "历史记录", "关于 Tolvane"};
  for (int i = 0; i < 8; ++i) text(painter, scene, 32, 40 + i * 44, u(sidebar[i]));
  painter.setPen(QColor(20, 20, 20));
  painter.setFont(font(kSans, 22, true));
  text(painter, scene, 280, 36, u("常规设置"));
  const char* options[] = {"开机时自动启动 Tolvane",       "在通知区域显示托盘图标",  "截图后自动复制到剪贴板",
                           "Save every capture to history", "Default OCR model: standard", "截图快捷键 Ctrl+Shift+A",
                           "图片保存位置 D:\\Pictures\\Tolvane", "Language of the interface: 简体中文"};
  for (int i = 0; i < 8; ++i) {
    painter.setPen(QColor(25, 25, 25));
    painter.setFont(font(kSans, 15));
    text(painter, scene, 280, 96 + i * 58, u(options[i]));
    painter.setPen(QColor(128, 128, 128));
    painter.setFont(font(kSans, 12));
    text(painter, scene, 280, 120 + i * 58, i % 2 ? u("更改后立即生效") : u("Takes effect after a restart"));
  }
  return scene;
}

// A chat program: a contact list with previews, and the open conversation beside it.
OcrScene chatScreen() {
  OcrScene scene{"screen-chat-list", QImage(1280, 800, QImage::Format_RGB888), {}};
  scene.image.fill(QColor(255, 255, 255));
  QPainter painter(&scene.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(0, 0, 300, 800, QColor(242, 243, 245));
  const char* names[] = {"产品讨论组", "Alice Chen", "王小明", "Design Team", "运维值班", "Bob"};
  const char* previews[] = {"下周一发布 2.4 版本", "Sounds good, see you then", "文件已经发给你了",
                            "New icons are ready for review", "服务器 CPU 使用率 85%", "Can you check the build?"};
  for (int i = 0; i < 6; ++i) {
    painter.setPen(QColor(20, 20, 20));
    painter.setFont(font(kSans, 15, true));
    text(painter, scene, 24, 28 + i * 72, u(names[i]));
    painter.setPen(QColor(120, 120, 120));
    painter.setFont(font(kSans, 13));
    text(painter, scene, 24, 54 + i * 72, u(previews[i]));
  }
  painter.setPen(QColor(20, 20, 20));
  painter.setFont(font(kSans, 18, true));
  text(painter, scene, 340, 24, u("产品讨论组"));
  painter.setFont(font(kSans, 15));
  struct Message {
    bool mine;
    const char* line;
  };
  const Message messages[] = {{false, "大家好，发布计划更新了"},
                              {false, "The release moves to Monday."},
                              {true, "收到，我今晚把说明写完"},
                              {false, "记得更新下载页面的截图"},
                              {true, "OK, I will update them tomorrow."},
                              {true, "还有别的需要准备吗？"}};
  for (int i = 0; i < 6; ++i) {
    const int y = 100 + i * 64;
    if (messages[i].mine) {
      painter.fillRect(760, y - 10, 480, 40, QColor(210, 235, 255));
      painter.setPen(QColor(20, 20, 20));
      rightAligned(painter, scene, 1220, y, u(messages[i].line));
    } else {
      painter.fillRect(340, y - 10, 480, 40, QColor(240, 240, 240));
      painter.setPen(QColor(20, 20, 20));
      text(painter, scene, 356, y, u(messages[i].line));
    }
  }
  painter.setPen(QColor(150, 150, 150));
  painter.setFont(font(kSans, 14));
  text(painter, scene, 356, 740, u("输入消息，按 Enter 发送"));
  return scene;
}

// An editor: a menu bar, a file tree, numbered code lines and a status bar.
OcrScene ideScreen() {
  OcrScene scene{"screen-ide-tree", QImage(1280, 800, QImage::Format_RGB888), {}};
  scene.image.fill(QColor(30, 31, 34));
  QPainter painter(&scene.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(QColor(204, 204, 204));
  painter.setFont(font(kSans, 13));
  text(painter, scene, 12, 8, u("File   Edit   Selection   View   Go   Run   Terminal   Help"),
       u("File Edit Selection View Go Run Terminal Help"));
  painter.fillRect(0, 36, 240, 730, QColor(37, 37, 38));
  const char* tree[] = {"EXPLORER", "src", "main.py", "capture.py", "ocr_client.py", "tests", "test_capture.py",
                        "README.md", "pyproject.toml"};
  const int indent[] = {0, 1, 2, 2, 2, 1, 2, 1, 1};
  for (int i = 0; i < 9; ++i) text(painter, scene, 16 + indent[i] * 14, 52 + i * 24, u(tree[i]));
  const char* code[] = {"import os",
                        "from capture import grab_screen",
                        "",
                        "def main(path):",
                        "    \"\"\"Grab the screen and save it.\"\"\"",
                        "    image = grab_screen()",
                        "    if image is None:",
                        "        return 1",
                        "    image.save(os.path.join(path, \"shot.png\"))",
                        "    return 0",
                        "",
                        "if __name__ == \"__main__\":",
                        "    main(\"captures\")"};
  painter.setFont(font(kMono, 14));
  const QFontMetrics metrics(painter.font());
  for (int i = 0; i < 13; ++i) {
    const int y = 52 + i * 22;
    const QString number = QString::number(i + 1);
    const QString line = u(code[i]);
    painter.setPen(QColor(110, 118, 129));
    painter.drawText(300 - metrics.horizontalAdvance(number), y + metrics.ascent(), number);
    painter.setPen(QColor(212, 212, 212));
    painter.drawText(330, y + metrics.ascent(), line);
    scene.lines.append(line.trimmed().isEmpty() ? number : number + " " + line);
  }
  painter.fillRect(0, 776, 1280, 24, QColor(0, 122, 204));
  painter.setPen(QColor(255, 255, 255));
  painter.setFont(font(kSans, 12));
  const QString status[] = {u("Ln 5, Col 12"), u("UTF-8"), u("Python 3.12")};
  painter.drawText(900, 780 + QFontMetrics(painter.font()).ascent(), status[0]);
  painter.drawText(1040, 780 + QFontMetrics(painter.font()).ascent(), status[1]);
  painter.drawText(1140, 780 + QFontMetrics(painter.font()).ascent(), status[2]);
  scene.lines.append(status[0] + " " + status[1] + " " + status[2]);
  return scene;
}

}  // namespace

std::vector<OcrScene> screenScenes() {
  std::vector<OcrScene> scenes{settingsScreen(), chatScreen(), ideScreen()};
  OcrScene desktop = desktopScene();
  desktop.name = "screen-desktop";
  scenes.push_back(std::move(desktop));
  return scenes;
}

}  // namespace app::bench
