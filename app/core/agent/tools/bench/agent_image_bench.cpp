// The blocking work of one image tool call on a 1920 x 1080 PNG, as the thread pool runs it:
// decode, cut or draw, encode and write. Crop of 800 x 600; annotate with a mosaic, a blur, a mask
// and a rectangle of 400 x 300 each; a 16-sample CSV palette.
#include "app/core/agent/tools/ai_agent_image_codec.h"
#include "app/core/agent/tools/image_color_agent_service.h"
#include "app/core/agent/tools/image_file_agent_annotation_service.h"
#include "app/core/agent/tools/image_file_agent_crop_service.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace app;
using common::Json;

struct Fixture {
  QTemporaryDir dir;
  QString source = dir.filePath("shot.png");
  Fixture() {
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    image.save(source, "PNG");
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_Crop(benchmark::State& state) {
  const ImageFileAgentCropService service;
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.crop(fixture().source, 500, 200, 800, 600, fixture().dir.filePath("crop.png"), true));
  }
}
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond);

void BM_Annotate(benchmark::State& state) {
  const ImageFileAgentAnnotationService service;
  const auto rect = [](const char* type, int x, int y) {
    return Json::object({{"type", type}, {"x", x}, {"y", y}, {"width", 400}, {"height", 300}});
  };
  const Json marks = Json::array({rect("mosaic", 50, 50), rect("blur", 500, 50), rect("mask", 50, 500), rect("rect", 500, 500)});
  const std::vector<ImageOperation> operations = *decodeImageOperations(marks);
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.annotate(fixture().source, operations, fixture().dir.filePath("marked.png"), true));
  }
}
BENCHMARK(BM_Annotate)->Unit(benchmark::kMillisecond);

void BM_PaletteExport(benchmark::State& state) {
  const ImageColorAgentService service;
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.exportPalette(fixture().source, fixture().dir.filePath("p.csv"), "csv", true, {}));
  }
}
BENCHMARK(BM_PaletteExport)->Unit(benchmark::kMillisecond);

}  // namespace
