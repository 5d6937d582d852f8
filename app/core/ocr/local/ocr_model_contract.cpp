#include "app/core/ocr/local/ocr_model_contract.h"

namespace app {

QStringList OcrModelContract::resolveOutputName(const QStringList& sessionOutputs) const {
  const QStringList accepted = acceptedOutputNames();
  QStringList matches;
  for (const auto& output : sessionOutputs)
    if (accepted.contains(output)) matches.append(output);
  return matches;
}

const OcrModelContract& OcrModelContract::detector() {
  static const OcrModelContract contract{"det.onnx", "x", {1, 3, -1, -1}, "fetch_name_0", {}};
  return contract;
}

const OcrModelContract& OcrModelContract::classifier() {
  static const OcrModelContract contract{
      "cls.onnx", "x", {1, 3, -1, -1}, "save_infer_model/scale_0.tmp_1", {"fetch_name_0"}};
  return contract;
}

const OcrModelContract& OcrModelContract::recognizer() {
  static const OcrModelContract contract{"rec.onnx", "x", {1, 3, 48, -1}, "fetch_name_0", {}};
  return contract;
}

QString bracketList(const QStringList& items) { return "[" + items.join(", ") + "]"; }

QString bracketList(const std::vector<qint64>& items) {
  QStringList parts;
  for (const auto item : items) parts.append(QString::number(item));
  return bracketList(parts);
}

}  // namespace app
