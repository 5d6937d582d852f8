#pragma once

#include <gtest/gtest.h>

#include "app/core/ai/gateway/testing/llama_server_process.h"

namespace app::ai::testing {

// A fixture whose suite shares one llama.cpp server. Its tests are skipped when the server is not
// built or does not start; a derived SetUp calls this one first and returns when IsSkipped().
class LlamaServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  static LlamaServerProcess& server() { return *server_; }

 private:
  static LlamaServerProcess* server_;
};

}  // namespace app::ai::testing
