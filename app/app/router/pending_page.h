#pragma once

#include "app/shared/widgets/settings_page_shell.h"

namespace app {

// The page of a route whose screen is not part of this build: a settings page with its back bar
// (and back keys) over a short note.
class PendingPage : public SettingsPageShell {
  Q_OBJECT
 public:
  explicit PendingPage(QString title, QWidget* parent = nullptr);
  const QString& title() const { return title_; }

 private:
  QString title_;
};

}  // namespace app
