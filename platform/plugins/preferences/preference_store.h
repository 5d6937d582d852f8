#pragma once

#include "platform/plugins/preferences/preference_file.h"

#include <QFuture>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Per-engine key-value preferences. Reads come from this engine's in-memory copy, filled at
// construction and refreshed only by reload(), so another engine's writes stay unseen until
// then. Writes change the copy at once and persist in order on a worker thread; the future
// reports whether the value reached the file. Integers and doubles are kept apart: a value
// written with setInt() is not a double and the other way round. A damaged file is set aside
// (see PreferenceFile) and the store starts on defaults; setAsideFile() tells the window so it
// can tell the user.
class PreferenceStore : public QObject {
  Q_OBJECT

 public:
  using Json = PreferenceFile::Json;

  // File name inside the application-support folder.
  static QString fileName() { return QStringLiteral("preferences.json"); }
  // Every key is stored in the file under this prefix; other entries of the file are kept
  // untouched and not shown.
  static QString keyPrefix() { return QStringLiteral("tolvane."); }

  explicit PreferenceStore(QString filePath, QObject* parent = nullptr);
  ~PreferenceStore() override;  // waits for writes still in flight

  QString filePath() const { return file_.path(); }
  // Why the last load, reload or write failed; empty when none has.
  QString lastError() const { return lastError_; }
  // The damaged file this store moved away, at load or at a later write; empty when none.
  const std::optional<PreferenceFile::SetAside>& setAsideFile() const { return setAside_; }
  // Values this store moved away at load because their JSON text nests too deep to be read; those
  // settings start on their defaults. Empty when none.
  const std::optional<PreferenceFile::SetAside>& setAsideValues() const { return setAsideValues_; }

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool containsKey(const QString& key) const;
  QStringList keys() const;

  QFuture<bool> setString(const QString& key, const QString& value);
  QFuture<bool> setBool(const QString& key, bool value);
  QFuture<bool> setInt(const QString& key, qint64 value);
  QFuture<bool> setDouble(const QString& key, double value);  // NaN and infinities are refused
  QFuture<bool> setStringList(const QString& key, const QStringList& value);
  QFuture<bool> remove(const QString& key);

  // Re-reads the file; writes of this store still in flight stay visible. A damaged or
  // unreadable file keeps the current copy and returns false.
  bool reload();
  // The same with the file read on the writer's thread; the copy changes on this object's thread.
  QFuture<bool> reloadInBackground();

 signals:
  void errorOccurred(const QString& message);
  // A write found the file damaged, moved it to `movedTo` and started a fresh one.
  void fileSetAside(const QString& movedTo, const QString& reason);

 private:
  struct PendingChange {
    quint64 id;
    std::string key;
    std::optional<Json> value;  // nullopt removes the key
    QFuture<PreferenceFile::WriteResult> job;
    std::shared_ptr<QPromise<bool>> written;  // what the caller of the write awaits
  };

  const Json* find(const QString& key) const;
  bool applyLoaded(const PreferenceFile::ReadResult& loaded);
  QFuture<bool> write(const QString& key, std::optional<Json> value);
  void applyToCopy(const PendingChange& change);
  // Takes a write that reached the file (or failed to) off the pending list and answers its caller.
  void settle(quint64 id, const PreferenceFile::WriteResult& result);
  void fail(const QString& message);
  void setAsideNestedValues();

  PreferenceFile file_;
  Json values_ = Json::object();  // keys without the prefix
  std::vector<PendingChange> pending_;
  quint64 nextChangeId_ = 1;
  QString lastError_;
  std::optional<PreferenceFile::SetAside> setAside_;
  std::optional<PreferenceFile::SetAside> setAsideValues_;
  QThreadPool writer_;  // one thread: writes reach the file in call order
};

}  // namespace platform
