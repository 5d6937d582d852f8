// Linked into the tests that run once per vector build: a build that this processor lacks skips every test, so
// that its run never passes on a narrower build in its place.
#include <gtest/gtest.h>

#include "onnx_interpreter/kernels/vector_builds.h"

namespace {

class VectorBuildSkip : public testing::Environment {
public:
    void SetUp() override
    {
        if (onnxi::requestedVectorBuild() > onnxi::processorVectorBuild())
            GTEST_SKIP() << "this processor lacks the vector build TOLVANE_VECTOR_BUILD="
                         << std::getenv("TOLVANE_VECTOR_BUILD") << " asks for";
    }
};

[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new VectorBuildSkip);

}  // namespace
