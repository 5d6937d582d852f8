#include <gtest/gtest.h>

#include <cmath>

#include "onnx_interpreter/model/onnx_model.h"
#include "onnx_interpreter/pool/gemm_pool.h"
#include "onnx_interpreter/test_support/fixture_models.h"

using namespace onnxi;

namespace {

Tensor F(std::vector<float> v, Shape s) { return Tensor::fromFloat(FloatBuffer(std::move(v)), std::move(s)); }

std::vector<double> values(const Tensor& t)
{
    std::vector<double> v;
    for (int64_t i = 0; i < t.length(); ++i)
        v.push_back(t.getD(i));
    return v;
}

std::shared_ptr<OnnxModel> load(const std::string& name) { return OnnxModel::fromBytes(fixtures::fixtureBytes(name)); }

std::vector<std::string> opTypes(const OnnxModel& m)
{
    std::vector<std::string> ops;
    for (const auto& n : const_cast<OnnxModel&>(m).executor().nodes())
        ops.push_back(n->opType);
    return ops;
}

}  // namespace

TEST(ControlFlow, IfTakesTheBranchByConditionAndSeesOuterValues)
{
    auto model = load("if.onnx");
    const std::vector<std::pair<float, double>> cases{{0.5f, -1}, {1.0f, 2}, {-3.0f, 2}, {NAN, -1}};
    for (auto [cond, want] : cases) {
        const auto out = model->run({{"cond", Tensor::scalarFloat(cond)}, {"x", F({1, 1}, {2})}}, {"y"});
        EXPECT_EQ(out[0].second.getD(0), want) << cond;
    }
}

TEST(ControlFlow, LoopCarriesValuesAndStacksScanOutputs)
{
    auto model = load("loop.onnx");
    const auto out = model->run({{"M", Tensor::scalarInt(3)}, {"v0", F({0, 10}, {2})}}, {"v_final", "scans"});
    EXPECT_EQ(values(out[0].second), (std::vector<double>{3, 13}));  // 0 + 1 + 2 added
    EXPECT_EQ(out[1].second.shape, (Shape{3, 2}));
    for (int64_t trips : {0, -1}) {
        const auto none = model->run({{"M", Tensor::scalarInt(trips)}, {"v0", F({0, 10}, {2})}}, {"v_final", "scans"});
        EXPECT_EQ(values(none[0].second), (std::vector<double>{0, 10}));
        EXPECT_EQ(none[1].second.shape, Shape{0});
    }
}

