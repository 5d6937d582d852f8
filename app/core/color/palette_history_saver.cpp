#include "app/core/color/palette_history_saver.h"

#include <QPointer>

#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/exception_text.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString text(const Json& value) { return QString::fromStdString(value.dump()); }

QCoro::Task<void> skippedPass() { co_return; }

}  // namespace

QString PaletteHistoryTexts::samplesText(const QList<ColorSample>& samples) { return text(colorSampleListJson(samples)); }

QString PaletteHistoryTexts::signature(const ColorPickerState& state) {
  const Json recordId = state.history ? Json(state.history->recordId.toStdString()) : Json();
  return text(Json::array({recordId, state.name.toStdString(), samplesText(state.samples).toStdString()}));
}

QString PaletteHistoryTexts::oneSampleText(const ColorSample& sample) { return samplesText({sample}); }

QString PaletteHistoryTexts::saveKey(const QString& name, const ColorSample& sample) {
  return text(Json::array({name.toStdString(), oneSampleText(sample).toStdString()}));
}

PaletteHistorySaver::PaletteHistorySaver(Prefs& prefs, Save save, std::function<bool()> enabled, QObject* parent)
    : QObject(parent), prefs_(prefs), save_(std::move(save)), enabled_(std::move(enabled)) {}

void PaletteHistorySaver::queue(const ColorPickerState& state) {
  if (state.samples.isEmpty()) return;
  if (state.history && !seedRecordIds_.contains(state.history->recordId)) {
    seedRecordIds_.insert(state.history->recordId,
                          state.samples.size() == 1 ? std::optional(state.samples.front().id) : std::nullopt);
  }
  const QString signature = PaletteHistoryTexts::signature(state);
  if (lastSignature_ == signature) return;
  lastSignature_ = signature;
  QPointer<PaletteHistorySaver> self(this);
  chain_.enqueue([self, state, signature]() -> QCoro::Task<void> {
    if (!self || !self->enabled_()) return skippedPass();
    return self->savePass(state, signature);
  });
}

void PaletteHistorySaver::finishThenDelete() {
  setParent(nullptr);
  const bool enabled = enabled_();
  enabled_ = [enabled] { return enabled; };
  if (chain_.isIdle()) {
    deleteLater();
    return;
  }
  connect(&chain_, &common::SerialQueue::idle, this, &QObject::deleteLater);
}

QCoro::Task<void> PaletteHistorySaver::drained() {
  co_await chain_.run([]() -> QCoro::Task<void> { co_return; });
}

QCoro::Task<void> PaletteHistorySaver::loadRecords() {
  if (recordsLoaded_) co_return;
  const std::optional<QString> stored = co_await prefs_.getString(kRecordsKey);
  recordsLoaded_ = true;
  if (!stored) co_return;
  const auto parsed = common::parseJsonOrError(stored->toStdString());
  if (!parsed) {
    // An unreadable bookkeeping value must not stop saving for good: start over with an empty map.
    common::debugLog("color", QStringLiteral("%1 is not valid JSON (%2); it is replaced")
                                  .arg(kRecordsKey, parsed.error().message));
    co_await writeRecords();
    co_return;
  }
  if (!parsed->is_object()) co_return;
  for (auto it = parsed->begin(); it != parsed->end(); ++it)
    if (it.value().is_object()) records_[it.key()] = it.value();
}

QCoro::Task<void> PaletteHistorySaver::writeRecords() {
  const QString value = text(records_);
  co_await prefs_.setStringChecked(kRecordsKey, value);
}

QCoro::Task<void> PaletteHistorySaver::savePass(ColorPickerState state, QString signature) {
  QPointer<PaletteHistorySaver> self(this);
  QString failure;
  try {
    co_await loadRecords();
    for (const ColorSample& sample : state.samples) {
      const QString key = PaletteHistoryTexts::saveKey(state.name, sample);
      const std::string id = sample.id.toStdString();
      const Json entry = records_.value(id, Json());
      if (entry.is_object() && entry.value("key", Json()) == key.toStdString()) continue;
      std::optional<HistoryToolContext> history =
          entry.is_object() ? historyToolContextFromJson(entry.value("history", Json())) : std::nullopt;
      if (!history && state.history && seedRecordIds_.value(state.history->recordId) == sample.id) history = state.history;
      const PaletteHistorySaveRequest request{state, sample, history};
      const std::optional<HistoryToolContext> saved = co_await save_(request);
      if (!self) co_return;
      if (!saved) throw std::runtime_error("主窗口未返回保存结果");
      records_[id] = Json{{"key", key.toStdString()}, {"history", toJson(*saved)}};
      co_await writeRecords();
      if (!self) co_return;
    }
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (failure.isEmpty() || !self) co_return;
  if (lastSignature_ == signature) lastSignature_.reset();
  emit failed(QStringLiteral("历史保存失败：") + failure);
}

}  // namespace app
