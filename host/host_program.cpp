#include "host/host_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>

namespace host::testing {

HostProgram::HostProgram() {
  if (!dir_.isValid()) return;
  const QString bin = qEnvironmentVariable("TOLVANE_BIN_DIR");
  const QString module = qEnvironmentVariable("HOST_TEST_MODULE");
  QDir(dir_.path()).mkpath(QStringLiteral("app/data"));
  QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
  QDir(dir_.path()).mkpath(QStringLiteral("config"));
  QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ready_ = QFile::copy(bin + QStringLiteral("/tolvane_app"), programPath()) &&
           QFile::link(module, dir_.filePath(QStringLiteral("app/data/app.so"))) &&
           QFile::link(bin + QStringLiteral("/data/inference_host.so"), dir_.filePath(QStringLiteral("app/data/inference_host.so")));
}

QString HostProgram::programPath() const { return dir_.filePath(QStringLiteral("app/tolvane_app")); }

QProcessEnvironment HostProgram::environment(bool testInstance, const QString& outName) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("HOST_TEST_OUT"), dir_.filePath(outName + QStringLiteral(".jsonl")));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (testInstance) {
    env.insert(QStringLiteral("TOLVANE_TEST_INSTANCE"), QStringLiteral("1"));
  } else {
    env.remove(QStringLiteral("TOLVANE_TEST_INSTANCE"));
  }
  return env;
}

QProcess* HostProgram::start(const common::Json& script, const QStringList& arguments, bool testInstance,
                             const QString& outName) {
  const QString scriptPath = dir_.filePath(QStringLiteral("script%1.json").arg(scripts_++));
  QFile file(scriptPath);
  if (!file.open(QIODevice::WriteOnly)) return nullptr;
  file.write(QByteArray::fromStdString(common::writeJson(script)));
  file.close();
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = environment(testInstance, outName);
  env.insert(QStringLiteral("HOST_TEST_SCRIPT"), scriptPath);
  process->setProcessEnvironment(env);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(programPath(), arguments);
  if (!process->waitForStarted(5000)) return nullptr;
  processes_.push_back(std::move(process));
  return processes_.back().get();
}

int HostProgram::runToEnd(QProcess* process, int timeoutMs) {
  if (!process->waitForFinished(timeoutMs)) {
    process->kill();
    process->waitForFinished();
    return -1;
  }
  return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
}

std::vector<common::Json> HostProgram::output(const QString& outName) const {
  std::vector<common::Json> lines;
  QFile file(dir_.filePath(outName + QStringLiteral(".jsonl")));
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (auto json = common::parseJson(line.toStdString())) lines.push_back(*json);
  }
  return lines;
}

bool HostProgram::waitFor(const std::function<bool(const common::Json&)>& match, int timeoutMs,
                          const QString& outName) const {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    for (const common::Json& line : output(outName)) {
      if (match(line)) return true;
    }
    QThread::msleep(20);
  }
  return false;
}

QString HostProgram::traceText() const {
  QFile file(dir_.filePath(QStringLiteral("runtime/tolvane/tmp/tolvane-native-trace.log")));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace host::testing
