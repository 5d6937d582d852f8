#pragma once

#include <QString>

#include <functional>

#include <nlohmann/json.hpp>

namespace platform {

// The preference store's JSON object file. Readers take no lock: every writer replaces the
// file by rename, so a reader sees either the old or the new file whole. Writers serialise on
// an exclusive flock of "<file>.lock" and re-read the file under it, so each write changes only
// its own key and never drops keys another engine or process wrote meanwhile.
class PreferenceFile {
 public:
  using Json = nlohmann::ordered_json;

  struct ReadResult {
    bool ok = false;
    Json values = Json::object();  // the whole top-level object; empty when the file is missing
    QString error;
  };

  struct WriteResult {
    bool ok = false;
    QString error;
  };

  explicit PreferenceFile(QString path);

  const QString& path() const { return path_; }

  ReadResult read() const;

  // Reads the file under the lock, lets `change` edit the object and replaces the file.
  // A damaged file is left as it is and the write fails.
  WriteResult update(const std::function<void(Json&)>& change) const;

 private:
  QString path_;
};

}  // namespace platform
