#include "platform/system/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace platform::system {

QString Autostart::entryPath() {
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (!config.startsWith(QLatin1Char('/'))) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/autostart/tolvane.desktop");
}

bool Autostart::isEnabled() {
  QFile file(entryPath());
  if (!file.open(QIODevice::ReadOnly)) return false;
  bool inEntry = false;
  bool hasExec = false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.startsWith('[')) inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.startsWith("Exec=")) hasExec = true;
    else if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")) return false;
  }
  return hasExec;
}

QString Autostart::execLine(const QString& programPath) {
  // Inside a quoted argument ", `, $ and \ take a backslash; then the value as a
  // whole escapes each backslash again, and % is doubled for field codes.
  QString quoted;
  for (const QChar c : programPath) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + quoted + QStringLiteral("\" --background");
}

common::Expected<void> Autostart::enable(const QString& programPath) {
  auto fail = [](const QString& why) {
    return common::Error{QStringLiteral("autostartWriteFailed"), QStringLiteral("autostart entry %1: %2").arg(entryPath(), why),
                         nullptr};
  };
  if (!programPath.startsWith(QLatin1Char('/'))) return fail(QStringLiteral("program path \"%1\" is not absolute").arg(programPath));
  if (programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
    return fail(QStringLiteral("program path holds a line break"));
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return fail(QStringLiteral("cannot create its folder"));
  const QByteArray content = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tolvane\n"
                             "Exec=" + execLine(programPath).toUtf8() + "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    return fail(file.errorString());
  return {};
}

common::Expected<void> Autostart::disable() {
  QFile file(entryPath());
  if (!file.exists() || file.remove()) return {};
  return common::Error{QStringLiteral("autostartRemoveFailed"),
                       QStringLiteral("autostart entry %1: %2").arg(entryPath(), file.errorString()), nullptr};
}

}  // namespace platform::system
