// Catalog loads as a send or a model-menu open does them: with the engine's secret cache, the
// secure store is asked once per name and then only after a write or when an entry ages out;
// without it every load costs one Secret Service round trip per provider and field.
// Run inside scripts/test-session (it needs the session's keyring).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace {

using namespace app;

struct Fixture {
  explicit Fixture(int providers) {
    QString list = "[";
    for (int i = 0; i < providers; ++i) {
      if (i) list += ",";
      list += QStringLiteral(R"({"id":"bench-%1","preset_id":"deepseek-cn","models":[{"id":"deepseek-v4-pro"},{"id":"m%1"}]})").arg(i);
    }
    list += "]";
    common::waitForTask(prefs.setString("settings.aiProviders", list));
  }
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
};

void loadCatalog(benchmark::State& state, bool cached) {
  Fixture fixture(static_cast<int>(state.range(0)));
  auto cache = cached ? std::make_shared<CloudSecretCache>() : nullptr;
  AiProviderCatalogRepository repository(fixture.prefs, fixture.secrets, cache);
  common::waitForTask(repository.load());  // the first load fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(common::waitForTask(repository.load()).providers.size());
  state.counters["providers"] = static_cast<double>(state.range(0));
}

void BM_CatalogLoadCached(benchmark::State& state) { loadCatalog(state, true); }
void BM_CatalogLoadUncached(benchmark::State& state) { loadCatalog(state, false); }

BENCHMARK(BM_CatalogLoadCached)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogLoadUncached)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
