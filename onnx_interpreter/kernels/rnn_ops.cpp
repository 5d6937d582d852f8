#include "onnx_interpreter/kernels/rnn_ops.h"

#include "onnx_interpreter/kernels/unary_ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace onnxi {

namespace {

double sigmoid(double x) { return 1 / (std::exp(-x) + 1); }

std::string listText(const std::vector<std::string>& names)
{
    std::string s = "[";
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? ", " : "") + names[i];
    return s + "]";
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Elements [d * n, (d + 1) * n) of t as floats, or nothing when t is absent.
std::optional<std::vector<float>> dirSlice(const std::optional<Tensor>& t, int64_t d, int64_t n)
{
    if (!t)
        return std::nullopt;
    const FloatBuffer f = t->asFloatList();
    return std::vector<float>(f.begin() + d * n, f.begin() + (d + 1) * n);
}

// The working record of one direction.
struct RnnDir {
    int64_t T, Bt, I, H, G;
    std::vector<float> projection;  // (T * Bt) x (G * H): X times W transposed
    std::vector<float> R;
    std::optional<std::vector<float>> Wb, Rb;
    bool reverse;
    const std::vector<int64_t>* sequenceLens;

    int64_t lenOf(int64_t b) const { return sequenceLens ? (*sequenceLens)[b] : T; }

    // out[i] = projection + Wb + Rb + R[i] . h[offset..], summed in double.
    void gatePre(int64_t t, int64_t b, const std::vector<float>& h, int64_t offset, std::vector<float>& out) const
    {
        const float* p = projection.data() + (t * Bt + b) * G * H;
        for (int64_t i = 0; i < G * H; ++i) {
            double s = p[i];
            if (Wb)
                s += (*Wb)[i];
            if (Rb)
                s += (*Rb)[i];
            const float* r = R.data() + i * H;
            for (int64_t j = 0; j < H; ++j)
                s += static_cast<double>(h[offset + j]) * r[j];
            out[i] = static_cast<float>(s);
        }
    }
};

std::vector<float> inputProjection(const FloatBuffer& x, const float* w, int64_t rows, int64_t I, int64_t gateRows)
{
    std::vector<float> p(static_cast<size_t>(rows * gateRows));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t j = 0; j < gateRows; ++j) {
            double s = 0;
            for (int64_t k = 0; k < I; ++k)
                s += static_cast<double>(x[r * I + k]) * w[j * I + k];
            p[r * gateRows + j] = static_cast<float>(s);
        }
    return p;
}

void checkLength(const std::optional<Tensor>& t, int64_t want, const std::string& op, const char* what,
                 const std::string& shape)
{
    if (t && t->length() != want)
        throw ArgumentError(op + ": " + what + " " + shapeToString(t->shape) + " must hold " + shape + " = "
                            + std::to_string(want) + " values");
}

