#include "app/core/ocr/local/ocr_screen_set.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace app::testing {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

const char* const kSans = "Noto Sans CJK SC";
const char* const kMono = "DejaVu Sans Mono";

struct Theme {
  QColor background, panel, ink, muted, accent;
};
const Theme kLight{QColor(250, 250, 251), QColor(238, 240, 243), QColor(24, 24, 27), QColor(110, 114, 122),
                   QColor(37, 99, 235)};
const Theme kDark{QColor(30, 31, 34), QColor(43, 45, 49), QColor(226, 228, 232), QColor(150, 154, 162),
                  QColor(96, 165, 250)};

struct Cell {
  Cell(int x, QString text, bool rightAligned = false, std::optional<QColor> ink = std::nullopt)
      : x(x), text(std::move(text)), rightAligned(rightAligned), ink(ink) {}
  int x;
  QString text;
  bool rightAligned;
  std::optional<QColor> ink;  // the canvas's ink when absent
};

// One screen being drawn: every text drawn is appended to the truth, a row's cells as one line.
class Canvas {
 public:
  Canvas(const char* name, int width, int height, const Theme& theme)
      : screen_{QString::fromUtf8(name), QImage(width, height, QImage::Format_RGB888), {}}, theme_(theme) {
    screen_.image.fill(theme.background);
    painter_.begin(&screen_.image);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setRenderHint(QPainter::Antialiasing);
    ink(theme.ink);
  }
  const Theme& theme() const { return theme_; }
  void font(const char* family, int pixelSize, bool bold = false) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    painter_.setFont(f);
  }
  void ink(const QColor& color) { painter_.setPen(color); }
  void fill(int x, int y, int w, int h, const QColor& color) { painter_.fillRect(x, y, w, h, color); }
  // A switch: a pill with its knob; no text.
  void toggle(int right, int y, bool on) {
    const QRect pill(right - 36, y, 36, 20);
    painter_.save();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(on ? theme_.accent : theme_.muted);
    painter_.drawRoundedRect(pill, 10, 10);
    painter_.setBrush(Qt::white);
    painter_.drawEllipse(on ? pill.right() - 17 : pill.left() + 3, y + 3, 14, 14);
    painter_.restore();
  }
  // Cells with their tops at y; right-aligned ones end at their x.
  void row(int y, const std::vector<Cell>& cells, const QString& truth = {}) {
    const QFontMetrics metrics(painter_.font());
    QStringList texts;
    const QPen pen = painter_.pen();
    for (const auto& cell : cells) {
      const int x = cell.rightAligned ? cell.x - metrics.horizontalAdvance(cell.text) : cell.x;
      if (cell.ink) painter_.setPen(*cell.ink);
      painter_.drawText(x, y + metrics.ascent(), cell.text);
      painter_.setPen(pen);
      texts.append(cell.text.trimmed());
    }
    screen_.truth.append(truth.isEmpty() ? texts.join(QLatin1Char(' ')) : truth);
  }
  void line(int x, int y, const QString& text) { row(y, {{x, text}}); }
  // A line centred on the canvas, as a window's title.
  void centred(int y, const QString& text) {
    line((screen_.image.width() - QFontMetrics(painter_.font()).horizontalAdvance(text)) / 2, y, text);
  }
  OcrScreen finish() {
    painter_.end();
    return std::move(screen_);
  }

 private:
  OcrScreen screen_;
  Theme theme_;
  QPainter painter_;
};

