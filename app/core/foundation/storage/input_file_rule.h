#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "common/coded_failure.h"

namespace app {

// A file a message named that lies outside every allowed place.
class InputFileRefused : public common::CodedFailure {
 public:
  explicit InputFileRefused(const QString& path);
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// Which files a message may have the program read: files inside the capture folders or the
// history root, and files the user chose. Links and ".." are resolved before the check, so
// neither leads out of an allowed folder; callers read the path it hands back, not the one named.
// Used on the main window's event loop.
class InputFileRule {
 public:
  using Folders = std::function<std::vector<QString>()>;

  // `folders` is asked at every check: the save folder and the history root may move.
  explicit InputFileRule(Folders folders = {});
  explicit InputFileRule(std::vector<QString> folders);

  // A file the user picked (an opened image, a path given on the command line).
  void allowChosenFile(const QString& path);

  // None when nothing exists at `path`; the canonical path of an allowed file; throws
  // InputFileRefused for any other. `moreFolders` are allowed for this check only.
  std::optional<QString> vet(const QString& path, const std::vector<QString>& moreFolders = {}) const;

 private:
  Folders folders_;
  std::vector<QString> chosenFiles_;  // canonical paths
};

}  // namespace app
