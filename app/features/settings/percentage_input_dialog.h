#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace app {

class AppDialog;

struct PercentageInputParams {
  QString title;
  double value = 0;  // a fraction; the field starts with it in whole percent
  double min = 0;    // accepted percentages, both ends included
  double max = 100;
};

// One "%" text field in the dialog frame; submitting closes with the number only when it parses,
// is finite and lies in the range, and otherwise keeps the dialog open without a message.
class PercentageInputDialog : public QWidget {
  Q_OBJECT

 public:
  explicit PercentageInputDialog(PercentageInputParams params, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  // The accepted number for a text, or none.
  std::optional<double> parse(const QString& text) const;
  void submit();
  // The frame with "取消" and "确定"; it owns the editor.
  static AppDialog* inFrame(PercentageInputDialog* editor);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyTheme();

  PercentageInputParams params_;
  QLineEdit* field_;
};

// Percent 10 to 100 for the tool-window opacity, or none.
QFuture<std::optional<double>> showCustomToolWindowOpacityDialog(QWidget* context, double opacity);
// Percent 0 to 90 for the capture frame's transparency, or none.
QFuture<std::optional<double>> showCaptureSelectionOpacityDialog(QWidget* context, double transparency);

}  // namespace app