OcrScreen fileTable(const char* name, const Theme& theme, bool chinese) {
  Canvas c(name, 1000, 420, theme);
  c.font(kSans, 14, true);
  const int xs[] = {32, 420, 640, 900};
  const QStringList header = chinese ? QStringList{u("名称"), u("修改日期"), u("类型"), u("大小")}
                                     : QStringList{"Name", "Date modified", "Type", "Size"};
  c.row(24, {{xs[0], header[0]}, {xs[1], header[1]}, {xs[2], header[2]}, {xs[3], header[3], true}});
  c.font(kSans, 14);
  struct File {
    const char *name, *date, *type, *size;
  };
  const File english[] = {{"Quarterly report.pdf", "2026-12-15 09:24", "PDF document", "1.8 MB"},
                          {"Design review notes.docx", "2026-12-14 17:02", "Word document", "86 KB"},
                          {"capture_0042.png", "2026-12-14 11:45", "PNG image", "412 KB"},
                          {"budget-2027.xlsx", "2026-12-12 08:10", "Spreadsheet", "64 KB"},
                          {"release notes", "2026-12-10 16:33", "Folder", "4 items"},
                          {"install.log", "2026-12-09 22:05", "Text file", "3 KB"},
                          {"demo video.mp4", "2026-12-08 14:50", "Video", "128.4 MB"},
                          {"README.md", "2026-12-01 10:00", "Markdown", "5 KB"}};
  const File chineseFiles[] = {{"季度报告.pdf", "2026-12-15 09:24", "PDF 文档", "1.8 MB"},
                               {"设计评审记录.docx", "2026-12-14 17:02", "Word 文档", "86 KB"},
                               {"截图_0042.png", "2026-12-14 11:45", "PNG 图片", "412 KB"},
                               {"预算表 2027.xlsx", "2026-12-12 08:10", "电子表格", "64 KB"},
                               {"发布说明", "2026-12-10 16:33", "文件夹", "4 项"},
                               {"安装日志.txt", "2026-12-09 22:05", "文本文件", "3 KB"},
                               {"演示视频.mp4", "2026-12-08 14:50", "视频", "128.4 MB"},
                               {"使用说明.md", "2026-12-01 10:00", "Markdown", "5 KB"}};
  for (int i = 0; i < 8; ++i) {
    const File& f = chinese ? chineseFiles[i] : english[i];
    if (i % 2) c.fill(16, 60 + i * 42, 968, 40, c.theme().panel);
    c.row(70 + i * 42, {{xs[0], u(f.name)}, {xs[1], u(f.date)}, {xs[2], u(f.type)}, {xs[3], u(f.size), true}});
  }
  return c.finish();
}

struct Setting {
  const char* label;
  const char* description;  // may be empty
  const char* value;        // empty: a toggle
};

void settingRows(Canvas& c, int left, int right, int top, const std::vector<Setting>& settings) {
  int y = top;
  for (const auto& s : settings) {
    c.ink(c.theme().ink);
    c.font(kSans, 15);
    const QString label = u(s.label), value = u(s.value);
    if (value.isEmpty()) {
      c.row(y, {{left, label}});
      c.toggle(right, y, (y / 10) % 2 == 0);
    } else {
      c.row(y, {{left, label}, {right, value, true}});
    }
    y += 30;
    if (*s.description) {
      c.ink(c.theme().muted);
      c.font(kSans, 12);
      c.line(left, y - 6, u(s.description));
      y += 22;
    }
    c.fill(left, y, right - left, 1, c.theme().panel);
    y += 16;
  }
}

OcrScreen settingsPage(const char* name, const Theme& theme, bool chinese) {
  Canvas c(name, 960, 600, theme);
  c.font(kSans, 20, true);
  c.line(40, 24, chinese ? u("常规设置") : u("General settings"));
  const std::vector<Setting> zh{{"开机时自动启动", "登录系统后在后台运行", ""},
                                {"截图快捷键", "", "Ctrl+Shift+A"},
                                {"图片保存位置", "每次截图都会保存到这里", "D:/Pictures/Tolvane"},
                                {"界面语言", "", "简体中文"},
                                {"显示托盘图标", "", ""},
                                {"默认 OCR 模型", "更改后立即生效", "标准 (31.8 MB)"},
                                {"历史记录保留", "", "90 天"}};
  const std::vector<Setting> en{{"Start at login", "Runs in the background after you sign in", ""},
                                {"Capture shortcut", "", "Ctrl+Shift+A"},
                                {"Save captures to", "Every capture is stored here", "~/Pictures/Tolvane"},
                                {"Interface language", "", "English"},
                                {"Show the tray icon", "", ""},
                                {"Default OCR model", "Takes effect immediately", "Standard (31.8 MB)"},
                                {"Keep history for", "", "90 days"}};
  settingRows(c, 40, 920, 80, chinese ? zh : en);
  return c.finish();
}

