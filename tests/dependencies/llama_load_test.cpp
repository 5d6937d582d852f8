#include <ggml-backend.h>
#include <llama.h>

#include <gtest/gtest.h>

#include <string>

TEST(Llama, InitialisesBackendAndListsDevices) {
  llama_backend_init();
  ASSERT_GT(ggml_backend_dev_count(), 0u);
  bool cpu = false;
  for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = ggml_backend_dev_get(i);
    ASSERT_NE(ggml_backend_dev_name(device), nullptr);
    if (ggml_backend_dev_type(device) == GGML_BACKEND_DEVICE_TYPE_CPU) cpu = true;
  }
  EXPECT_TRUE(cpu) << "the CPU backend is always built";
  llama_backend_free();
}
