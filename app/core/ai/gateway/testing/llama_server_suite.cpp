#include "app/core/ai/gateway/testing/llama_server_suite.h"

namespace app::ai::testing {

LlamaServerProcess* LlamaServerSuite::server_ = nullptr;

void LlamaServerSuite::SetUpTestSuite() {
  server_ = new LlamaServerProcess;
  if (!server_->start()) TearDownTestSuite();
}

void LlamaServerSuite::TearDownTestSuite() {
  delete server_;
  server_ = nullptr;
}

void LlamaServerSuite::SetUp() {
  if (!server_) GTEST_SKIP() << "llama-server is not built (scripts/bootstrap builds it) or did not start";
}

}  // namespace app::ai::testing