// A navigation sidebar beside a page of settings rows, in the other script mix.
OcrScreen sidebarSettings(const char* name, const Theme& theme) {
  Canvas c(name, 1180, 640, theme);
  c.fill(0, 0, 220, 640, c.theme().panel);
  c.font(kSans, 15);
  const char* nav[] = {"常规", "快捷键", "外观", "本地模型", "翻译引擎", "AI 服务", "历史记录", "关于 Tolvane"};
  for (int i = 0; i < 8; ++i) c.line(28, 30 + i * 46, u(nav[i]));
  c.font(kSans, 20, true);
  c.line(260, 24, u("外观 Appearance"));
  settingRows(c, 260, 1140, 84,
              {{"主题 Theme", "跟随系统或手动选择", "跟随系统"},
               {"Accent colour", "", "Blue"},
               {"字体大小", "Applies to every window", "14 px"},
               {"Show window shadows", "", ""},
               {"动画效果", "减少动画可以节省电量", ""},
               {"截图边框颜色", "", "#2563EB"},
               {"Language", "", "中文 (简体)"}});
  return c.finish();
}

// A sidebar beside a page of prose with a heading.
OcrScreen sidebarArticle(const char* name, const Theme& theme, bool chinese) {
  Canvas c(name, 1200, 620, theme);
  c.fill(0, 0, 240, 620, c.theme().panel);
  c.font(kSans, 15);
  const QStringList nav = chinese ? QStringList{u("入门"), u("截图"), u("标注"), u("文字识别"), u("翻译"), u("历史记录"),
                                                u("常见问题")}
                                  : QStringList{"Getting started", "Capture", "Annotate", "Text recognition",
                                                "Translation", "History", "FAQ"};
  for (int i = 0; i < nav.size(); ++i) c.line(28, 36 + i * 44, nav[i]);
  c.font(kSans, 22, true);
  c.line(280, 30, chinese ? u("文字识别") : u("Text recognition"));
  c.font(kSans, 15);
  const QStringList zh{u("选择屏幕上的任意区域，程序会在本地识别其中的文字。"), u("识别完成后，可以复制全部文字，或者只复制选中的行。"),
                       u("识别结果按阅读顺序排列：先读侧栏，再读右侧的内容。"), u("表格按行读取，每一行从左到右。"),
                       u("模型保存在本地，无需联网即可使用。"), u("如果识别速度较慢，可以在设置中选择较小的模型。"),
                       u("所有图片都只保存在这台电脑上。")};
  const QStringList en{"Select any part of the screen and the text in it is read locally.",
                       "When it is done, copy all of the text or only the lines you select.",
                       "Results come in reading order: the sidebar first, then the page beside it.",
                       "Tables are read row by row, each row from left to right.",
                       "The models are stored on this computer and work offline.",
                       "If recognition feels slow, choose a smaller model in the settings.",
                       "Your pictures never leave this computer."};
  const QStringList& body = chinese ? zh : en;
  for (int i = 0; i < body.size(); ++i) c.line(280, 92 + i * 30 + (i >= 4 ? 20 : 0), body[i]);
  return c.finish();
}

