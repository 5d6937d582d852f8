#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace platform {

// The widget an engine draws into. The host or the multi-window facility places it in a window;
// the app puts its content into it with setContent().
class EngineView : public QWidget {
  Q_OBJECT
 public:
  explicit EngineView(QWidget* parent = nullptr);

  // Replaces the current content (which is deleted); the view owns the new one.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // Runs once, on the loop turn after the next frame. A hidden view paints nothing, so its frame
  // counts as done once its layout is settled; that lets a window start hidden and be shown by its
  // first-frame callback.
  void addNextFrameCallback(std::function<void()> callback);
  // Asks for a frame now, even if nothing changed.
  void forceRedraw();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleFrame();
  void frameDone();
  void runFrameCallbacks();

  QWidget* content_ = nullptr;
  std::vector<std::function<void()>> frameCallbacks_;
  bool hiddenFrameQueued_ = false;
};

}  // namespace platform
