#include <gtest/gtest.h>

#include <cmath>

#include "onnx_interpreter/kernels/rnn_ops.h"
#include "onnx_interpreter/test_support/tensor_literals.h"

using namespace onnxi;
using namespace onnxi::tensor_literals;

namespace {

using Doubles = std::vector<double>;
using Names = std::vector<std::string>;

double sig(double x) { return 1 / (1 + std::exp(-x)); }

// A one-unit, one-input layer: W = w, R = r per gate.
RecurrentInputs scalarLayer(std::vector<float> x, Shape xShape, std::vector<float> w, std::vector<float> r)
{
    const auto g = static_cast<int64_t>(w.size());
    return {F(std::move(x), std::move(xShape)), F(std::move(w), {1, g, 1}), F(std::move(r), {1, g, 1}), {}, {}, {}, {},
            {}};
}

RecurrentOptions hidden1()
{
    RecurrentOptions o;
    o.hiddenSize = 1;
    return o;
}

template <class F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(Recurrent, ActivationListsAndClip)
{
    struct Case {
        std::string op, direction;
        Names activations;
        const char* error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"RNN", "forward", {"tanh"}, ""},
        {"RNN", "bidirectional", {"Tanh"}, "RNN: only the default activations [Tanh] are supported, got [Tanh]"},
        {"RNN", "bidirectional", {"Tanh", "TANH"}, ""},
        {"GRU", "forward", {"Sigmoid", "Relu"},
         "GRU: only the default activations [Sigmoid, Tanh] are supported, got [Sigmoid, Relu]"},
        {"LSTM", "reverse", {"sigmoid", "tanh", "tanh"}, ""},
    };
    const Names defaults1{"Tanh"}, defaults3{"Sigmoid", "Tanh"}, defaults4{"Sigmoid", "Tanh", "Tanh"};
    for (const Case& c : cases) {
        const Names& defaults = c.op == "RNN" ? defaults1 : c.op == "GRU" ? defaults3 : defaults4;
        const std::string got = messageOf([&] { checkDefaultActivations(c.activations, c.direction, c.op, defaults); });
        EXPECT_EQ(got, *c.error ? c.error : "no error");
    }
    RecurrentOptions o = hidden1();
    o.clip = 0.0;
    EXPECT_NO_THROW(opRNN(scalarLayer({1}, {1, 1, 1}, {1}, {0}), o));
    o.clip = 1.0;
    EXPECT_EQ(messageOf([&] { opLSTM(scalarLayer({1}, {1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}), o); }),
              "LSTM: clip attribute not supported");
}

TEST(RNN, SequenceLengthsDirectionsAndSaturation)
{
    // Two batch entries over three steps, lengths 3 and 1; h' = tanh(x + 0.5 h).
    RecurrentInputs in = scalarLayer({0.1f, 25, 0.2f, 7, 0.3f, 7}, {3, 2, 1}, {1}, {0.5f});
    in.sequenceLens = I({3, 1});
    const std::vector<Tensor> fwd = opRNN(in, hidden1());
    const double h1 = std::tanh(0.1f), h2 = std::tanh(0.2f + 0.5 * static_cast<float>(h1)),
                 h3 = std::tanh(0.3f + 0.5 * static_cast<float>(h2));
    EXPECT_EQ(fwd[0].shape, (Shape{3, 1, 2, 1}));
    const Doubles y = values(fwd[0]);
    EXPECT_NEAR(y[0], h1, 1e-6);
    EXPECT_NEAR(y[2], h2, 1e-6);
    EXPECT_NEAR(y[4], h3, 1e-6);
    EXPECT_EQ(y[1], 1.0);  // tanh of 25 saturates exactly
    EXPECT_EQ(y[3], 0.0);  // the short entry has no steps 1 and 2
    EXPECT_EQ(y[5], 0.0);
    EXPECT_EQ(values(fwd[1]), (Doubles{y[4], 1.0}));

    RecurrentOptions rev = hidden1();
    rev.direction = "reverse";
    const Doubles r = values(opRNN(in, rev)[0]);
    const double g3 = std::tanh(0.3f), g2 = std::tanh(0.2f + 0.5 * static_cast<float>(g3));
    EXPECT_NEAR(r[4], g3, 1e-6);
    EXPECT_NEAR(r[2], g2, 1e-6);
    EXPECT_EQ(r[1], 1.0);  // the short entry is processed at time 0 only
    EXPECT_EQ(r[3], 0.0);
}

