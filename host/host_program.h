#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "common/json.h"

namespace host::testing {

// A copy of tolvane_app in a folder of its own whose data/app.so is the script module, with
// private runtime and config folders, so runs never meet the user's instance or each other's.
class HostProgram {
 public:
  HostProgram();
  bool ready() const { return ready_; }
  QString traceText() const;
  // Starts the host with a script; the process keeps running until the script closes it.
  QProcess* start(const common::Json& script, const QStringList& arguments = {}, bool testInstance = true,
                  const QString& outName = QStringLiteral("out"));
  // Runs the host to its end (or kills it after `timeoutMs`) and returns the exit code.
  int runToEnd(QProcess* process, int timeoutMs = 15000);
  std::vector<common::Json> output(const QString& outName = QStringLiteral("out")) const;
  // Waits until a line of `outName` satisfies `match`.
  bool waitFor(const std::function<bool(const common::Json&)>& match, int timeoutMs = 10000,
               const QString& outName = QStringLiteral("out")) const;
  QString configPath(const QString& name) const { return dir_.filePath(QStringLiteral("config/") + name); }
  QProcessEnvironment environment(bool testInstance, const QString& outName) const;
  QString programPath() const;

 private:
  QTemporaryDir dir_;
  bool ready_ = false;
  std::vector<std::unique_ptr<QProcess>> processes_;
  int scripts_ = 0;
};

}  // namespace host::testing
