// Runs the fuzz entry over the committed corpus, random bytes and mutations of valid messages, so
// a normal build exercises the decoder on hostile input without libFuzzer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

#include "platform/engine/standard_codec.h"
#include "platform/engine/standard_method_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace platform {
namespace {

using common::Json;

void feed(const QByteArray& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

TEST(StandardCodecFuzzReplay, CommittedCorpus) {
  const QDir dir(QString::fromLocal8Bit(qgetenv("CODEC_CORPUS_DIR")));
  const auto files = dir.entryInfoList(QDir::Files);
  ASSERT_FALSE(files.isEmpty()) << "no corpus in " << dir.path().toStdString();
  for (const auto& info : files) {
    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
    feed(file.readAll());
  }
}

TEST(StandardCodecFuzzReplay, RandomBytesAndMutationsOfValidMessages) {
  std::mt19937 rng(20261215);
  const QByteArray seeds[] = {
      StandardMessageCodec::encode(Json{{"a", {1, 2.5, "x", nullptr, true}}, {"b", Json::binary({1, 2, 3})}}),
      StandardMethodCodec::encodeMethodCall({"toolWindow.groupReady", {{"groupId", "g1"}, {"revision", 3}}}),
      StandardMethodCodec::encodeErrorEnvelope({"HISTORY_REVISION_CONFLICT", "stale", {{"revision", 2}}}),
      StandardMethodCodec::encodeSuccessEnvelope(Json::array({Json::object(), std::string(300, 'q')})),
  };
  for (int i = 0; i < 20000; ++i) {
    QByteArray bytes;
    if (i % 2 == 0) {
      bytes.resize(static_cast<qsizetype>(rng() % 64));
      for (char& c : bytes) c = static_cast<char>(rng());
    } else {
      bytes = seeds[rng() % std::size(seeds)];
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const auto at = static_cast<qsizetype>(rng() % bytes.size());
        switch (rng() % 3) {
          case 0: bytes[at] = static_cast<char>(rng()); break;
          case 1: bytes.truncate(at); break;
          default: bytes.insert(at, static_cast<char>(rng())); break;
        }
      }
    }
    feed(bytes);
  }
}

}  // namespace
}  // namespace platform
