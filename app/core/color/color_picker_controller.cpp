#include "app/core/color/color_picker_controller.h"

#include <QFutureWatcher>

#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/annotation/color_sample_codec.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

namespace {

// The newest samples within the cap: the oldest (the front of the list) go first.
void keepNewest(QList<ColorSample>& samples) {
  if (samples.size() > ColorPickerController::kMaxSamples) samples.remove(0, samples.size() - ColorPickerController::kMaxSamples);
}

}  // namespace

ColorPickerController::ColorPickerController(platform::PreferenceStore* prefs, QObject* parent)
    : QObject(parent), prefs_(prefs) {}

void ColorPickerController::replace(ColorPickerState state) {
  state_ = std::move(state);
  emit changed(state_);
}

void ColorPickerController::loadPersistedSamples() {
  if (persistedLoaded_) return;
  persistedLoaded_ = true;
  if (!prefs_) return;
  QList<ColorSample> stored = DockColorHistoryStore::load(*prefs_);
  if (stored.isEmpty()) return;
  ColorPickerState next = state_;
  next.samples = std::move(stored);
  keepNewest(next.samples);
  replace(std::move(next));
}

void ColorPickerController::add(const ColorSample& sample) {
  ColorPickerState next = state_;
  next.samples.append(sample);
  keepNewest(next.samples);
  replace(std::move(next));
  persistSamples();
}

void ColorPickerController::remove(const QString& sampleId) {
  ColorPickerState next = state_;
  next.samples.removeIf([&](const ColorSample& s) { return s.id == sampleId; });
  replace(std::move(next));
  persistSamples();
}

void ColorPickerController::reorder(int from, int to) {
  ColorPickerState next = state_;
  const ColorSample moved = next.samples.takeAt(from);
  next.samples.insert(to, moved);
  replace(std::move(next));
  persistSamples();
}

void ColorPickerController::rename(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  ColorPickerState next = state_;
  next.name = trimmed;
  replace(std::move(next));
}

void ColorPickerController::clearSamples() {
  if (state_.samples.isEmpty()) return;
  ColorPickerState next = state_;
  next.samples.clear();
  replace(std::move(next));
  persistSamples();
}

const ColorPickerState& ColorPickerController::setSampling(bool sampling) {
  ColorPickerState next = state_;
  next.sampling = sampling;
  replace(std::move(next));
  return state_;
}

void ColorPickerController::restore(ColorPickerState state) {
  keepNewest(state.samples);
  replace(std::move(state));
  persistSamples();
}

void ColorPickerController::persistSamples() {
  if (!prefs_) return;
  auto* watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (!watcher->result()) emit persistFailed(prefs_->lastError());
  });
  watcher->setFuture(DockColorHistoryStore::save(*prefs_, state_.samples));
}

}  // namespace app
