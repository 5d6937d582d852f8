#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/shared/widgets/settings_page_shell.h"

namespace app {

class AppRouter;
class SettingsActionButton;

// Why a page cannot run, and what the user can do about it.
struct PageUnavailableReason {
  QString missing;      // what the page needs and does not have
  QString remedy;       // what to do
  QString actionLabel;  // the button that does it; no button when empty
  std::function<void(QWidget* page)> action;
};

// The page of a route whose screen cannot run: a settings page with its back bar (and back keys)
// over a note. Without a reason the screen is not part of this build.
class PendingPage : public SettingsPageShell {
  Q_OBJECT
 public:
  static constexpr const char* kNotBuilt = "此页面尚未就绪";

  explicit PendingPage(QString title, std::optional<PageUnavailableReason> reason = std::nullopt,
                       QWidget* parent = nullptr);
  const QString& title() const { return title_; }
  // The headline and the remedy the note shows.
  const QString& headline() const { return headline_; }
  const QString& remedy() const { return remedy_; }
  SettingsActionButton* actionButton() const { return action_; }

 private:
  QString title_;
  QString headline_;
  QString remedy_;
  SettingsActionButton* action_ = nullptr;
};

// Builds `path` again in place of `page` once the page can run; false when `page` is no longer on top.
bool reopenInPlace(AppRouter& router, const QWidget* page, const QString& path);

}  // namespace app
