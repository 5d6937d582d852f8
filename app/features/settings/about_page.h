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

// "关于": the product and its version, the legal information, and the update flow step by step.
class AboutPage : public QWidget {
  Q_OBJECT

 public:
  AboutPage(std::unique_ptr<updates::AboutUpdateFlow> flow, account::LegalDocumentStore& legal, QWidget* parent = nullptr);
  ~AboutPage() override;
  updates::AboutUpdateFlow& flow() const { return *flow_; }

 private:
  void refresh();

  std::unique_ptr<updates::AboutUpdateFlow> flow_;
  SettingsRow* updateRow_;
  QWidget* buttons_;
};

}  // namespace app
