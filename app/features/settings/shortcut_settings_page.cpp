#include "app/features/settings/shortcut_settings_page.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "app/core/settings/general/settings_controller.h"
#include "app/features/settings/shortcut_row.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

using namespace std::chrono_literals;

bool onScreen(const QPointer<ShortcutSettingsPage>& page) { return page && page->isVisible(); }

void warn(QWidget* page, const QString& message, std::optional<std::chrono::milliseconds> duration = std::nullopt) {
  AppFeedback::of(page).show(message, {.duration = duration, .tone = AppFeedbackTone::warning});
}

}  // namespace

ShortcutSettingsPage::ShortcutSettingsPage(SettingsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setFocusPolicy(Qt::StrongFocus);
  QList<QWidget*> body;
  auto* gap = new QWidget;
  gap->setFixedHeight(8);
  body.append(gap);
  const QList<ShortcutGroup> groups = groupDefinitions();
  for (int g = 0; g < groups.size(); ++g) {
    auto* title = new TextBlock(groups[g].title, appFont(12, 600),
                                [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); });
    title->setWrap(false);
    body.append(title);
    auto* titleGap = new QWidget;
    titleGap->setFixedHeight(8);
    body.append(titleGap);
    auto* section = new SettingsSection;
    for (const ShortcutDefinition& d : groups[g].definitions) {
      const QString id = d.id;
      auto* r = new ShortcutRow(d, {[this, id] { beginRecording(id); }, [this, id] { clearShortcut(id); },
                                    [this] { cancelRecording(); }, [this, id] { resetShortcut(id); }});
      rows_.append(r);
      section->addChild(r);
    }
    body.append(section);
    if (g + 1 < groups.size()) {
      auto* groupGap = new QWidget;
      groupGap->setFixedHeight(16);
      body.append(groupGap);
    }
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* shell = new SettingsPageShell(QStringLiteral("快捷键设置"), body);
  // Clicks on the page keep the keyboard on the page, where the recording listens.
  shell->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(shell);
  rebuild();
  connect(&controller_, &SettingsController::stateChanged, this, &ShortcutSettingsPage::rebuildFrom);
}

QList<ShortcutGroup> ShortcutSettingsPage::groupDefinitions() {
  ShortcutGroup global{QStringLiteral("全局快捷键"), {}};
  ShortcutGroup overlay{QStringLiteral("截图中快捷键"), {}};
  for (const ShortcutDefinition& d : ShortcutBindings::definitions())
    (d.scope == ShortcutScope::global ? global : overlay).definitions.append(d);
  return {global, overlay};
}

ShortcutRow* ShortcutSettingsPage::row(const QString& actionId) const {
  for (ShortcutRow* r : rows_)
    if (r->definition().id == actionId) return r;
  return nullptr;
}

std::optional<QString> ShortcutSettingsPage::recordingPreview() const {
  if (recorded_.isEmpty()) return std::nullopt;
  try {
    return HotkeyDescriptor::canonicalizeTokens(recorded_);
  } catch (const HotkeyParseException&) {
    return recorded_.join(QLatin1Char('+'));
  }
}

void ShortcutSettingsPage::beginRecording(const QString& actionId) {
  recording_ = actionId;
  recorded_.clear();
  held_.clear();
  rebuild();
  QPointer<ShortcutSettingsPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (onScreen(self)) self->setFocus(Qt::OtherFocusReason);
  });
}

bool ShortcutSettingsPage::onRecordingKey(const HotkeyKeyEvent& event) {
  if (!recording_) return false;
  const std::optional<QString> token = HotkeyDescriptor::tokenForKey(event.key);
  if (!token) return true;
  if (event.type == HotkeyEventType::keyDown) {
    if (!held_.contains(*token)) {
      held_.insert(*token);
      recorded_.append(*token);
      rebuild();
    }
  } else if (event.type == HotkeyEventType::keyUp) {
    held_.remove(*token);
    if (held_.isEmpty() && !recorded_.isEmpty()) {
      const QStringList tokens = recorded_;
      recorded_.clear();
      try {
        commitRecording(*recording_, HotkeyDescriptor::canonicalizeTokens(tokens));
      } catch (const HotkeyParseException& e) {
        // Modifiers alone, or a key recorded twice: say why and listen again from nothing.
        rebuild();
        warn(this, e.message(), 3s);
      }
    }
  }
  return true;
}

