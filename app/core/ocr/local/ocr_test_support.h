#pragma once

// Test and benchmark helpers: the real small model as an installed models-root folder, the real
// worker behind a bridge, and rendered text images.
#include <memory>
#include <optional>

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/ocr/local/ocr_pipeline.h"
#include "platform/engine/binary_messenger.h"
#include "worker/worker_test_support.h"

namespace app::testing {

// The digest-checked files of the small model, fetched by the bootstrap; empty when absent.
QString smallOcrModelSource();

// Copies the small model into `modelsRoot` as an installed version; gives the version folder,
// or an empty text (and `why`) when the bootstrap has not fetched the model.
QString installSmallOcrModel(const QString& modelsRoot, QString* why);

// The bridge on the real worker inside a CPU-capped job; `ready()` false (with `why`) where no
// job can be made.
class OcrWorkerEnvironment {
 public:
  OcrWorkerEnvironment();
  ~OcrWorkerEnvironment();
  bool ready() const { return bridge_ != nullptr; }
  const std::string& why() const { return why_; }
  NativeInferenceBridge& bridge() { return *bridge_; }
  InferenceResourceCoordinator& coordinator() { return coordinator_; }

 private:
  QTemporaryDir dir_;
  platform::BinaryMessenger appSide_;
  platform::BinaryMessenger hostSide_;
  InferenceResourceCoordinator coordinator_;
  std::optional<worker::testing::TestJob> job_;
  std::unique_ptr<NativeInferenceBridge> bridge_;
  std::string why_;
};

// The small model's loaded pipeline on the real worker, for a test suite: `pipeline` is null, and
// `why` says why, where the worker's job or the model is missing.
struct SmallOcrPipeline {
  SmallOcrPipeline();
  ~SmallOcrPipeline();
  OcrWorkerEnvironment env;
  QTemporaryDir models;
  QString folder;
  std::shared_ptr<NativeTensorRunner> runner;
  std::unique_ptr<OcrPipeline> pipeline;
  std::string why;
};

struct RenderedLine {
  QString text;
  int x;
  int y;
  int pixelSize;
};
// Black text on white (or the reverse with `dark`), Noto Sans CJK.
QImage renderOcrText(QSize size, const std::vector<RenderedLine>& lines, bool dark = false);
QString saveTempImage(const QTemporaryDir& dir, const QString& name, const QImage& image);

}  // namespace app::testing