// A contact list beside a conversation whose bubbles take turns on the two sides.
OcrScreen chat(const char* name, const Theme& theme, bool withContacts) {
  const int width = withContacts ? 1200 : 900, left = withContacts ? 300 : 0;
  Canvas c(name, width, 620, theme);
  if (withContacts) {
    c.fill(0, 0, 280, 620, c.theme().panel);
    const char* names[] = {"产品讨论组", "Alice Chen", "王小明", "Design Team", "运维值班"};
    const char* previews[] = {"下周一发布 2.4 版本", "Sounds good, see you then", "文件已经发给你了",
                              "New icons are ready", "服务器 CPU 使用率 85%"};
    for (int i = 0; i < 5; ++i) {
      c.ink(c.theme().ink);
      c.font(kSans, 15, true);
      c.line(20, 26 + i * 70, u(names[i]));
      c.ink(c.theme().muted);
      c.font(kSans, 13);
      c.line(20, 52 + i * 70, u(previews[i]));
    }
  }
  c.ink(c.theme().ink);
  c.font(kSans, 18, true);
  c.line(left + 24, 22, withContacts ? u("产品讨论组") : u("Release planning"));
  c.font(kSans, 15);
  struct Message {
    bool mine;
    const char* text;
  };
  const Message mixed[] = {{false, "大家好，发布计划更新了"}, {false, "The release moves to Monday."},
                           {true, "收到，我今晚把说明写完"},   {false, "记得更新下载页面的截图"},
                           {true, "OK, I will update them tomorrow."}, {true, "还有别的需要准备吗？"}};
  const Message english[] = {{false, "Morning! Is the build ready?"}, {true, "Almost, the tests are running."},
                             {false, "Great, ping me when it is green."}, {true, "Will do."},
                             {false, "Then we ship on Monday."}, {true, "Sounds good to me."}};
  const Message* messages = withContacts ? mixed : english;
  for (int i = 0; i < 6; ++i) {
    const int y = 84 + i * 64;
    if (messages[i].mine) {
      c.fill(width - 420, y - 10, 400, 40, c.theme().accent.lighter(withContacts ? 170 : 60));
      c.row(y, {{width - 36, u(messages[i].text), true}});
    } else {
      c.fill(left + 24, y - 10, 400, 40, c.theme().panel);
      c.line(left + 40, y, u(messages[i].text));
    }
  }
  c.ink(c.theme().muted);
  c.font(kSans, 14);
  c.line(left + 40, 572, withContacts ? u("输入消息，按 Enter 发送") : u("Type a message"));
  return c.finish();
}

// Numbered code in a monospace font; `numbered` puts the line numbers in a gutter.
OcrScreen code(const char* name, const Theme& theme, bool numbered) {
  Canvas c(name, 900, 440, theme);
  const QStringList python{"import os",
                           "",
                           "def save(image, folder):",
                           "    if image is None:",
                           "        return False",
                           "    path = os.path.join(folder, \"shot.png\")",
                           "    for attempt in range(3):",
                           "        if image.save(path):",
                           "            return True",
                           "    return False"};
  const QStringList cpp{"int main(int argc, char** argv) {",
                        "  if (argc < 2) {",
                        "    std::cerr << \"usage: shot FILE\";",
                        "    return 1;",
                        "  }",
                        "  const auto image = grab();",
                        "  return image.save(argv[1]) ? 0 : 2;",
                        "}"};
  const QStringList& lines = numbered ? python : cpp;
  c.font(kMono, 15);
  for (int i = 0; i < lines.size(); ++i) {
    const int y = 24 + i * 26;
    const QString number = QString::number(i + 1);
    if (numbered && lines[i].isEmpty())
      c.row(y, {{60, number, true, c.theme().muted}});
    else if (numbered)
      c.row(y, {{60, number, true, c.theme().muted}, {90, lines[i]}}, number + ' ' + lines[i]);
    else if (!lines[i].isEmpty())
      c.row(y, {{40, lines[i]}}, lines[i]);
  }
  return c.finish();
}