TEST(RNN, BidirectionalRunsTheSecondDirectionBackwards)
{
    RecurrentInputs in{F({0.1f, 0.2f}, {2, 1, 1}), F({1, 1}, {2, 1, 1}), F({0.5f, 0.5f}, {2, 1, 1}), {}, {}, {}, {}, {}};
    RecurrentOptions o = hidden1();
    o.direction = "bidirectional";
    const std::vector<Tensor> out = opRNN(in, o);
    EXPECT_EQ(out[0].shape, (Shape{2, 2, 1, 1}));
    const double back1 = std::tanh(0.2f), back0 = std::tanh(0.1f + 0.5 * static_cast<float>(back1));
    const Doubles y = values(out[0]);
    EXPECT_NEAR(y[1], back0, 1e-6);  // Y[0, 1]: after consuming times 1 and 0
    EXPECT_NEAR(y[3], back1, 1e-6);
    EXPECT_NEAR(values(out[1])[1], back0, 1e-6);
}

TEST(RNN, ZeroLengthKeepsTheInitialStateAndOddDirectionsRunForward)
{
    RecurrentInputs in = scalarLayer({0.5f}, {1, 1, 1}, {1}, {0});
    in.sequenceLens = I({0});
    in.initialH = F({0.25f}, {1, 1, 1});
    const std::vector<Tensor> out = opRNN(in, hidden1());
    EXPECT_EQ(values(out[0]), (Doubles{0}));
    EXPECT_EQ(values(out[1]), (Doubles{0.25}));
    RecurrentOptions sideways = hidden1();
    sideways.direction = "sideways";
    EXPECT_EQ(opRNN(scalarLayer({0.5f}, {1, 1, 1}, {1}, {0}), sideways)[0].shape, (Shape{1, 1, 1, 1}));
}

TEST(RNN, RejectsSizesThatWouldReadOutsideTheData)
{
    RecurrentInputs longer = scalarLayer({0.5f}, {1, 1, 1}, {1}, {0});
    longer.sequenceLens = I({2});
    EXPECT_THROW(opRNN(longer, hidden1()), ArgumentError);
    EXPECT_THROW(opRNN(scalarLayer({0.5f}, {1, 1, 1}, {1, 1}, {0}), hidden1()), ArgumentError);
    RecurrentInputs shortState = scalarLayer({0.5f, 1}, {1, 2, 1}, {1}, {0});
    shortState.initialH = F({0}, {1, 1, 1});
    EXPECT_THROW(opRNN(shortState, hidden1()), ArgumentError);
    RecurrentOptions none;
    EXPECT_THROW(opRNN(scalarLayer({0.5f}, {1, 1, 1}, {1}, {0}), none), ArgumentError);
}

TEST(GRU, LinearBeforeResetMovesTheResetGate)
{
    // Gates z, r, h with W = (0.3, 0.6, 1), R = (0.2, 0.4, 0.8), recurrence biases (0, 0, 0.5), h0 = 0.5.
    RecurrentInputs in = scalarLayer({1}, {1, 1, 1}, {0.3f, 0.6f, 1}, {0.2f, 0.4f, 0.8f});
    in.b = F({0, 0, 0, 0, 0, 0.5f}, {1, 6});
    in.initialH = F({0.5f}, {1, 1, 1});
    const double z = sig(0.3f + 0.2f * 0.5), r = sig(0.6f + 0.4f * 0.5);
    const double nAfter = std::tanh(1 + (0.5 + 0.8f * static_cast<float>(static_cast<float>(r) * 0.5)));
    const double nBefore = std::tanh(1 + static_cast<float>(r) * (0.5 + 0.8f * 0.5));
    auto expect = [&](double n) { return (1 - static_cast<float>(z)) * n + static_cast<float>(z) * 0.5; };
    RecurrentOptions o = hidden1();
    EXPECT_NEAR(values(opGRU(in, o)[1])[0], expect(nAfter), 1e-6);
    o.linearBeforeReset = true;
    EXPECT_NEAR(values(opGRU(in, o)[1])[0], expect(nBefore), 1e-6);
}

TEST(LSTM, GatesInIofcOrderWithPeepholes)
{
    // Gate order i, o, f, c; only the input projection feeds the gates (R = 0).
    RecurrentInputs in = scalarLayer({1}, {1, 1, 1}, {0.5f, -0.5f, 2, 0.25f}, {0, 0, 0, 0});
    const double i = sig(0.5), o = sig(-0.5), g = std::tanh(0.25);
    const std::vector<Tensor> plain = opLSTM(in, hidden1());
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_NEAR(values(plain[2])[0], i * g, 1e-6);  // zero initial cell
    EXPECT_NEAR(values(plain[1])[0], o * std::tanh(i * g), 1e-6);

    in.initialC = F({1}, {1, 1, 1});
    in.p = F({0.1f, 0.2f, 0.3f}, {1, 3});
    const double ip = sig(0.5 + 0.1f), fp = sig(2 + 0.3f), c = fp * 1 + ip * g, op = sig(-0.5 + 0.2f * c);
    const std::vector<Tensor> peep = opLSTM(in, hidden1());
    EXPECT_NEAR(values(peep[2])[0], c, 1e-6);
    EXPECT_NEAR(values(peep[1])[0], op * std::tanh(c), 1e-6);
}

}  // namespace