TEST(ControlFlow, ScanReversesInputsAndOutputs)
{
    const Tensor X = F({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, {4, 3});
    const auto out = load("scan_reverse.onnx")->run({{"s0", F({0, 0, 0}, {3})}, {"X", X}}, {"s", "Y"});
    EXPECT_EQ(values(out[0].second), (std::vector<double>{6, 6, 6}));
    EXPECT_EQ(out[1].second.getD(0), 3);  // the body saw row 3 first
    const auto both = load("scan_reverse_both.onnx")->run({{"s0", F({0, 0, 0}, {3})}, {"X", X}}, {"s", "Y"});
    EXPECT_EQ(values(both[1].second), values(X));
}

TEST(PatternFusion, GeluFusesOnlyWithinTolerances)
{
    EXPECT_EQ(opTypes(*load("gelu_fused.onnx")), std::vector<std::string>{"_FusedGelu"});
    EXPECT_EQ(opTypes(*load("gelu_divisor_1414.onnx")).size(), 5u);
    EXPECT_EQ(opTypes(*load("gelu_half_50001.onnx")).size(), 5u);
    const auto fused = load("gelu_fused.onnx")->run({{"x", F({-1, 0, 1, 2}, {4})}}, {"y"});
    const auto plain = load("gelu_divisor_1414.onnx")->run({{"x", F({-1, 0, 1, 2}, {4})}}, {"y"});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(fused[0].second.getD(i), plain[0].second.getD(i), 1e-3);
}

TEST(PatternFusion, ChainsBecomeOneNodeOnlyWhenIntermediatesAreUnshared)
{
    EXPECT_EQ(opTypes(*load("add_relu.onnx")), std::vector<std::string>{"_FusedAddRelu"});
    EXPECT_EQ(opTypes(*load("add_relu_shared.onnx")), (std::vector<std::string>{"Add", "Relu"}));
    EXPECT_EQ(values(load("add_relu.onnx")->run({{"x", F({0, 0, 0, 0}, {4})}}, {"y"})[0].second),
              (std::vector<double>{1, 0, 2, 0}));
    EXPECT_EQ(opTypes(*load("rms.onnx")), std::vector<std::string>{"_FusedRMSNorm"});
    const auto rms = load("rms.onnx")->run({{"x", F({1, 1, 1, 1, 2, 2, 2, 2}, {2, 4})}}, {"y"})[0].second;
    EXPECT_NEAR(rms.getD(7), 4.0, 1e-5);
    EXPECT_EQ(opTypes(*load("glu.onnx")), std::vector<std::string>{"_FusedGlu"});
    EXPECT_NEAR(load("glu.onnx")->run({{"x", F({2, 4, 0, 0, 1, 1, 1, 1}, {2, 4})}}, {"y"})[0].second.getD(1), 2, 1e-6);
    auto sdpa = load("sdpa.onnx");
    ASSERT_EQ(opTypes(*sdpa), std::vector<std::string>{"_FusedSDPA"});
    EXPECT_EQ(AttrMap(*sdpa->executor().nodes()[0]).getFloat("scale"), 0.125);
}

TEST(ConstantFolding, ShapeChainFoldsAndConstantsBecomeInitializers)
{
    auto model = load("fold.onnx");
    EXPECT_EQ(opTypes(*model), (std::vector<std::string>{"Cast", "Add"}));
    const auto out = model->run({{"X", F({2}, {1})}}, {"y", "k"});
    EXPECT_EQ(values(out[0].second), std::vector<double>{9});  // 2 + dimension 1 of W (7)
    EXPECT_EQ(values(out[1].second), (std::vector<double>{5, 6}));
}

TEST(GraphExecution, NodeFailuresNameTheNode)
{
    try {
        load("if.onnx")->run({{"cond", Tensor::zerosFloat({0})}, {"x", F({1, 1}, {2})}}, {"y"});
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "ONNX graph execution failed at node \"\" (op=If): Condition tensor is empty");
    }
}

// One thread: the matrix workers' halves; more: the product's loop shared with the loop helpers.
TEST(MatrixPool, PooledMatMulEqualsTheDispatchAndDisposeIsSafe)
{
    Tensor a = Tensor::zerosFloat({1, 128, 384});
    for (int64_t i = 0; i < a.length(); ++i)
        a.floatData[i] = static_cast<float>((i % 17) - 8) / 8.0f;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        auto model = load("matmul_384x1536.onnx");
        const auto direct = model->run({{"A", a}}, {"Y"})[0].second;
        model->parallelize(threads);
        EXPECT_TRUE(model->executor().hasPool());
        const auto pooled = model->runAsync({{"A", a}}, {"Y"}).get()[0].second;
        EXPECT_EQ(pooled.shape, (Shape{1, 128, 1536}));
        EXPECT_EQ(values(pooled), values(direct));
        model->dispose();
        EXPECT_FALSE(model->executor().hasPool());
        EXPECT_EQ(values(model->run({{"A", a}}, {"Y"})[0].second), values(direct));
    }
}

TEST(MatrixPool, SplitsColumnsAndFailsOutstandingProductsOnDispose)
{
    FloatBuffer w(2 * 7);
    for (int64_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<float>(i);
    auto pool = GemmPool::spawn({{"w", {w, 2, 7}}});
    const PartitionedWeight* p = pool->weight("w");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->counts[0], 4);
    EXPECT_EQ(p->colStart(1), 4);
    FloatBuffer a(std::vector<float>{1, 1});
    EXPECT_EQ(pool->matmul("w", a, 1).get()[6], 6 + 13);
    pool->dispose();
    EXPECT_THROW(pool->matmul("w", a, 1).get(), StateError);
}