// A history list: each item a title with its time at the right edge, and a preview below.
OcrScreen historyList(const char* name, const Theme& theme, bool chinese) {
  Canvas c(name, 820, 560, theme);
  struct Item {
    const char *title, *time, *preview;
  };
  const Item zh[] = {{"设计评审截图", "10:24", "识别出 12 行文字"},
                     {"产品说明翻译", "昨天", "英文译为中文，共 3 段"},
                     {"报错窗口截图", "周一", "Error 0x80070005：拒绝访问"},
                     {"品牌主色取色", "12月12日", "#2563EB rgb(37, 99, 235)"},
                     {"会议纪要截图", "12月10日", "已标注 4 处"},
                     {"用户反馈翻译", "12月8日", "日文译为中文"}};
  const Item en[] = {{"Design review capture", "10:24", "12 lines recognised"},
                     {"Product notes translation", "Yesterday", "English to Chinese, 3 paragraphs"},
                     {"Error dialog capture", "Monday", "Error 0x80070005: access denied"},
                     {"Brand blue colour", "Dec 12", "#2563EB rgb(37, 99, 235)"},
                     {"Meeting notes capture", "Dec 10", "4 marks added"},
                     {"Feedback translation", "Dec 8", "Japanese to Chinese"}};
  for (int i = 0; i < 6; ++i) {
    const Item& item = chinese ? zh[i] : en[i];
    const int y = 24 + i * 86;
    c.font(kSans, 15, true);
    c.row(y, {{32, u(item.title)}, {788, u(item.time), true, c.theme().muted}});
    c.ink(c.theme().muted);
    c.font(kSans, 13);
    c.line(32, y + 30, u(item.preview));
    c.ink(c.theme().ink);
  }
  return c.finish();
}

// Cards one under another, each a heading and a few lines of text.
OcrScreen cards(const char* name, const Theme& theme) {
  Canvas c(name, 760, 600, theme);
  struct Card {
    const char* heading;
    std::vector<const char*> body;
  };
  const Card all[] = {{"本地文字识别", {"PP-OCR 小模型，约 31.8 MB", "Runs offline on this computer"}},
                      {"Translation packs", {"Marian 与 SMaLL-100 模型", "Download once, translate anywhere"}},
                      {"AI 助手", {"Connect your own provider", "支持 chat completions 与 responses"}},
                      {"History search", {"按文字、颜色或语义搜索截图", "All records stay on this disk"}}};
  int y = 20;
  for (const Card& card : all) {
    c.fill(24, y, 712, 40 + 28 * static_cast<int>(card.body.size()), c.theme().panel);
    c.ink(c.theme().ink);
    c.font(kSans, 16, true);
    c.line(44, y + 12, u(card.heading));
    c.ink(c.theme().muted);
    c.font(kSans, 14);
    for (std::size_t i = 0; i < card.body.size(); ++i) c.line(44, y + 44 + static_cast<int>(i) * 28, u(card.body[i]));
    y += 56 + 28 * static_cast<int>(card.body.size()) + 20;
  }
  return c.finish();
}

// A whole window: a menu bar, a folder sidebar, a file table and a status bar.
OcrScreen fileManager(const char* name, const Theme& theme) {
  Canvas c(name, 1440, 800, theme);
  c.font(kSans, 13);
  c.row(8, {{16, u("文件")}, {70, u("编辑")}, {124, u("查看")}, {178, u("转到")}, {232, u("帮助")}});
  c.fill(0, 36, 230, 730, c.theme().panel);
  c.font(kSans, 14);
  const char* folders[] = {"主目录", "桌面", "文档", "下载", "图片", "Projects", "Screenshots", "回收站"};
  for (int i = 0; i < 8; ++i) c.line(24, 60 + i * 38, u(folders[i]));
  c.font(kSans, 14, true);
  const int xs[] = {270, 700, 960, 1400};
  c.row(56, {{xs[0], u("名称 Name")}, {xs[1], u("修改时间")}, {xs[2], u("类型")}, {xs[3], u("大小"), true}});
  c.font(kSans, 14);
  const char* rows[][4] = {{"季度报告.pdf", "2026-12-15 09:24", "PDF 文档", "1.8 MB"},
                           {"capture_0042.png", "2026-12-14 11:45", "PNG 图片", "412 KB"},
                           {"会议纪要.docx", "2026-12-14 17:02", "Word 文档", "86 KB"},
                           {"budget-2027.xlsx", "2026-12-12 08:10", "电子表格", "64 KB"},
                           {"release notes", "2026-12-10 16:33", "文件夹", "4 项"},
                           {"install.log", "2026-12-09 22:05", "文本文件", "3 KB"}};
  for (int i = 0; i < 6; ++i)
    c.row(100 + i * 34, {{xs[0], u(rows[i][0])}, {xs[1], u(rows[i][1])}, {xs[2], u(rows[i][2])},
                         {xs[3], u(rows[i][3]), true}});
  c.fill(0, 772, 1440, 28, c.theme().accent);
  c.ink(Qt::white);
  c.font(kSans, 12);
  c.row(778, {{16, u("6 个项目")}, {200, u("已选择 1 项")}, {1420, u("剩余空间 212 GB"), true}});
  return c.finish();
}

