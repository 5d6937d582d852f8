#include "app/features/settings/settings_page_factory.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include "app/features/settings/models/engine_model_settings_page.h"
#include "app/features/settings/settings_menu_page.h"
#include "app/features/settings/shortcut_settings_page.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {
namespace {

QCoro::Task<std::optional<QString>> selectOne(QPointer<platform::FileSelector> selector,
                                              platform::FileDialogRequest request) {
  if (!selector) co_return std::nullopt;
  const QStringList chosen = co_await selector->select(request);
  if (chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.first();
}

}  // namespace

std::function<QCoro::Task<std::optional<QString>>()> folderPicker(platform::FileSelector* selector) {
  return [selector = QPointer<platform::FileSelector>(selector)] {
    return selectOne(selector, {platform::FileDialogKind::ChooseFolder, {}, {}, {}, {}});
  };
}

std::function<QCoro::Task<std::optional<QString>>()> bubbleImagePicker(platform::FileSelector* selector) {
  return [selector = QPointer<platform::FileSelector>(selector)] {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::OpenFile;
    request.acceptLabel = QStringLiteral("选择图片");
    request.filters = {{QStringLiteral("图片"),
                        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
                         QStringLiteral("bmp")}}};
    return selectOne(selector, request);
  };
}

QWidget* SettingsPageFactory::settingsMenu() const {
  return new SettingsMenuPage(accountCard ? accountCard() : nullptr, showHistory);
}

QWidget* SettingsPageFactory::generalPage() const { return new GeneralSettingsPage(*controller, general); }

QWidget* SettingsPageFactory::shortcutsPage() const { return new ShortcutSettingsPage(*controller); }

QWidget* SettingsPageFactory::appearancePage() const { return new AppearanceSettingsPage(*controller, appearance); }

QWidget* SettingsPageFactory::enginesPage() const {
  ModelSettingsController* models = modelSettings ? modelSettings() : nullptr;
  return models ? new EngineModelSettingsPage(*models, pickModelsRoot) : nullptr;
}

}  // namespace app
