#include "app/core/ocr/local/ocr_test_support.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTimer>

#include "app/core/models/registry/model_pointer.h"
#include "app/core/ocr/local/ocr_dictionary.h"
#include "common/wait_for_task.h"

namespace app::testing {

namespace {

constexpr std::uint32_t kHardCap =
    platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap;
const char* const kSmallFiles[] = {"det.onnx", "rec.onnx", "cls.onnx", "keys.txt"};

}  // namespace

QString smallOcrModelSource() {
  const QString dir = qEnvironmentVariable("TOLVANE_DEPS_DIR") + "/rapidocr-3.10.0";
  return QFile::exists(dir + "/.complete") ? dir : QString();
}

QString installSmallOcrModel(const QString& modelsRoot, QString* why) {
  const QString source = smallOcrModelSource();
  if (source.isEmpty()) {
    *why = QStringLiteral("the small OCR model is not in the dependency cache (run scripts/bootstrap)");
    return {};
  }
  const QString modelDir = QDir(modelsRoot).filePath(modelFolderName("ocr/ppocrv6-small"));
  const QString versionDir = modelDir + "/ppocrv6-small-v3.9.2";
  QDir().mkpath(versionDir);
  for (const char* file : kSmallFiles) {
    const QString target = versionDir + "/" + file;
    QFile::remove(target);
    if (!QFile::copy(source + "/" + file, target)) {
      *why = "cannot copy " + QString::fromLatin1(file) + " into " + versionDir;
      return {};
    }
  }
  switchModelPointer(modelDir, "ppocrv6-small-v3.9.2", "ocr/ppocrv6-small");
  return versionDir;
}

OcrWorkerEnvironment::OcrWorkerEnvironment() {
  // Without the launcher the bridge would find no worker and fall back to a host channel that
  // nothing here answers.
  if (qEnvironmentVariableIsEmpty("TOLVANE_TEST_LAUNCHER")) {
    why_ = "TOLVANE_TEST_LAUNCHER (the capped worker launcher) is not set";
    return;
  }
  job_ = worker::testing::TestJob::make(kHardCap, 7000, &why_);
  if (!job_) return;
  qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job_->name()));
  qputenv("TOLVANE_TEST_WORKER_PROGRAM", QByteArray::fromStdString(worker::testing::workerProgram()));
  qputenv("QUORVEL_INFERENCE_WORKER", qgetenv("TOLVANE_TEST_LAUNCHER"));
  platform::BinaryMessenger::link(appSide_, hostSide_);
  NativeInferenceBridge::Options options;
  options.hostProgramDirectory = dir_.filePath("host");
  bridge_ = std::make_unique<NativeInferenceBridge>(appSide_, coordinator_, options);
}

OcrWorkerEnvironment::~OcrWorkerEnvironment() {
  if (bridge_) common::waitForTask(bridge_->dispose());
  bridge_.reset();
  // Let the worker be reaped before its job is removed.
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
}

SmallOcrPipeline::SmallOcrPipeline() {
  if (!env.ready()) {
    why = env.why();
    return;
  }
  QString missing;
  folder = installSmallOcrModel(models.path(), &missing);
  if (folder.isEmpty()) {
    why = missing.toStdString();
    return;
  }
  runner = std::make_shared<NativeTensorRunner>(env.bridge(), folder, std::nullopt);
  pipeline = std::make_unique<OcrPipeline>(runner, ocrPipelineDescriptor("ocr/ppocrv6-small")->spec,
                                           readOcrDictionary(folder + "/keys.txt"));
  common::waitForTask(pipeline->load());
}

SmallOcrPipeline::~SmallOcrPipeline() {
  pipeline.reset();
  runner.reset();
}

QImage renderOcrText(QSize size, const std::vector<RenderedLine>& lines, bool dark) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(dark ? QColor(30, 30, 30) : Qt::white);
  QPainter painter(&image);
  painter.setPen(dark ? QColor(230, 230, 230) : Qt::black);
  for (const auto& line : lines) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(line.pixelSize);
    painter.setFont(font);
    painter.drawText(line.x, line.y + line.pixelSize, line.text);
  }
  return image;
}

QString saveTempImage(const QTemporaryDir& dir, const QString& name, const QImage& image) {
  const QString path = dir.filePath(name);
  image.save(path, "PNG");
  return path;
}

}  // namespace app::testing