// A whole settings window: its title centred in the title bar, a sidebar beside a page of settings
// rows, and a status bar with an item at each edge when `statusBar`.
OcrScreen settingsWindow(const char* name, const Theme& theme, bool statusBar) {
  Canvas c(name, 1280, 760, theme);
  c.fill(0, 0, 1280, 40, c.theme().panel);
  c.font(kSans, 14);
  c.centred(12, u("Tolvane 设置"));
  c.fill(0, 40, 230, 720, c.theme().panel);
  c.font(kSans, 15);
  const char* nav[] = {"常规", "快捷键", "截图", "文字识别", "翻译", "AI 服务", "历史记录"};
  for (int i = 0; i < 7; ++i) c.line(28, 96 + i * 46, u(nav[i]));
  c.font(kSans, 20, true);
  c.line(270, 96, u("文字识别 Text recognition"));
  settingRows(c, 270, 1240, 156,
              {{"识别模型", "更改后立即生效", "PP-OCRv6 small"},
               {"Read tables row by row", "", ""},
               {"保留代码缩进", "Keeps the leading spaces of code", ""},
               {"识别后复制", "", "全部文字"},
               {"Language", "", "简体中文"}});
  if (statusBar) {
    c.fill(0, 732, 1280, 28, c.theme().accent);
    c.ink(Qt::white);
    c.font(kSans, 12);
    c.row(738, {{12, u("设置已保存")}, {1268, u("版本 2.4.0"), true}});
  }
  return c.finish();
}

// A whole editor window: its title centred, a file tree beside indented code, and a status bar.
OcrScreen editorWindow(const char* name, const Theme& theme) {
  Canvas c(name, 1200, 640, theme);
  c.fill(0, 0, 1200, 36, c.theme().panel);
  c.font(kSans, 13);
  c.centred(10, u("capture.py - Tolvane Editor"));
  c.fill(0, 36, 220, 580, c.theme().panel);
  c.font(kSans, 14);
  const char* tree[] = {"tolvane", "capture.py", "ocr.py", "settings.json", "README.md", "tests"};
  for (int i = 0; i < 6; ++i) c.line(20, 56 + i * 30, u(tree[i]));
  c.font(kMono, 15);
  const QStringList code{"class Capture:",
                         "    def __init__(self, screen):",
                         "        self.screen = screen",
                         "        self.shots = []",
                         "",
                         "    def take(self, area):",
                         "        shot = self.screen.grab(area)",
                         "        if shot is None:",
                         "            raise RuntimeError(\"no picture\")",
                         "        self.shots.append(shot)",
                         "        return shot"};
  for (int i = 0; i < code.size(); ++i)
    if (!code[i].isEmpty()) c.row(56 + i * 26, {{260, code[i]}}, code[i]);
  c.fill(0, 616, 1200, 24, c.theme().accent);
  c.ink(Qt::white);
  c.font(kSans, 12);
  c.row(620, {{10, u("main")}, {1190, u("Ln 7, Col 9 UTF-8"), true}});
  return c.finish();
}