QCoro::Task<void> ShortcutSettingsPage::commitRecording(QString actionId, QString text) {
  QPointer<ShortcutSettingsPage> self(this);
  rebuild();  // the tokens were emptied: the row asks for the next press meanwhile
  bool stored = false;
  try {
    stored = co_await controller_.setShortcut(actionId, text);
  } catch (...) {
    co_return;  // the controller failed: the recording keeps running
  }
  if (!onScreen(self)) co_return;
  const QString message = controller_.state().shortcutErrors.value(actionId);
  endRecording();
  if (stored) {
    AppFeedback::of(this).show(QStringLiteral("快捷键已保存"), {.tone = AppFeedbackTone::success});
  } else {
    warn(this, message.isEmpty() ? QStringLiteral("快捷键冲突或注册失败") : message, 3s);
  }
}

void ShortcutSettingsPage::cancelRecording() {
  if (recording_) endRecording();
}

QCoro::Task<void> ShortcutSettingsPage::clearShortcut(QString actionId) {
  QPointer<ShortcutSettingsPage> self(this);
  bool cleared = false;
  try {
    cleared = co_await controller_.clearShortcut(actionId);
  } catch (...) {
    co_return;
  }
  if (!onScreen(self)) co_return;
  if (cleared) beginRecording(actionId);
  else warn(this, QStringLiteral("快捷键清除失败"));
}

QCoro::Task<void> ShortcutSettingsPage::resetShortcut(QString actionId) {
  QPointer<ShortcutSettingsPage> self(this);
  bool reset = false;
  try {
    reset = co_await controller_.resetShortcut(actionId);
  } catch (...) {
    co_return;
  }
  if (!onScreen(self)) co_return;
  if (reset) AppFeedback::of(this).show(QStringLiteral("已恢复默认快捷键"), {.tone = AppFeedbackTone::success});
  else warn(this, QStringLiteral("默认快捷键恢复失败"));
}

void ShortcutSettingsPage::endRecording() {
  recording_.reset();
  recorded_.clear();
  held_.clear();
  rebuild();
}

void ShortcutSettingsPage::rebuild() { rebuildFrom(controller_.state()); }

void ShortcutSettingsPage::rebuildFrom(const SettingsState& state) {
  const std::optional<QString> preview = recordingPreview();
  for (const ShortcutGroup& group : groupDefinitions()) {
    for (int i = 0; i < group.definitions.size(); ++i) {
      const ShortcutDefinition& d = group.definitions[i];
      ShortcutRowState rs;
      rs.binding = state.shortcutFor(d.id);
      rs.isDefault = rs.binding && *rs.binding == d.defaultHotkey;
      rs.isRecording = recording_ == d.id;
      rs.preview = rs.isRecording ? preview : std::nullopt;
      rs.showDivider = i + 1 < group.definitions.size();
      if (ShortcutRow* r = row(d.id)) r->set(rs);
    }
  }
}

HotkeyKeyEvent ShortcutSettingsPage::keyEventFrom(const QKeyEvent& event) {
  HotkeyKeyEvent out;
  if (event.isAutoRepeat()) out.type = HotkeyEventType::keyRepeat;
  else out.type = event.type() == QEvent::KeyPress ? HotkeyEventType::keyDown : HotkeyEventType::keyUp;
  out.key.key = event.key();
  out.key.keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  // The label stays empty: with Ctrl held the event's text is a control character, the key code is not.
  return out;
}

bool ShortcutSettingsPage::event(QEvent* event) {
  // Tab and the like must reach the recording too, so keys are taken before focus handling.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
      event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!recording_) return QWidget::event(event);
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    HotkeyKeyEvent converted = keyEventFrom(*key);
    // X11 sends a held key's repeats as a release and a press with one time stamp; when Qt does
    // not pair them (on a loaded machine) they arrive as a real release and press, and the key
    // would be recorded twice.
    const std::pair<int, quint64> stamp{key->key(), key->timestamp()};
    if (converted.type == HotkeyEventType::keyDown && lastRelease_ == stamp) converted.type = HotkeyEventType::keyRepeat;
    if (converted.type == HotkeyEventType::keyUp) lastRelease_ = stamp;
    if (onRecordingKey(converted)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace app
