#include "tools/ui_shots/annotation_editor_shots.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/foundation/storage/image_output_store.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/features/annotation/annotation_editor_tool_session.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/shared/widgets/view_environment.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

QCoro::Task<common::Json> noReply(DesktopWindowKind, MessageName, common::Json) { co_return common::Json(); }

void settle(int waitMs) {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  QTest::qWait(waitMs);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// A screenshot-like picture: a light page with a header band and two cards.
QString samplePicture(const QString& folder) {
  QImage image(800, 480, QImage::Format_ARGB32);
  image.fill(QColor(0xF4, 0xF6, 0xFA));
  QPainter p(&image);
  p.fillRect(0, 0, 800, 56, QColor(0x1F, 0x29, 0x37));
  p.fillRect(40, 96, 330, 150, QColor(0xFF, 0xFF, 0xFF));
  p.fillRect(430, 96, 330, 150, QColor(0xFF, 0xFF, 0xFF));
  p.fillRect(40, 290, 720, 150, QColor(0xE5, 0xE9, 0xF0));
  // Lines of "text" in the right card, which the mosaic mark hides.
  for (int line = 0; line < 4; ++line)
    for (int x = 456; x < 740; x += 22) p.fillRect(x, 196 + line * 12, 16, 6, QColor(0x47 + line * 20, 0x55, 0x69));
  p.end();
  const QString path = folder + "/editor-sample.png";
  image.save(path);
  return path;
}

Mark mark(const QString& id, MarkType type, QRectF rect, QRgb color, double width) {
  Mark m;
  m.id = id;
  m.type = type;
  m.rect = rect;
  m.style = defaultMarkStyle(type).copyWith({.color = color, .strokeWidth = width});
  return m;
}

void editorShot(const common::Json& payload, const QString& look, const std::function<void(const QImage&, const QString&)>& write) {
  QTemporaryDir dir;
  platform::PreferenceStore store(dir.filePath("preferences.json"));
  Prefs prefs([&store] { return &store; });
  ImageOutputStore output(prefs, UserPictureFolders{dir.filePath("Pictures"), dir.filePath("Documents")});
  ToolSessions sessions;
  auto owned = std::make_unique<AnnotationEditorToolSession>(&prefs, &output, dir.path(), noReply);
  AnnotationEditorToolSession* editor = owned.get();
  sessions.install(DesktopWindowKind::annotationEditor, std::move(owned));

  QWidget window;
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.resize(980, 640);
  platform::WindowManager windowManager(&window);
  ToolWindowAppearanceController appearance;
  SecondaryThemeUpdates theme;
  QPointer<AnnotationEditorWindowPage> page;
  ToolGroupWindowPageDependencies d;
  d.windowManager = &windowManager;
  d.invokeMain = noReply;
  d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
  d.appearance = &appearance;
  d.theme = &theme;
  d.sessions = &sessions;
  d.tabPages[DesktopWindowKind::annotationEditor] = [&](const ToolTabRef& tab, QWidget* parent) {
    AnnotationEditorPageDependencies p;
    p.controller = &editor->controller();
    p.exporter = &editor->exporter();
    p.prefs = &prefs;
    p.stickyImages = &editor->stickyImages();
    p.windowManager = &windowManager;
    p.invokeMain = noReply;
    p.historySave = editor->historySave();
    p.colorSamples = &editor->colorSamples();
    p.tabId = tab.id;
    page = new AnnotationEditorWindowPage(std::move(p), parent);
    return page.data();
  };
  const ToolWindowGroup group = ToolWindowGroup::single(
      "editor-shot", ToolTabRef::primary(DesktopWindowKind::annotationEditor, true), QRectF(0, 0, 980, 640), "DP-1", false);
  auto* groupPage = new ToolGroupWindowPage({"main", group, payload}, std::move(d));
  auto* shell = new SecondaryThemeBuilder(payload, theme, groupPage, &window);
  shell->resize(window.size());
  shell->environment()->setToolWindowOpacity(1.0);

  AnnotationEditorController& c = editor->controller();
  ToolInput input;
  input.assetId = "shot-1";
  input.kind = ToolInputKind::screenshot;
  input.path = samplePicture(dir.path());
  input.revision = 1;
  input.width = 800;
  input.height = 480;
  c.acceptInput(input);
  c.setSequenceEnabled(true);
  c.addMark(mark("r", MarkType::rect, QRectF(40, 96, 330, 150), 0xFFEF4444, 4));
  Mark arrow = mark("a", MarkType::arrow, QRectF(420, 300, 200, 110), 0xFF2563EB, 5);
  arrow.pathPoints = {QPointF(1, 1), QPointF(0, 0)};
  c.addMark(arrow);
  Mark text = mark("t", MarkType::text, QRectF(460, 130, 260, 44), 0xFF111827, 2);
  text.text = QStringLiteral("登录按钮在这里");
  text.style = text.style.copyWith({.fontSize = 26});
  c.addMark(text);
  c.addMark(mark("e", MarkType::ellipse, QRectF(80, 310, 220, 110), 0xFF14B8A6, 3));
  c.addMark(mark("m", MarkType::mask, QRectF(450, 190, 200, 46), 0xFF60A5FA, 2));
  window.show();
  settle(200);
  if (!page) return;
  c.selectMark(QStringLiteral("r"));
  page->toggleSequenceModule();
  settle(350);
  write(window.grab().toImage(), "annotation-editor-sequence-" + look + ".png");
  page->activateTool(MarkType::rect);
  settle(350);
  write(window.grab().toImage(), "annotation-editor-style-" + look + ".png");
}

}  // namespace

void annotationEditorShots(const std::function<void(const QImage&, const QString&)>& write) {
  for (const char* mode : {"light", "dark"}) {
    const common::Json payload = {{"themeId", "deep_space_blue"}, {"themeMode", mode}, {"darkPalette", "blue"},
                                  {"platformBrightness", "light"}};
    editorShot(payload, QString::fromLatin1(mode), write);
  }
}

}  // namespace app