// The frame shared by the three cells: shapes, directions, sequence lengths, states and outputs.
// cell(dir, t, b, h, c, gateBuffer) overwrites h[b * H ..] (and c) with the new state.
template <class Cell>
std::vector<Tensor> runRecurrent(const RecurrentInputs& in, const RecurrentOptions& o, const std::string& op, int64_t G,
                                 bool hasCell, bool rbInFrame, Cell cell)
{
    if (o.clip && *o.clip != 0.0)
        throw UnsupportedError(op + ": clip attribute not supported");
    static const std::vector<std::string> rnn{"Tanh"}, gru{"Sigmoid", "Tanh"}, lstm{"Sigmoid", "Tanh", "Tanh"};
    checkDefaultActivations(o.activations, o.direction, op, G == 1 ? rnn : G == 3 ? gru : lstm);
    if (in.x.rank() < 3)
        throw ArgumentError(op + ": X " + shapeToString(in.x.shape) + " must be [seq_length, batch, input_size]");
    const int64_t T = in.x.shape[0], Bt = in.x.shape[1], I = in.x.shape[2], H = o.hiddenSize;
    const int64_t D = dirCount(o.direction);
    if (H < 1)
        throw ArgumentError(op + ": hidden_size " + std::to_string(H) + " must be at least 1");
    checkedCount({T, Bt, D, H}, "recurrent output");
    checkedCount({D, G * H, std::max<int64_t>(I, H)}, "recurrent weights");
    if (in.x.length() != T * Bt * I)
        throw ArgumentError(op + ": X " + shapeToString(in.x.shape) + " must have three dims");
    checkLength(in.w, D * G * H * I, op, "W", "[num_directions, gates * hidden_size, input_size]");
    checkLength(in.r, D * G * H * H, op, "R", "[num_directions, gates * hidden_size, hidden_size]");
    checkLength(in.b, D * 2 * G * H, op, "B", "[num_directions, 2 * gates * hidden_size]");
    checkLength(in.initialH, D * Bt * H, op, "initial_h", "[num_directions, batch, hidden_size]");
    checkLength(in.initialC, D * Bt * H, op, "initial_c", "[num_directions, batch, hidden_size]");
    checkLength(in.p, D * 3 * H, op, "P", "[num_directions, 3 * hidden_size]");
    std::optional<std::vector<int64_t>> lens;
    if (in.sequenceLens) {
        checkLength(in.sequenceLens, Bt, op, "sequence_lens", "[batch]");
        const Int64Buffer l = in.sequenceLens->asIntList();
        lens.emplace(l.begin(), l.end());
        for (int64_t v : *lens)
            if (v < 0 || v > T)
                throw ArgumentError(op + ": sequence length " + std::to_string(v) + " outside 0.."
                                    + std::to_string(T));
    }
    const FloatBuffer x = in.x.asFloatList(), w = in.w.asFloatList();
    Tensor Y = Tensor::zerosFloat({T, D, Bt, H}), Yh = Tensor::zerosFloat({D, Bt, H}), Yc = Tensor::zerosFloat({D, Bt, H});
    std::vector<float> gates(static_cast<size_t>(G * H));
    for (int64_t d = 0; d < D; ++d) {
        const auto bias = dirSlice(in.b, d, 2 * G * H);
        RnnDir dir{T,
                   Bt,
                   I,
                   H,
                   G,
                   inputProjection(x, w.data() + d * G * H * I, T * Bt, I, G * H),
                   *dirSlice(std::optional<Tensor>(in.r), d, G * H * H),
                   std::nullopt,
                   std::nullopt,
                   o.direction == "reverse" || d == 1,
                   lens ? &*lens : nullptr};
        if (bias) {
            dir.Wb.emplace(bias->begin(), bias->begin() + G * H);
            if (rbInFrame)
                dir.Rb.emplace(bias->begin() + G * H, bias->end());
        }
        std::vector<float> h = dirSlice(in.initialH, d, Bt * H).value_or(std::vector<float>(Bt * H, 0.0f));
        std::vector<float> c = dirSlice(in.initialC, d, Bt * H).value_or(std::vector<float>(Bt * H, 0.0f));
        const auto peep = dirSlice(in.p, d, 3 * H);
        for (int64_t j = 0; j < T; ++j)
            for (int64_t b = 0; b < Bt; ++b) {
                const int64_t L = dir.lenOf(b);
                if (j >= L)
                    continue;
                const int64_t t = dir.reverse ? L - 1 - j : j;
                cell(dir, bias, peep, t, b, h, c, gates);
                std::copy_n(h.begin() + b * H, H, Y.floatData.data() + ((t * D + d) * Bt + b) * H);
            }
        std::copy(h.begin(), h.end(), Yh.floatData.data() + d * Bt * H);
        std::copy(c.begin(), c.end(), Yc.floatData.data() + d * Bt * H);
    }
    if (hasCell)
        return {Y, Yh, Yc};
    return {Y, Yh};
}

}  // namespace

int64_t dirCount(const std::string& direction) { return direction == "bidirectional" ? 2 : 1; }

void checkDefaultActivations(const std::optional<std::vector<std::string>>& activations, const std::string& direction,
                             const std::string& op, const std::vector<std::string>& defaults)
{
    if (!activations)
        return;
    std::vector<std::string> expected = defaults;
    if (direction == "bidirectional")
        expected.insert(expected.end(), defaults.begin(), defaults.end());
    bool ok = activations->size() == expected.size();
    for (size_t i = 0; ok && i < expected.size(); ++i)
        ok = sameIgnoringCase((*activations)[i], expected[i]);
    if (!ok)
        throw UnsupportedError(op + ": only the default activations " + listText(defaults) + " are supported, got "
                               + listText(*activations));
}

using OptFloats = std::optional<std::vector<float>>;

