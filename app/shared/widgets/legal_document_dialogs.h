#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;

namespace app::account {
class LegalDocumentStore;
struct LegalDocuments;
}

namespace app {

// Product details the information dialog shows.
struct AppLegalInfo {
  static QString supportEmail() { return QStringLiteral("support@tolvane.app"); }
  static QString website() { return QStringLiteral("https://tolvane.app"); }
  static QString versionLine() { return QStringLiteral("linux · w1.0.1"); }
};

// The body of an agreement dialog: loading dots, then the sections of the online text, or the
// failure text with a button that opens the agreement's web page.
class LegalDocumentView : public QWidget {
  Q_OBJECT

 public:
  LegalDocumentView(account::LegalDocumentStore& store, QString key, QWidget* parent = nullptr);
  enum class Phase { loading, failed, loaded };
  Phase phase() const { return phase_; }

 private:
  void showLoaded(const account::LegalDocuments& documents);
  void showFailed(const QUrl& page);

  Phase phase_ = Phase::loading;
};

// Opens the agreement "terms" or "privacy", read online.
void showLegalDocument(QWidget* context, account::LegalDocumentStore& store, const QString& key);
// The product name, version, the agreements and the contact lines.
void showAppLegalInfo(QWidget* context, account::LegalDocumentStore& store);

// "我已阅读并同意《用户协议》《隐私政策》" with a check box; the links open while it is disabled.
class LegalAgreementCheckbox : public QWidget {
  Q_OBJECT

 public:
  LegalAgreementCheckbox(account::LegalDocumentStore& store, std::function<void(bool)> onChanged,
                         QWidget* parent = nullptr);
  void setValue(bool value);
  bool value() const;
  void setEnabledBox(bool enabled);
  QCheckBox* box() const { return box_; }

 private:
  QCheckBox* box_;
};

}  // namespace app
