#include "app/features/color/color_palette_window_page.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include "app/core/color/palette_history_saver.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/features/color/color_card_stack.h"
#include "app/features/color/palette_icons.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/view_environment.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/atomic_file.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"

namespace app {

namespace {

// Starts an operation the page does not wait for; its failure is logged.
void runDetached(QCoro::Task<void> task, const char* what) {
  [](QCoro::Task<void> t, QString name) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      common::debugLog("color", QStringLiteral("%1 failed: %2").arg(name, common::exceptionText(std::current_exception())));
    }
  }(std::move(task), QString::fromLatin1(what));
}

ToolWindowActionItem button(const char* id, AppIcon icon, const char* iconName, QString tooltip, std::function<void()> onPressed,
                            bool enabled = true) {
  ToolWindowActionItem item;
  item.id = QString::fromLatin1(id);
  item.icon = std::move(icon);
  item.iconName = QString::fromLatin1(iconName);
  item.tooltip = std::move(tooltip);
  item.enabled = enabled;
  if (enabled) item.onPressed = std::move(onPressed);
  item.motion = AppIconMotion::pop;
  return item;
}

}  // namespace

ColorPaletteWindowPage::ColorPaletteWindowPage(ColorPaletteWindowPageDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName(QStringLiteral("color-palette-page"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  ColorPickerController* palette = d_.palette;
  saver_ = std::make_unique<PaletteHistorySaver>(*d_.prefs, d_.saveHistory, [this] { return saveToHistory_; });
  connect(saver_.get(), &PaletteHistorySaver::failed, this, [this](const QString& notice) { showToast(notice, true); });
  ColorCardStackHandlers handlers;
  handlers.onRename = [palette](const QString& name) { palette->rename(name); };
  handlers.onReorder = [palette](int from, int to) { palette->reorder(from, to); };
  handlers.onCopy = [this](const QString& value) { copyValue(value); };
  handlers.onRemove = [palette](const ColorSample& sample) { palette->remove(sample.id); };
  handlers.onWindowDrag = [](QPointF) {};
  stack_ = new ColorCardStack(std::move(handlers), this);
  connect(palette, &ColorPickerController::changed, this, &ColorPaletteWindowPage::rebuild);
  connect(palette, &ColorPickerController::persistFailed, this, [this](const QString& error) {
    showToast(QStringLiteral("颜色保存失败，重启后将丢失：") + error, true);
  });
  rebuild();
  runDetached(initializeEmbedded(), "starting the palette");
}

ColorPaletteWindowPage::~ColorPaletteWindowPage() {
  // Colours queued for the history are still written when the tab goes.
  saver_.release()->finishThenDelete();
}

QCoro::Task<bool> ColorPaletteWindowPage::openRecord(ColorPickerState record) {
  QPointer<ColorPaletteWindowPage> self(this);
  const ColorPickerState current = d_.palette->state();
  const bool replaces = !current.samples.isEmpty() && record.samples != current.samples;
  if (replaces && initialized_ && saveToHistory_) {
    saver_->queue(current);
    co_await saver_->drained();
  } else if (replaces) {
    const int count = int(current.samples.size());
    bool confirmed = false;
    if (confirmReplace_) {
      confirmed = co_await confirmReplace_(count);
    } else {
      QString message = QStringLiteral("打开这条颜色记录会替换当前色卡中的 %1 个颜色，且它们没有保存到历史。").arg(count);
      confirmed = co_await showAppConfirmDialog(this, QStringLiteral("替换"), message, QStringLiteral("替换当前色卡"));
    }
    if (!confirmed) co_return false;
  }
  if (!self) co_return false;
  d_.palette->restore(std::move(record));
  co_return true;
}

QCoro::Task<void> ColorPaletteWindowPage::initializeEmbedded() {
  QPointer<ColorPaletteWindowPage> self(this);
  d_.palette->loadPersistedSamples();
  std::optional<bool> stored;
  try {
    stored = co_await d_.prefs->getBool(kSaveToHistoryKey);
  } catch (...) {
    // Without a readable preference the default holds; saves then report their own failures.
    common::debugLog("color", QStringLiteral("the palette's history switch could not be read: ") +
                                  common::exceptionText(std::current_exception()));
  }
  if (!self) co_return;
  saveToHistory_ = stored.value_or(true);
  initialized_ = true;
  rebuild();
}

void ColorPaletteWindowPage::rebuild() {
  const ColorPickerState& state = d_.palette->state();
  publishActions();
  if (initialized_ && saveToHistory_) saver_->queue(state);
  stack_->setPalette(state.name, state.samples);
}

ToolWindowActionModel ColorPaletteWindowPage::actionModel() const {
  const ColorPickerState& state = d_.palette->state();
  const bool any = !state.samples.isEmpty();
  const QColor accent = QColor::fromRgba(chromeOf(this).accent);
  auto* self = const_cast<ColorPaletteWindowPage*>(this);
  ToolWindowActionItem history = button(
      "history", AppGlyph::history, "history",
      saveToHistory_ ? QStringLiteral("保存到历史：已开启，点击关闭") : QStringLiteral("保存到历史：已关闭，点击开启"),
      [self] { self->toggleHistory(); });
  history.selected = saveToHistory_;
  if (saveToHistory_) history.color = accent;
  ToolWindowActionItem separator;
  separator.id = QStringLiteral("palette-content");
  separator.separator = true;
  ToolWindowActionItem sampling = button("sampling", PaletteIcons::dropper(), "dropper",
                                         state.sampling ? QStringLiteral("停止吸色") : QStringLiteral("开始吸色"),
                                         [self] { self->tellMain(ColorPaletteNotice::Kind::toggleSampling); });
  sampling.selected = state.sampling;
  if (state.sampling) sampling.color = accent;
  return {{history, separator, sampling,
           button("copy", AppGlyph::copy, "copy", QStringLiteral("复制颜色"), [self] { self->copyAll(); }, any),
           button("save", PaletteIcons::save(), "save", QStringLiteral("保存颜色"), [self] { runDetached(self->exportSamples(), "export"); }, any),
           button("clear", PaletteIcons::sweep(), "sweep", QStringLiteral("清空颜色"), [self] { self->clearSamples(); }, any)}};
}

void ColorPaletteWindowPage::publishActions() {
  if (publishQueued_) return;
  publishQueued_ = true;
  // After the current frame, with the state of that moment.
  QTimer::singleShot(0, this, [this] {
    publishQueued_ = false;
    ToolWindowTabActionScope::publish(this, actionModel());
  });
}

void ColorPaletteWindowPage::toggleHistory() {
  saveToHistory_ = !saveToHistory_;
  (void)d_.prefs->setBool(kSaveToHistoryKey, saveToHistory_);
  if (saveToHistory_) saver_->forgetSignature();
  rebuild();
}

void ColorPaletteWindowPage::copyAll() {
  const QList<ColorSample>& samples = d_.palette->state().samples;
  if (samples.isEmpty()) return;
  QStringList texts;
  for (const ColorSample& s : samples) texts << s.clipboardText();
  if (d_.clipboard) d_.clipboard->setText(texts.join(QStringLiteral("\n\n")));
  showToast(QStringLiteral("已按当前顺序复制 %1 个颜色。").arg(samples.size()));
}

void ColorPaletteWindowPage::copyValue(const QString& value) {
  if (d_.clipboard) d_.clipboard->setText(value);
  showToast(QStringLiteral("已复制 ") + value);
}

void ColorPaletteWindowPage::clearSamples() {
  if (!d_.palette->state().samples.isEmpty()) d_.palette->clearSamples();
}

QString ColorPaletteWindowPage::exportFileName(const QString& paletteName) {
  QString name = paletteName;
  for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.replace(c, QLatin1Char('-'));
  return name + QStringLiteral(".json");
}

QString ColorPaletteWindowPage::exportText(const QString& path, const QList<ColorSample>& samples) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
  if (extension == QLatin1String("csv")) return ColorSample::csvFor(samples);
  if (extension == QLatin1String("css")) return ColorSample::cssFor(samples);
  return ColorSample::jsonFor(samples);
}

QCoro::Task<void> ColorPaletteWindowPage::exportSamples() {
  const QList<ColorSample> samples = d_.palette->state().samples;
  if (samples.isEmpty() || !d_.chooseExportPath) co_return;
  QPointer<ColorPaletteWindowPage> self(this);
  QString suggested = exportFileName(d_.palette->state().name);
  const std::optional<QString> path = co_await d_.chooseExportPath(std::move(suggested));
  if (!self || !path || path->isEmpty()) co_return;
  const common::Expected<void> written = common::writeFileAtomically(*path, exportText(*path, samples).toUtf8());
  if (!written) {
    showToast(QStringLiteral("导出失败：") + written.error().message, true);
    co_return;
  }
  showToast(QStringLiteral("已导出 %1 个颜色。").arg(samples.size()));
}

void ColorPaletteWindowPage::tellMain(ColorPaletteNotice::Kind kind) {
  if (!d_.tellMain) return;
  runDetached(d_.tellMain(ColorPaletteNotice{kind}), "palette message");
}

QCoro::Task<void> ColorPaletteWindowPage::closeEmbedded() {
  QPointer<ColorPaletteWindowPage> self(this);
  co_await saver_->drained();
  if (!self) co_return;
  if (ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this)) co_await host->actions().hide();
}

void ColorPaletteWindowPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  event->accept();
  if (d_.palette->state().sampling) {
    tellMain(ColorPaletteNotice::Kind::stopSampling);
    return;
  }
  const ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this);
  if (host && const_cast<ToolWindowHostScope*>(host)->actions().pinned()) return;
  runDetached(closeEmbedded(), "closing the palette");
}

void ColorPaletteWindowPage::resizeEvent(QResizeEvent*) { stack_->setGeometry(rect()); }

void ColorPaletteWindowPage::showToast(const QString& message, bool error) {
  AppFeedback::of(this).show(message, {.tone = error ? AppFeedbackTone::error : AppFeedbackTone::success});
}

}  // namespace app
