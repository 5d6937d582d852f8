#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>

#include "app/core/foundation/storage/prefs.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/range_file_server.h"

namespace app {

// The same bytes for the same size, so that a digest can be written down once.
inline QByteArray seededBytes(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.bounded(256));
  return bytes;
}

// The model folders and downloads of one engine for a test: a temporary folder with the models
// root and the preference file, and a loopback server that offers a 3 MB model at "/model.onnx".
struct ModelDownloadTestStack {
  // Once the test's application exists; the models root is made by the test.
  void startDownloads() {
    server.setBody("/model.onnx", model);
    options.alternates = &alternates;
    options.freeSpace = [](const QString&) { return std::optional<qint64>(100LL << 30); };
    options.timeouts.receive = std::chrono::seconds(10);
    downloads = std::make_unique<ModelDownloadManager>(tables, verifier, options);
  }

  QTemporaryDir dir;
  const QString root = dir.filePath("models");
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  tolvane::test::RangeFileServer server;
  const QByteArray model = seededBytes(3'000'000);
  std::map<QString, QString> alternates;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{root, caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager::Options options;
  std::unique_ptr<ModelDownloadManager> downloads;
};

}  // namespace app
