#pragma once

#include <QWidget>

#include <memory>

namespace app::account {
class LegalDocumentStore;
}
namespace app::updates {
class AboutUpdateFlow;
}

namespace app {

class SettingsRow;
class SettingsActionButton;

// "关于": the product and its version, the legal information, the update flow step by step and the
// third-party notices.
class AboutPage : public QWidget {
  Q_OBJECT

 public:
  // `noticesFolder` holds the licence files the third-party notices show.
  AboutPage(std::unique_ptr<updates::AboutUpdateFlow> flow, account::LegalDocumentStore& legal, const QString& noticesFolder,
            QWidget* parent = nullptr);
  ~AboutPage() override;
  updates::AboutUpdateFlow& flow() const { return *flow_; }

 private:
  void refresh();

  std::unique_ptr<updates::AboutUpdateFlow> flow_;
  SettingsRow* updateRow_;
  QWidget* buttons_;
};

}  // namespace app