std::vector<Tensor> opRNN(const RecurrentInputs& in, const RecurrentOptions& o)
{
    return runRecurrent(in, o, "RNN", 1, false, true,
                        [](const RnnDir& dir, const OptFloats&, const OptFloats&, int64_t t, int64_t b,
                           std::vector<float>& h, std::vector<float>&, std::vector<float>& a) {
                            dir.gatePre(t, b, h, b * dir.H, a);
                            for (int64_t k = 0; k < dir.H; ++k)
                                h[b * dir.H + k] = static_cast<float>(libTanh(a[k]));
                        });
}

std::vector<Tensor> opGRU(const RecurrentInputs& in, const RecurrentOptions& o)
{
    const bool linearBeforeReset = o.linearBeforeReset;
    std::vector<float> x, rh;
    return runRecurrent(in, o, "GRU", 3, false, false,
                        [&](const RnnDir& dir, const OptFloats& bias, const OptFloats&, int64_t t, int64_t b,
                            std::vector<float>& h, std::vector<float>&, std::vector<float>& zr) {
                            const int64_t H = dir.H;
                            const float* p = dir.projection.data() + (t * dir.Bt + b) * 3 * H;
                            const float* hb = h.data() + b * H;
                            auto rb = [&](int64_t i) { return bias ? static_cast<double>((*bias)[3 * H + i]) : 0.0; };
                            auto recur = [&](int64_t i, const float* state) {
                                double s = 0;
                                const float* r = dir.R.data() + i * H;
                                for (int64_t j = 0; j < H; ++j)
                                    s += static_cast<double>(state[j]) * r[j];
                                return s;
                            };
                            x.resize(static_cast<size_t>(3 * H));
                            for (int64_t i = 0; i < 3 * H; ++i)
                                x[i] = static_cast<float>(p[i] + (dir.Wb ? static_cast<double>((*dir.Wb)[i]) : 0.0));
                            for (int64_t i = 0; i < 2 * H; ++i)
                                zr[i] = static_cast<float>(sigmoid(x[i] + rb(i) + recur(i, hb)));
                            std::vector<double> n(static_cast<size_t>(H));
                            if (!linearBeforeReset) {
                                rh.resize(static_cast<size_t>(H));
                                for (int64_t k = 0; k < H; ++k)
                                    rh[k] = static_cast<float>(static_cast<double>(zr[H + k]) * hb[k]);
                                for (int64_t k = 0; k < H; ++k)
                                    n[k] = libTanh(x[2 * H + k] + (rb(2 * H + k) + recur(2 * H + k, rh.data())));
                            } else {
                                for (int64_t k = 0; k < H; ++k)
                                    n[k] = libTanh(x[2 * H + k] + zr[H + k] * (rb(2 * H + k) + recur(2 * H + k, hb)));
                            }
                            for (int64_t k = 0; k < H; ++k) {
                                const double z = zr[k];
                                h[b * H + k] = static_cast<float>((1 - z) * n[k] + z * h[b * H + k]);
                            }
                        });
}

std::vector<Tensor> opLSTM(const RecurrentInputs& in, const RecurrentOptions& o)
{
    return runRecurrent(in, o, "LSTM", 4, true, true,
                        [](const RnnDir& dir, const OptFloats&, const OptFloats& peep, int64_t t, int64_t b,
                           std::vector<float>& h, std::vector<float>& c, std::vector<float>& a) {
                            const int64_t H = dir.H;
                            dir.gatePre(t, b, h, b * H, a);
                            for (int64_t k = 0; k < H; ++k) {
                                const double cPrev = c[b * H + k];
                                const double pi = peep ? (*peep)[k] : 0.0, po = peep ? (*peep)[H + k] : 0.0,
                                             pf = peep ? (*peep)[2 * H + k] : 0.0;
                                const double i = sigmoid(a[k] + pi * cPrev);
                                const double f = sigmoid(a[2 * H + k] + pf * cPrev);
                                const double g = libTanh(a[3 * H + k]);
                                const double cNew = f * cPrev + i * g;
                                const double og = sigmoid(a[H + k] + po * cNew);
                                c[b * H + k] = static_cast<float>(cNew);
                                h[b * H + k] = static_cast<float>(og * libTanh(cNew));
                            }
                        });
}

}  // namespace onnxi
