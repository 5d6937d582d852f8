// Saving a provider when the Secret Service will not keep its key, through the real libsecret on a
// private bus of this test: a bus with no Secret Service at all (TOLVANE_TEST_SECRETS=none), or
// gnome-keyring without a keyring, whose "Choose password for new keyring" prompt the test
// cancels with Escape (TOLVANE_TEST_SECRETS=cancelled, on the test display).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/settings/ai/ai_editor_controls.h"
#include "app/features/settings/ai/ai_provider_editor_page.h"
#include "app/features/settings/ai/ai_settings_page.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/settings_action_button.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {
namespace {

using testing::click;
using testing::PageWindow;

bool waitUntil(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

void type(AiTextInput* input, const QString& text) {
  input->field()->selectAll();
  QTest::keyClick(input->field(), Qt::Key_Backspace);
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, input->field(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

QString output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class RefusedSecretsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mode_ = qEnvironmentVariable("TOLVANE_TEST_SECRETS", QStringLiteral("none"));
    folder_ = new QTemporaryDir;
    bus_ = new QProcess;
    QStringList arguments{"--nofork", "--nopidfile", "--print-address=1"};
    if (mode_ == QLatin1String("none")) {
      // A session bus that can start nothing: no org.freedesktop.secrets on it.
      const QString config = folder_->filePath("bus.conf");
      QFile file(config);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
      file.close();
      arguments << "--config-file=" + config;
    } else {
      // The standard session bus: it starts gnome-keyring, which finds no keyring in this home.
      arguments << "--session";
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = folder_->filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), path);
      }
      environment.remove("GNOME_KEYRING_CONTROL");
      bus_->setProcessEnvironment(environment);
    }
    bus_->start("dbus-daemon", arguments);
    ASSERT_TRUE(bus_->waitForReadyRead(5000)) << "dbus-daemon did not start";
    // Before anything in this process touches the session bus, libsecret included.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->readLine().trimmed());
  }
  static void TearDownTestSuite() {
    bus_->kill();
    bus_->waitForFinished(3000);
    delete bus_;
    delete folder_;
  }

  AiProviderEditorPage* editor() { return page->editor(); }
  QByteArray preferenceFile() {
    QFile file(dir.filePath("preferences.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The keyring's prompt, once it is on the display; cancelled as its Escape key does.
  static bool cancelPrompt() {
    QString window;
    if (!waitUntil([&] {
          window = output("xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"}).section('\n', 0, 0);
          return !window.isEmpty();
        }, 15000))
      return false;
    output("xdotool", {"windowactivate", "--sync", window});
    QTest::qWait(300);  // the prompt takes the keyboard once it is active
    output("xdotool", {"key", "--clearmodifiers", "Escape"});
    return waitUntil([&] { return output("xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"}).isEmpty(); }, 10000);
  }

  static inline QString mode_;
  static inline QTemporaryDir* folder_ = nullptr;
  static inline QProcess* bus_ = nullptr;

  QApplication& app = testing::testApp();
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
  LocalAiSettingsRepository repository{prefs, secrets};
  AiSettingsController controller{[this]() -> AiSettingsRepository& { return repository; }};
  CloudModelCatalogHttpDiscovery discovery{prefs};
  AiSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
};

// The save says so on the page where it was pressed, beside the form and as a notice; the form
// keeps every field as typed, and nothing of the provider is written half.
TEST_F(RefusedSecretsTest, ARefusedOrCancelledKeyringSaysSoAndTheFormKeepsWhatWasTyped) {
  AiSettingsServices services;
  services.controller = &controller;
  services.credentials = &credentials;
  services.discovery = &discovery;
  services.acknowledgements = std::make_shared<QSet<QString>>();
  page = new AiSettingsPage(services);
  window = std::make_unique<PageWindow>(page, QSize{560, 900});
  ASSERT_TRUE(waitUntil([&] { return !controller.state().isLoading; }));
  PageWindow::settle();
  click(page->addButton());
  ASSERT_TRUE(editor());
  const QString id = editor()->draft().id;
  type(editor()->nameInput(), "密钥环测试");
  type(editor()->urlInput(), "https://api.example.com/v1");
  type(editor()->credentialInput("apiKey"), "sk-typed-once");

  click(editor()->saveButton());
  if (mode_ == QLatin1String("cancelled")) ASSERT_TRUE(cancelPrompt()) << "no keyring prompt came up to cancel";
  ASSERT_TRUE(waitUntil([&] { return editor() && editor()->localFeedback() == QString::fromUtf8(kCredentialsNotSavedMessage); }))
      << (editor() ? editor()->localFeedback().toStdString() : "the editor closed");
  EXPECT_EQ(window->notice(), QString::fromUtf8(kCredentialsNotSavedMessage)) << "no notice where save was pressed";
  EXPECT_TRUE(waitUntil([&] {
    for (const AiFeedbackStrip* shown : editor()->findChildren<AiFeedbackStrip*>())
      if (shown->message() == QString::fromUtf8(kCredentialsNotSavedMessage) && shown->isVisible()) return true;
    return false;
  }, 3000)) << "no message beside the form";
  EXPECT_EQ(editor()->draft().id, id);
  EXPECT_EQ(editor()->nameInput()->field()->text(), "密钥环测试");
  EXPECT_EQ(editor()->urlInput()->field()->text(), "https://api.example.com/v1");
  EXPECT_EQ(editor()->credentialInput("apiKey")->field()->text(), "sk-typed-once");
  EXPECT_TRUE(page->rows().isEmpty());
  EXPECT_FALSE(preferenceFile().contains(id.toUtf8())) << "a provider without its key was stored";
  EXPECT_TRUE(editor()->saveButton()->isEnabled()) << "the save can be tried again";
}

}  // namespace
}  // namespace app
