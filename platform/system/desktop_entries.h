#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace platform::system {

// An application entry of the XDG menu (a .desktop file).
struct DesktopEntry {
  QString id;    // "org.example.App.desktop"; sub-folders joined with "-"
  QString name;  // Name in the user's language (a Name[xx] key chosen by the locale), else Name
  QStringList otherNames;  // the untranslated Name and the other translations, when they differ
  QString path;
  QString program;  // Exec's program and arguments, field codes removed
  QStringList arguments;
  QString workingDirectory;  // Path, may be empty
};

// Splits an Exec value by the quoting rules of desktop entry files and drops its field codes
// (%f, %U, %i ...; "%%" is "%"). nullopt for an unterminated quote or an empty command.
std::optional<QStringList> parseDesktopExec(const QString& exec);

// The visible application entries of $XDG_DATA_HOME and $XDG_DATA_DIRS ("applications" folders),
// an entry of an earlier folder hiding a later one with the same id. The scan stops after `budget`
// or `maxFiles` files, so a huge or slow folder cannot hold the caller up.
QList<DesktopEntry> listDesktopEntries(std::chrono::milliseconds budget = std::chrono::milliseconds(2000),
                                       int maxFiles = 5000);

// The locale suffixes a Name[xx] key is looked up with, best first: those of $LANGUAGE, then of
// the messages locale ($LC_ALL, $LC_MESSAGES, $LANG), "zh_CN.UTF-8@x" giving zh_CN@x, zh_CN, zh@x, zh.
QStringList desktopEntryLocales();

// The entry for `name`: its id (with or without ".desktop"), else the first by name whose name
// equals it ignoring case, then one of whose other names does, else the first whose name contains
// it ignoring case, then one of whose other names does.
std::optional<DesktopEntry> findDesktopEntry(const QString& name,
                                             std::chrono::milliseconds budget = std::chrono::milliseconds(2000));

}  // namespace platform::system