// Source code as an editor shows it: `family` at `pixelSize`, a line-number gutter when `numbered`
// (the truth holds the code alone, its leading spaces kept).
OcrScreen editorCode(const char* name, const Theme& theme, const char* family, int pixelSize, bool numbered,
                     const QStringList& lines) {
  const int pitch = pixelSize * 7 / 4, left = numbered ? 40 + pixelSize * 3 : 24;
  Canvas c(name, 960, 24 + pitch * static_cast<int>(lines.size()) + 16, theme);
  c.font(family, pixelSize);
  for (int i = 0; i < lines.size(); ++i) {
    const int y = 20 + i * pitch;
    const QString number = QString::number(i + 1);
    if (lines[i].isEmpty()) continue;
    if (numbered)
      c.row(y, {{left - 20, number, true, c.theme().muted}, {left, lines[i]}}, number + ' ' + lines[i]);
    else
      c.row(y, {{left, lines[i]}}, lines[i]);
  }
  return c.finish();
}

// A terminal: every character on a grid of cells, East Asian ones two cells wide.
OcrScreen terminal(const char* name, const Theme& theme, int pixelSize, const QStringList& lines) {
  QFont f(QString::fromUtf8(kMono));
  f.setPixelSize(pixelSize);
  const QFontMetrics metrics(f);
  const int cell = metrics.horizontalAdvance(QLatin1Char('M')), pitch = metrics.height() + 4;
  OcrScreen screen{QString::fromUtf8(name), QImage(900, 24 + pitch * static_cast<int>(lines.size()), QImage::Format_RGB888),
                   {}};
  screen.image.fill(theme.background);
  QPainter painter(&screen.image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(f);
  painter.setPen(theme.ink);
  for (int i = 0; i < lines.size(); ++i) {
    int column = 0;
    for (const QChar ch : lines[i]) {
      painter.drawText(16 + column * cell, 16 + i * pitch + metrics.ascent(), QString(ch));
      column += ch.unicode() >= 0x2E80 ? 2 : 1;
    }
    if (!lines[i].trimmed().isEmpty()) screen.truth.append(lines[i]);
  }
  return screen;
}

}  // namespace

std::vector<OcrScreen> ocrScreenSet() {
  std::vector<OcrScreen> set;
  set.push_back(fileTable("table-files-en-light", kLight, false));
  set.push_back(fileTable("table-files-zh-dark", kDark, true));
  set.push_back(settingsPage("settings-zh-light", kLight, true));
  set.push_back(settingsPage("settings-en-dark", kDark, false));
  set.push_back(sidebarSettings("sidebar-settings-mixed-light", kLight));
  set.push_back(sidebarSettings("sidebar-settings-mixed-dark", kDark));
  set.push_back(sidebarArticle("sidebar-article-en-light", kLight, false));
  set.push_back(sidebarArticle("sidebar-article-zh-dark", kDark, true));
  set.push_back(chat("chat-contacts-mixed-light", kLight, true));
  set.push_back(chat("chat-en-dark", kDark, false));
  set.push_back(code("code-numbered-dark", kDark, true));
  set.push_back(code("code-light", kLight, false));
  set.push_back(historyList("list-zh-light", kLight, true));
  set.push_back(historyList("list-en-dark", kDark, false));
  set.push_back(cards("cards-mixed-light", kLight));
  set.push_back(fileManager("screen-files-mixed-light", kLight));
  return set;
}

