#include "platform/system/desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace platform::system {

namespace {

// The value escapes of a desktop file (\s \n \t \r \\).
QString unescapeValue(const QString& value) {
  QString out;
  for (int i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const QChar next = value[++i];
    if (next == 's') out += ' ';
    else if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == 'r') out += '\r';
    else if (next == '\\') out += '\\';
    else out += QStringLiteral("\\") + next;
  }
  return out;
}

QStringList dataFolders() {
  QStringList folders;
  const QString home = qEnvironmentVariable("XDG_DATA_HOME");
  folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts)) folders << dir;
  return folders;
}

// The [Desktop Entry] group of a file; empty when it is not a visible application.
std::optional<DesktopEntry> readEntry(const QString& path, const QString& id) {
  QFile file(path);
  if (file.size() > 1 << 20 || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  QString group;
  QHash<QString, QString> keys;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      group = line;
      continue;
    }
    if (group != QLatin1String("[Desktop Entry]")) continue;
    const int equals = line.indexOf('=');
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    if (!keys.contains(key)) keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
  }
  if (keys.value("Type") != QLatin1String("Application") || keys.value("NoDisplay") == QLatin1String("true") ||
      keys.value("Hidden") == QLatin1String("true") || keys.value("Name").isEmpty()) {
    return std::nullopt;
  }
  const auto command = parseDesktopExec(keys.value("Exec"));
  if (!command) return std::nullopt;
  return DesktopEntry{id, keys.value("Name"), path, command->first(), command->mid(1), keys.value("Path")};
}

}  // namespace

std::optional<QStringList> parseDesktopExec(const QString& exec) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (int i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
        word += exec[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) words << word;
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = true;
    } else if (c == '%' && i + 1 < exec.size()) {
      const QChar code = exec[++i];
      if (code == '%') word += '%';
      // Every other field code stands for files, URLs or icons we do not pass.
    } else {
      word += c;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words << word;
  words.removeAll(QString());
  if (words.isEmpty()) return std::nullopt;
  return words;
}

QList<DesktopEntry> listDesktopEntries(std::chrono::milliseconds budget, int maxFiles) {
  QElapsedTimer clock;
  clock.start();
  QList<DesktopEntry> entries;
  QSet<QString> seen;
  int files = 0;
  for (const QString& folder : dataFolders()) {
    const QString root = folder + QStringLiteral("/applications");
    QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      if (++files > maxFiles || clock.elapsed() > budget.count()) return entries;
      const QString path = it.next();
      const QString id = QDir(root).relativeFilePath(path).replace('/', '-');
      if (seen.contains(id)) continue;
      seen.insert(id);
      if (auto entry = readEntry(path, id)) entries << *entry;
    }
  }
  return entries;
}

std::optional<DesktopEntry> findDesktopEntry(const QString& name, std::chrono::milliseconds budget) {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return std::nullopt;
  auto entries = listDesktopEntries(budget);
  std::stable_sort(entries.begin(), entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  const QString id = wanted.endsWith(QLatin1String(".desktop")) ? wanted : wanted + QStringLiteral(".desktop");
  for (const auto& entry : entries)
    if (entry.id == id) return entry;
  for (const auto& entry : entries)
    if (entry.name.compare(wanted, Qt::CaseInsensitive) == 0) return entry;
  for (const auto& entry : entries)
    if (entry.name.contains(wanted, Qt::CaseInsensitive)) return entry;
  return std::nullopt;
}

}  // namespace platform::system
