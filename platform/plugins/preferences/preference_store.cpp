#include "platform/plugins/preferences/preference_store.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::string prefixed(const std::string& key) { return PreferenceStore::keyPrefix().toStdString() + key; }

// The entries of the file that belong to this store, with the prefix taken off.
PreferenceStore::Json ownEntries(const PreferenceStore::Json& file) {
  const std::string prefix = PreferenceStore::keyPrefix().toStdString();
  PreferenceStore::Json own = PreferenceStore::Json::object();
  for (const auto& [key, value] : file.items()) {
    if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0) own[key.substr(prefix.size())] = value;
  }
  return own;
}

}  // namespace

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent), file_(std::move(filePath)) {
  writer_.setMaxThreadCount(1);
  PreferenceFile::ReadResult loaded = file_.read();
  if (loaded.ok) {
    values_ = ownEntries(loaded.values);
    setAsideNestedValues();
    return;
  }
  lastError_ = loaded.error;
  if (!loaded.damaged) return;
  // Starting on defaults over a file no write could ever replace would lose every change.
  PreferenceFile::SetAsideResult moved = file_.setAsideIfDamaged();
  if (!moved.ok) {
    lastError_ = moved.error;
  } else if (moved.setAside) {
    setAside_ = std::move(moved.setAside);
  }
}

void PreferenceStore::setAsideNestedValues() {
  if (std::none_of(values_.begin(), values_.end(), &PreferenceFile::holdsNestedText)) return;
  PreferenceFile::SetAsideResult moved = file_.setAsideNestedValues(keyPrefix().toStdString());
  if (!moved.ok) {
    lastError_ = moved.error;  // the settings' own parse still refuses the values
    return;
  }
  setAsideValues_ = std::move(moved.setAside);
  const PreferenceFile::ReadResult reread = file_.read();
  if (reread.ok) values_ = ownEntries(reread.values);
}

PreferenceStore::~PreferenceStore() {
  writer_.waitForDone();
  // The answers of the last writes would go with this object, unsent: give them here, so that no
  // caller waits on a write that never reports back.
  while (!pending_.empty()) settle(pending_.front().id, pending_.front().job.result());
}

const PreferenceStore::Json* PreferenceStore::find(const QString& key) const {
  auto it = values_.find(key.toStdString());
  return it == values_.end() ? nullptr : &*it;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  const Json* v = find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  const Json* v = find(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
  const Json* v = find(key);
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
    return std::nullopt;
  }
  return v->get<qint64>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
  const Json* v = find(key);
  if (!v || !v->is_number_float()) return std::nullopt;
  return v->get<double>();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
  const Json* v = find(key);
  if (!v || !v->is_array()) return std::nullopt;
  QStringList list;
  for (const Json& item : *v) {
    if (!item.is_string()) return std::nullopt;
    list.append(QString::fromStdString(item.get<std::string>()));
  }
  return list;
}

bool PreferenceStore::containsKey(const QString& key) const { return find(key) != nullptr; }

QStringList PreferenceStore::keys() const {
  QStringList keys;
  for (const auto& [key, value] : values_.items()) keys.append(QString::fromStdString(key));
  return keys;
}

QFuture<bool> PreferenceStore::setString(const QString& key, const QString& value) {
  return write(key, Json(value.toStdString()));
}

QFuture<bool> PreferenceStore::setBool(const QString& key, bool value) { return write(key, Json(value)); }

QFuture<bool> PreferenceStore::setInt(const QString& key, qint64 value) {
  return write(key, Json(static_cast<std::int64_t>(value)));
}

QFuture<bool> PreferenceStore::setDouble(const QString& key, double value) {
  if (!std::isfinite(value)) {
    fail(QStringLiteral("preference %1: %2 cannot be stored, only finite numbers can").arg(key).arg(value));
    return QtFuture::makeReadyFuture(false);
  }
  return write(key, Json(value));
}

QFuture<bool> PreferenceStore::setStringList(const QString& key, const QStringList& value) {
  Json list = Json::array();
  for (const QString& item : value) list.push_back(item.toStdString());
  return write(key, std::move(list));
}

QFuture<bool> PreferenceStore::remove(const QString& key) { return write(key, std::nullopt); }

QFuture<bool> PreferenceStore::write(const QString& key, std::optional<Json> value) {
  if (key.isEmpty()) {
    fail(QStringLiteral("preference keys must not be empty"));
    return QtFuture::makeReadyFuture(false);
  }
  auto written = std::make_shared<QPromise<bool>>();
  written->start();
  PendingChange change{nextChangeId_++, key.toStdString(), std::move(value), {}, written};
  applyToCopy(change);

  const PreferenceFile file = file_;
  change.job = QtConcurrent::run(&writer_, [file, key = change.key, value = change.value]() {
    return file.update([&key, &value](Json& all) {
      if (value) {
        all[prefixed(key)] = *value;
      } else {
        all.erase(prefixed(key));
      }
    });
  });
  const quint64 id = change.id;
  QFuture<PreferenceFile::WriteResult> job = change.job;
  pending_.push_back(std::move(change));  // before the continuation, which may run at once
  job.then(this, [this, id](const PreferenceFile::WriteResult& result) { settle(id, result); });
  return written->future();
}

void PreferenceStore::settle(quint64 id, const PreferenceFile::WriteResult& result) {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const PendingChange& c) { return c.id == id; });
  if (it == pending_.end()) return;
  const std::shared_ptr<QPromise<bool>> written = it->written;
  pending_.erase(it);
  if (result.setAside) {
    setAside_ = result.setAside;
    emit fileSetAside(result.setAside->movedTo, result.setAside->reason);
  }
  if (!result.ok) fail(result.error);
  written->addResult(result.ok);
  written->finish();
}

void PreferenceStore::applyToCopy(const PendingChange& change) {
  if (change.value) {
    values_[change.key] = *change.value;
  } else {
    values_.erase(change.key);
  }
}

bool PreferenceStore::reload() { return applyLoaded(file_.read()); }

QFuture<bool> PreferenceStore::reloadInBackground() {
  auto reloaded = std::make_shared<QPromise<bool>>();
  reloaded->start();
  const PreferenceFile file = file_;
  // On the writer's thread, so the read sees every write queued before it.
  QtConcurrent::run(&writer_, [file] { return file.read(); })
      .then(this, [this, reloaded](const PreferenceFile::ReadResult& loaded) {
        reloaded->addResult(applyLoaded(loaded));
        reloaded->finish();
      });
  return reloaded->future();
}

bool PreferenceStore::applyLoaded(const PreferenceFile::ReadResult& loaded) {
  if (!loaded.ok) {
    fail(loaded.error);
    return false;
  }
  values_ = ownEntries(loaded.values);
  for (const PendingChange& change : pending_) applyToCopy(change);
  return true;
}

void PreferenceStore::fail(const QString& message) {
  lastError_ = message;
  emit errorOccurred(message);
}

}  // namespace platform
