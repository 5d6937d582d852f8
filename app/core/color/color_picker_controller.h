#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "app/core/annotation/color_sample.h"
#include "app/core/history/history_query.h"

namespace platform {
class PreferenceStore;
}

namespace app {

// The palette of one tool-group window.
struct ColorPickerState {
  QString name = QStringLiteral("未命名色卡");
  QList<ColorSample> samples;
  bool pinned = true;
  bool sampling = false;
  std::optional<HistoryToolContext> history;
};

// Holds the palette of its window engine; only the sample list is stored, so that the colours come
// back after a restart. Every change replaces the state as a whole.
class ColorPickerController : public QObject {
  Q_OBJECT
 public:
  // The palette keeps at most this many samples; beyond it the oldest go, on every add, load and
  // restore.
  static constexpr qsizetype kMaxSamples = 1000;

  // Without a store nothing is loaded or written.
  explicit ColorPickerController(platform::PreferenceStore* prefs, QObject* parent = nullptr);

  const ColorPickerState& state() const { return state_; }

  // Once per controller: the stored samples, when there are any, replace the list.
  void loadPersistedSamples();
  void add(const ColorSample& sample);
  void remove(const QString& sampleId);
  // Callers pass valid indices.
  void reorder(int from, int to);
  void rename(const QString& name);
  void clearSamples();
  const ColorPickerState& setSampling(bool sampling);

  // The whole palette replaced (a tab moved in, a record opened); the newest samples within the
  // cap stay, and they are stored.
  void restore(ColorPickerState state);

 signals:
  void changed(const app::ColorPickerState& state);
  // The sample list could not be stored; the colours would be gone after a restart.
  void persistFailed(const QString& error);

 private:
  void replace(ColorPickerState state);
  void persistSamples();

  platform::PreferenceStore* prefs_;
  ColorPickerState state_;
  bool persistedLoaded_ = false;
};

}  // namespace app
