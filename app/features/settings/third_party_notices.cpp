#include "app/features/settings/third_party_notices.h"

#include <QCoreApplication>
#include <QStringList>

namespace app {

namespace {

// The versions the build found (app/features/settings/CMakeLists.txt); empty when it could not tell.
#ifndef TOLVANE_NOTICE_VERSION_QT
#define TOLVANE_NOTICE_VERSION_QT ""
#endif
#ifndef TOLVANE_NOTICE_VERSION_ONNXRUNTIME
#define TOLVANE_NOTICE_VERSION_ONNXRUNTIME ""
#endif
#ifndef TOLVANE_NOTICE_LLAMA_COMMIT
#define TOLVANE_NOTICE_LLAMA_COMMIT ""
#endif
#ifndef TOLVANE_NOTICE_LLAMA_PACKAGE
#define TOLVANE_NOTICE_LLAMA_PACKAGE ""
#endif
#ifndef TOLVANE_NOTICE_OPENCC_LIBRARY
#define TOLVANE_NOTICE_OPENCC_LIBRARY ""
#endif
#ifndef TOLVANE_NOTICE_OPENCC_DICTIONARIES
#define TOLVANE_NOTICE_OPENCC_DICTIONARIES ""
#endif
#ifndef TOLVANE_NOTICE_VERSION_RAPIDOCR
#define TOLVANE_NOTICE_VERSION_RAPIDOCR ""
#endif
#ifndef TOLVANE_NOTICE_VERSION_INTER
#define TOLVANE_NOTICE_VERSION_INTER ""
#endif
#ifndef TOLVANE_NOTICE_VERSION_NOTO_CJK
#define TOLVANE_NOTICE_VERSION_NOTO_CJK ""
#endif

// "main（note）", or whichever of the two is known.
QString versionWith(const char* main, const QString& note) {
  const QString text = QString::fromUtf8(main);
  if (text.isEmpty() || note.isEmpty()) return text.isEmpty() ? note : text;
  return text + QStringLiteral("（") + note + QStringLiteral("）");
}

QString prefixed(const QString& prefix, const char* version) {
  const QString text = QString::fromUtf8(version);
  return text.isEmpty() ? QString() : prefix + text;
}

}  // namespace

// The files are named in app/features/settings/CMakeLists.txt, which copies them and finds the versions.
const QList<ThirdPartyNotice>& thirdPartyNotices() {
  static const QList<ThirdPartyNotice> notices{
      {QStringLiteral("Qt 6"), QStringLiteral("窗口、界面与网络"), QStringLiteral("LGPL-3.0"), QStringLiteral("qt.txt"),
       QString::fromUtf8(TOLVANE_NOTICE_VERSION_QT)},
      {QStringLiteral("ONNX Runtime"), QStringLiteral("本地 OCR 推理"), QStringLiteral("MIT"), QStringLiteral("onnxruntime.txt"),
       QString::fromUtf8(TOLVANE_NOTICE_VERSION_ONNXRUNTIME)},
      {QStringLiteral("llama.cpp"), QStringLiteral("本地翻译模型推理"), QStringLiteral("MIT"), QStringLiteral("llama.cpp.txt"),
       versionWith(TOLVANE_NOTICE_LLAMA_COMMIT, prefixed(QStringLiteral("node-llama-cpp "), TOLVANE_NOTICE_LLAMA_PACKAGE))},
      {QStringLiteral("OpenCC"), QStringLiteral("简繁中文转换"), QStringLiteral("Apache-2.0"), QStringLiteral("opencc.txt"),
       versionWith(TOLVANE_NOTICE_OPENCC_LIBRARY, prefixed(QStringLiteral("词典 "), TOLVANE_NOTICE_OPENCC_DICTIONARIES))},
      {QStringLiteral("PaddleOCR 模型（RapidOCR 分发）"), QStringLiteral("内置 OCR 检测与识别模型"), QStringLiteral("Apache-2.0"),
       QStringLiteral("ocr-models.txt"), prefixed(QStringLiteral("RapidOCR "), TOLVANE_NOTICE_VERSION_RAPIDOCR)},
      {QStringLiteral("Inter"), QStringLiteral("界面西文字体"), QStringLiteral("OFL-1.1"), QStringLiteral("inter.txt"),
       QString::fromUtf8(TOLVANE_NOTICE_VERSION_INTER)},
      {QStringLiteral("Noto Sans CJK"), QStringLiteral("界面中文字体"), QStringLiteral("OFL-1.1"), QStringLiteral("noto-cjk.txt"),
       QString::fromUtf8(TOLVANE_NOTICE_VERSION_NOTO_CJK)},
  };
  return notices;
}

QString installedNoticesFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/data/notices"); }

namespace {

// A Debian machine-readable copyright file (copyright-format 1.0) as plain text: paragraphs
// without the header paragraph and comments; continuation lines lose their one-space indent and
// " ." becomes an empty line.
QString debianCopyrightAsText(const QString& text) {
  QStringList out;
  QStringList paragraph;
  bool header = true;  // the first paragraph names the format, the upstream name and the source
  const auto flush = [&] {
    if (paragraph.isEmpty()) return;
    if (!header) {
      if (!out.isEmpty()) out << QString();
      out << paragraph;
    }
    header = false;
    paragraph.clear();
  };
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1Char('#'))) continue;
    if (line.trimmed().isEmpty()) {
      flush();
      continue;
    }
    if (line.front().isSpace()) {
      const QString rest = line.mid(1);
      paragraph << (rest.trimmed() == QLatin1String(".") ? QString() : rest);
    } else {
      paragraph << line;
    }
  }
  flush();
  return out.join(QLatin1Char('\n'));
}

bool isDebianCopyright(const QString& text) {
  return text.startsWith(QLatin1String("Format: ")) && text.left(200).contains(QLatin1String("copyright-format"));
}

}  // namespace

QString thirdPartyNoticeText(const ThirdPartyNotice& notice, const QString& fileText) {
  QStringList head{notice.name};
  if (!notice.version.isEmpty()) head << QStringLiteral("版本：") + notice.version;
  head << QStringLiteral("许可：") + notice.licence;
  head << QStringLiteral("用途：") + notice.use;
  const QString body = isDebianCopyright(fileText) ? debianCopyrightAsText(fileText) : fileText.trimmed();
  return head.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + body + QLatin1Char('\n');
}

}  // namespace app
