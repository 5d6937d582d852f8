#pragma once

#include <QStringList>

namespace app {

// The files, relative to a runtime root, that the converter needs: the program, both
// configurations and every dictionary they name. On Linux the program has no ".exe" suffix.
const QStringList& openCcRuntimeFiles();

}  // namespace app
