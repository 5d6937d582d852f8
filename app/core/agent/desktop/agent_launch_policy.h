#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// Programs that run commands handed to them: shells, interpreters, command runners (env, sudo,
// xargs ...) and terminal emulators given any argument. Returns the offending program name, judged
// by the name as given and by the file it resolves to.
std::optional<QString> commandRunnerName(const QString& program, const QStringList& arguments);

}  // namespace app
