#include "app/features/settings/third_party_notices.h"

#include <QCoreApplication>

namespace app {

// The files are named in app/features/settings/CMakeLists.txt, which copies them.
const QList<ThirdPartyNotice>& thirdPartyNotices() {
  static const QList<ThirdPartyNotice> notices{
      {QStringLiteral("Qt 6"), QStringLiteral("窗口、界面与网络"), QStringLiteral("LGPL-3.0"), QStringLiteral("qt.txt")},
      {QStringLiteral("ONNX Runtime"), QStringLiteral("本地 OCR 推理"), QStringLiteral("MIT"), QStringLiteral("onnxruntime.txt")},
      {QStringLiteral("llama.cpp"), QStringLiteral("本地翻译模型推理"), QStringLiteral("MIT"), QStringLiteral("llama.cpp.txt")},
      {QStringLiteral("OpenCC"), QStringLiteral("简繁中文转换"), QStringLiteral("Apache-2.0"), QStringLiteral("opencc.txt")},
      {QStringLiteral("PaddleOCR 模型（RapidOCR 分发）"), QStringLiteral("内置 OCR 检测与识别模型"), QStringLiteral("Apache-2.0"),
       QStringLiteral("ocr-models.txt")},
      {QStringLiteral("Inter"), QStringLiteral("界面西文字体"), QStringLiteral("OFL-1.1"), QStringLiteral("inter.txt")},
      {QStringLiteral("Noto Sans CJK"), QStringLiteral("界面中文字体"), QStringLiteral("OFL-1.1"), QStringLiteral("noto-cjk.txt")},
  };
  return notices;
}

QString installedNoticesFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/data/notices"); }

}  // namespace app
