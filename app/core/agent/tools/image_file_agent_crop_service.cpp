#include "app/core/agent/tools/image_file_agent_crop_service.h"

#include <QFileInfo>
#include <QImage>

#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"

namespace app {

ImageCrop ImageFileAgentCropService::crop(const QString& imagePath, std::int64_t x, std::int64_t y, std::int64_t width,
                                          std::int64_t height, const QString& outputPath, bool overwrite,
                                          const common::CancelToken& cancellation) const {
  if (!QFileInfo(imagePath).isFile()) throwToolRefusal("sourceNotFound", QStringLiteral("源图片不存在"));
  if (width < 1 || height < 1 || x < 0 || y < 0) throwToolRefusal("invalidCrop", QStringLiteral("裁剪区域必须使用非负坐标和正数尺寸"));
  if (QFileInfo::exists(outputPath) && !overwrite) {
    throwToolRefusal("alreadyExists", QStringLiteral("目标图片已存在，请明确指定 overwrite=true"));
  }
  const QImage image = readImageByContent(imagePath);
  if (image.isNull()) throwToolRefusal("invalidImage", QStringLiteral("源文件不是可识别的图片"));
  // Compared as differences, so huge coordinates cannot overflow.
  if (width > image.width() || height > image.height() || x > image.width() - width || y > image.height() - height) {
    throwToolRefusal("cropOutOfBounds", QStringLiteral("裁剪区域超出源图片边界：%1×%2").arg(image.width()).arg(image.height()));
  }
  if (cancellation.isCancelled()) throwToolRefusal("cancelled", QStringLiteral("任务已取消"));
  writePngAtomically(outputPath, image.copy(int(x), int(y), int(width), int(height)));
  return {outputPath, width, height, x, y};
}

}  // namespace app
