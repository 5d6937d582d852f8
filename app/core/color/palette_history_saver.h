#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/color/color_picker_controller.h"
#include "common/json.h"
#include "common/serial_queue.h"

namespace app {

class Prefs;

// The texts that make palette history saves idempotent.
struct PaletteHistoryTexts {
  static QString samplesText(const QList<ColorSample>& samples);
  // [record id of the palette's history context or null, name, samples text]
  static QString signature(const ColorPickerState& state);
  static QString oneSampleText(const ColorSample& sample);
  // [name, one-sample text]
  static QString saveKey(const QString& name, const ColorSample& sample);
};

// One colour of a palette to save into the history: a new record, or an update of `history`.
struct PaletteHistorySaveRequest {
  ColorPickerState palette;  // as it was when its pass was queued
  ColorSample sample;
  std::optional<HistoryToolContext> history;
};

// Writes every colour of a palette into the capture history, one record per colour: created when a
// colour first enters the palette, updated when the palette's name changes. Passes run one after
// another; which sample was saved under which key is kept in "colorPicker.historyRecords".
class PaletteHistorySaver : public QObject {
  Q_OBJECT
 public:
  static inline const QString kRecordsKey = QStringLiteral("colorPicker.historyRecords");
  // The saved record, or none when the main window gave no result.
  using Save = std::function<QCoro::Task<std::optional<HistoryToolContext>>(PaletteHistorySaveRequest request)>;

  // `enabled` is asked again when a queued pass comes up.
  PaletteHistorySaver(Prefs& prefs, Save save, std::function<bool()> enabled, QObject* parent = nullptr);

  // Queues a pass for the palette unless its content was queued last.
  void queue(const ColorPickerState& state);
  // The next queue() saves even an unchanged palette (saving was switched on again).
  void forgetSignature() { lastSignature_.reset(); }
  // Completes once every queued pass has finished.
  QCoro::Task<void> drained();
  bool idle() const { return chain_.isIdle(); }
  // For an owner that goes away first: the queued passes still run, with saving as it is now,
  // and the saver deletes itself after the last one.
  void finishThenDelete();

 signals:
  // A pass failed; the text is the notice to show.
  void failed(const QString& notice);

 private:
  QCoro::Task<void> savePass(ColorPickerState state, QString signature);
  QCoro::Task<void> loadRecords();
  QCoro::Task<void> writeRecords();

  Prefs& prefs_;
  Save save_;
  std::function<bool()> enabled_;
  common::SerialQueue chain_;
  std::optional<QString> lastSignature_;
  common::Json records_ = common::Json::object();  // sample id -> {"key", "history"}
  bool recordsLoaded_ = false;
  QHash<QString, std::optional<QString>> seedRecordIds_;  // record id -> its only sample's id
};

}  // namespace app