std::vector<OcrScreen> ocrCodeSet() {
  const QStringList python{"import os",
                           "",
                           "class Archive:",
                           "    \"\"\"Pictures kept on disk.\"\"\"",
                           "",
                           "    def __init__(self, folder):",
                           "        self.folder = folder",
                           "",
                           "    def save(self, image, name):",
                           "        path = os.path.join(self.folder, name)",
                           "        for attempt in range(3):",
                           "            if image.save(path):",
                           "                return path",
                           "        raise IOError(path)"};
  const QStringList json{"{",
                         "  \"name\": \"tolvane\",",
                         "  \"version\": \"2.4.0\",",
                         "  \"ocr\": {",
                         "    \"model\": \"ppocrv6-small\",",
                         "    \"threads\": 4,",
                         "    \"languages\": [",
                         "      \"zh\",",
                         "      \"en\"",
                         "    ]",
                         "  },",
                         "  \"history\": true",
                         "}"};
  const QStringList cpp{u("// 截图保存到历史记录"),
                        "int saveShot(const Shot& shot) {",
                        u("    // 空图片不保存"),
                        "    if (shot.empty()) {",
                        "        return -1;",
                        "    }",
                        u("    int id = nextId();  // 新记录的编号"),
                        "    for (auto& mark : shot.marks) {",
                        u("        mark.apply(shot);  // 先画标注"),
                        "    }",
                        "    return store(id, shot);",
                        "}"};
  const QStringList shell{"$ tolvane --help",
                          "Usage: tolvane [options] [file]",
                          "  -h, --help        Show this help",
                          "  --capture AREA    Capture an area",
                          "-- Options of the OCR tab --",
                          "--threads N         Model threads",
                          "- saved 3 pictures",
                          "    - capture_0042.png",
                          u("  状态: 完成 (3 张)"),
                          "-- done --"};
  std::vector<OcrScreen> set;
  set.push_back(editorCode("code-python-dejavu-15-dark", kDark, kMono, 15, true, python));
  set.push_back(editorCode("code-python-liberation-13-light", kLight, "Liberation Mono", 13, false, python));
  set.push_back(editorCode("code-json-liberation-13-light", kLight, "Liberation Mono", 13, false, json));
  set.push_back(editorCode("code-json-dejavu-16-dark", kDark, kMono, 16, true, json));
  set.push_back(editorCode("code-cpp-zh-dejavu-15-light", kLight, kMono, 15, false, cpp));
  set.push_back(editorCode("code-cpp-zh-liberation-14-dark", kDark, "Liberation Mono", 14, true, cpp));
  set.push_back(terminal("terminal-15-dark", kDark, 15, shell));
  set.push_back(terminal("terminal-13-light", kLight, 13, shell));
  return set;
}

std::vector<OcrScreen> ocrWindowSet() {
  std::vector<OcrScreen> set;
  set.push_back(settingsWindow("window-settings-status-light", kLight, true));
  set.push_back(settingsWindow("window-settings-dark", kDark, false));
  set.push_back(editorWindow("window-editor-dark", kDark));
  return set;
}

namespace {

qsizetype editDistance(const QString& a, const QString& b) {
  std::vector<qsizetype> previous(static_cast<std::size_t>(b.size()) + 1), current(previous.size());
  for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = static_cast<qsizetype>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (qsizetype j = 1; j <= b.size(); ++j)
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
    std::swap(previous, current);
  }
  return previous.back();
}

// The characters of `read` against those of `expected` as bags, white space aside: the larger of the
// missing and the extra ones. Unlike sorted lines, a line that loses its first word (a code line its
// number) is not moved and charged whole, nor is a row read as two lines.
qsizetype bagDistance(const QString& read, const QString& expected) {
  QHash<QChar, qsizetype> balance;
  for (const QChar c : expected)
    if (!c.isSpace()) ++balance[c];
  for (const QChar c : read)
    if (!c.isSpace()) --balance[c];
  qsizetype missing = 0, extra = 0;
  for (const qsizetype count : std::as_const(balance)) (count > 0 ? missing : extra) += std::abs(count);
  return std::max(missing, extra);
}

}  // namespace

OcrCharacterErrors ocrCharacterErrors(const QString& read, const QStringList& truth) {
  const QString expected = truth.join(QLatin1Char('\n'));
  return {editDistance(read, expected), bagDistance(read, expected), expected.size()};
}

}  // namespace app::testing
