#include "platform/system/desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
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

// The variants of one locale, most specific first (lang_COUNTRY.ENCODING@MODIFIER without the encoding).
QStringList localeVariants(const QString& locale) {
  static const QRegularExpression form(QStringLiteral("^([a-zA-Z]+)(_[a-zA-Z0-9]+)?(\\.[^@]*)?(@.+)?$"));
  const QRegularExpressionMatch parts = form.match(locale);
  if (!parts.hasMatch()) return {};
  const QString lang = parts.captured(1);
  const QString country = parts.captured(2);
  const QString modifier = parts.captured(4);
  QStringList variants;
  if (!country.isEmpty() && !modifier.isEmpty()) variants << lang + country + modifier;
  if (!country.isEmpty()) variants << lang + country;
  if (!modifier.isEmpty()) variants << lang + modifier;
  variants << lang;
  return variants;
}

// The value of `key` for the first locale that has one, else the untranslated value.
QString localizedValue(const QHash<QString, QString>& keys, const QString& key, const QStringList& locales) {
  for (const QString& locale : locales) {
    const QString value = keys.value(key + '[' + locale + ']');
    if (!value.isEmpty()) return value;
  }
  return keys.value(key);
}

// The [Desktop Entry] group of a file; empty when it is not a visible application.
std::optional<DesktopEntry> readEntry(const QString& path, const QString& id, const QStringList& locales) {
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
  const QString name = localizedValue(keys, QStringLiteral("Name"), locales);
  QStringList otherNames;
  for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
    const bool isName = it.key() == QLatin1String("Name") || it.key().startsWith(QLatin1String("Name["));
    if (isName && !it.value().isEmpty() && it.value() != name && !otherNames.contains(it.value())) otherNames << it.value();
  }
  otherNames.sort();  // a stable order whatever the file's
  return DesktopEntry{id, name, otherNames, path, command->first(), command->mid(1), keys.value("Path")};
}

}  // namespace

QStringList desktopEntryLocales() {
  QStringList wanted = qEnvironmentVariable("LANGUAGE").split(':', Qt::SkipEmptyParts);
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) continue;
    wanted << value;
    break;
  }
  QStringList locales;
  for (const QString& locale : wanted) {
    if (locale == QLatin1String("C") || locale.startsWith(QLatin1String("C.")) || locale == QLatin1String("POSIX")) continue;
    for (const QString& variant : localeVariants(locale))
      if (!locales.contains(variant)) locales << variant;
  }
  return locales;
}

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
  const QStringList locales = desktopEntryLocales();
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
      if (auto entry = readEntry(path, id, locales)) entries << *entry;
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
  const auto equals = [&wanted](const QString& name) { return name.compare(wanted, Qt::CaseInsensitive) == 0; };
  const auto contains = [&wanted](const QString& name) { return name.contains(wanted, Qt::CaseInsensitive); };
  // The user's own name for an entry first, then its other names.
  const auto firstWhere = [&entries](const auto& matches) -> std::optional<DesktopEntry> {
    for (const auto& entry : entries)
      if (matches(entry.name)) return entry;
    for (const auto& entry : entries)
      if (std::any_of(entry.otherNames.cbegin(), entry.otherNames.cend(), matches)) return entry;
    return std::nullopt;
  };
  if (auto found = firstWhere(equals)) return found;
  return firstWhere(contains);
}

}  // namespace platform::system
