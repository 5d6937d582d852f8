#include "onnx_interpreter/kernels/attention_ops.h"

#include <cmath>
#include <limits>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/kernels/matmul_ops.h"

namespace onnxi {
namespace {

// Softmax of one row of scores in place: max, exponentials, double sum, scaling by 1 / sum.
void softmaxRow(float* row, int64_t n)
{
    double m = -std::numeric_limits<double>::infinity();
    for (int64_t j = 0; j < n; ++j)
        if (row[j] > m)
            m = row[j];
    double z = 0;
    for (int64_t j = 0; j < n; ++j) {
        const double e = std::exp(row[j] - m);
        row[j] = static_cast<float>(e);
        z += e;
    }
    const double inv = 1 / z;
    for (int64_t j = 0; j < n; ++j)
        row[j] = static_cast<float>(row[j] * inv);
}

void requireRank(const Tensor& t, int64_t rank, const char* what)
{
    if (t.rank() != rank)
        throw ArgumentError(std::string(what) + " must have rank " + std::to_string(rank) + ", got "
                            + shapeToString(t.shape));
}

struct BiasView {
    FloatBuffer data;
    int64_t W = 1, S = 0, T = 0;
    bool present = false;
    float at(int64_t b, int64_t h, int64_t r, int64_t c) const { return data[((b * W + h % W) * S + r) * T + c]; }
};

BiasView biasView(const std::optional<Tensor>& bias, int64_t B, int64_t S, int64_t T, const char* op)
{
    BiasView v;
    if (!bias)
        return v;
    const Tensor& t = *bias;
    if (t.rank() != 4 || t.shape[0] != B || t.shape[1] < 1 || t.shape[2] != S || t.shape[3] != T)
        throw ArgumentError(std::string(op) + ": attention bias " + shapeToString(t.shape) + " does not match [" +
                            std::to_string(B) + ", W, " + std::to_string(S) + ", " + std::to_string(T) + "]");
    v.data = t.asFloatList();
    v.W = t.shape[1];
    v.S = S;
    v.T = T;
    v.present = true;
    return v;
}

}  // namespace

Tensor opFusedSDPA(const Tensor& q, const Tensor& k, const Tensor& v, const Tensor& mask, double scale)
{
    Tensor scores = opMatMul(q, k);
    const int64_t T = scores.shape.back();
    const FloatBuffer m = mask.asFloatList();
    const bool perKey = mask.rank() > 0 && mask.shape.back() == T;
    const Shape rowsShape(scores.shape.begin(), scores.shape.end() - 1);
    const Shape maskRows = mask.rank() > 0 ? Shape(mask.shape.begin(), mask.shape.end() - 1) : Shape{};
    if (maskRows.size() > rowsShape.size() || !shapeEq(broadcastShape(rowsShape, maskRows), rowsShape))
        throw ArgumentError("_FusedSDPA: mask " + shapeToString(mask.shape) + " does not broadcast to scores "
                            + shapeToString(scores.shape));
    const int64_t maskLast = mask.rank() > 0 ? mask.shape.back() : 0;
    if (m.size() < 1)
        throw ArgumentError("_FusedSDPA: empty mask");
    const int64_t rows = shapeProduct(rowsShape);
    BroadcastWalker w(rowsShape, {&maskRows});
    float* sc = scores.floatData.data();
    for (int64_t r = 0; r < rows; ++r, w.next()) {
        const int64_t base = w.offset(0) * maskLast;
        float* row = sc + r * T;
        for (int64_t j = 0; j < T; ++j)
            row[j] = static_cast<float>(row[j] * scale + m[base + (perKey ? j : 0)]);
        softmaxRow(row, T);
    }
    return opMatMul(scores, v);
}

Tensor opMultiHeadAttention(const Tensor& query, const Tensor& key, const Tensor& value,
                            const std::optional<Tensor>& bias, int64_t N, std::optional<double> scaleIn)
{
    requireRank(query, 3, "MultiHeadAttention query");
    requireRank(key, 3, "MultiHeadAttention key");
    requireRank(value, 3, "MultiHeadAttention value");
    if (N == 0)
        throw ArgumentError("MultiHeadAttention: integer division by zero (num_heads 0)");
    const int64_t B = query.shape[0], S = query.shape[1], hidden = query.shape[2];
    const int64_t H = hidden / N, T = key.shape[1];
    if (N < 0 || H * N != hidden || key.shape[0] != B || value.shape[0] != B || key.shape[2] != hidden
        || value.shape[2] != hidden || value.shape[1] != T)
        throw ArgumentError("MultiHeadAttention: widths of query " + shapeToString(query.shape) + ", key "
                            + shapeToString(key.shape) + " and value " + shapeToString(value.shape)
                            + " do not match " + std::to_string(N) + " heads");
    const double scale = scaleIn.value_or(1 / std::sqrt(double(H)));
    const FloatBuffer qd = query.asFloatList(), kd = key.asFloatList(), vd = value.asFloatList();
    const BiasView bv = biasView(bias, B, S, T, "MultiHeadAttention");
    std::vector<float> qb(S * H), kt(H * T), vb(T * H), sc(S * T), ho(S * H);
    FloatBuffer out(checkedCount({B, S, hidden}, "MultiHeadAttention"));
    for (int64_t b = 0; b < B; ++b)
        for (int64_t n = 0; n < N; ++n) {
            for (int64_t s = 0; s < S; ++s)
                for (int64_t h = 0; h < H; ++h)
                    qb[s * H + h] = qd[(b * S + s) * hidden + n * H + h];
            for (int64_t t = 0; t < T; ++t)
                for (int64_t h = 0; h < H; ++h) {
                    kt[h * T + t] = kd[(b * T + t) * hidden + n * H + h];
                    vb[t * H + h] = vd[(b * T + t) * hidden + n * H + h];
                }
            matmulKernel(qb.data(), 0, kt.data(), 0, sc.data(), 0, S, H, T);
            for (int64_t s = 0; s < S; ++s) {
                float* row = sc.data() + s * T;
                for (int64_t t = 0; t < T; ++t)
                    row[t] = static_cast<float>(row[t] * scale + (bv.present ? bv.at(b, n, s, t) : 0.0f));
                softmaxRow(row, T);
            }
            matmulKernel(sc.data(), 0, vb.data(), 0, ho.data(), 0, S, T, H);
            for (int64_t s = 0; s < S; ++s)
                for (int64_t h = 0; h < H; ++h)
                    out[(b * S + s) * hidden + n * H + h] = ho[s * H + h];
        }
    return Tensor::fromFloat(out, {B, S, hidden});
}

Tensor opRotaryEmbedding(const Tensor& x, const Tensor& positionIds, const Tensor& cosCache, const Tensor& sinCache,
                         bool interleaved, int64_t numHeads, int64_t rotaryEmbeddingDim)
{
    requireRank(cosCache, 2, "RotaryEmbedding cos cache");
    if (!shapeEq(cosCache.shape, sinCache.shape))
        throw ArgumentError("RotaryEmbedding: cos cache " + shapeToString(cosCache.shape) + " and sin cache "
                            + shapeToString(sinCache.shape) + " differ");
    const int64_t C = cosCache.shape[1], positions = cosCache.shape[0];
    const int64_t R = rotaryEmbeddingDim >= 1 ? rotaryEmbeddingDim : 2 * C;
    int64_t B, N, S, H;
    if (x.rank() == 4) {
        B = x.shape[0], N = x.shape[1], S = x.shape[2], H = x.shape[3];
    } else if (x.rank() == 3) {
        B = x.shape[0], S = x.shape[1];
        const int64_t hidden = x.shape[2];
        H = numHeads >= 1 ? hidden / numHeads : R;
        if (H <= 0 || hidden % H != 0)
            throw ArgumentError("RotaryEmbedding: hidden width " + std::to_string(hidden)
                                + " is not a multiple of the head size " + std::to_string(H));
        N = hidden / H;
    } else {
        throw ArgumentError("RotaryEmbedding: input must have rank 3 or 4, got " + shapeToString(x.shape));
    }
    if (R > H || R % 2 != 0 || R / 2 > C)
        throw ArgumentError("RotaryEmbedding: rotary dimension " + std::to_string(R) + " does not fit head size "
                            + std::to_string(H) + " and cache width " + std::to_string(C));
    const bool sharedIds = positionIds.rank() == 1;
    if (positionIds.length() != (sharedIds ? S : B * S))
        throw ArgumentError("RotaryEmbedding: position ids " + shapeToString(positionIds.shape) + " do not match "
                            + std::to_string(B) + " x " + std::to_string(S));
    const FloatBuffer in = x.asFloatList(), cs = cosCache.asFloatList(), sn = sinCache.asFloatList();
    FloatBuffer out(x.length());
    std::copy(in.begin(), in.end(), out.begin());
    const int64_t half = R / 2;
    for (int64_t b = 0; b < B; ++b)
        for (int64_t s = 0; s < S; ++s) {
            const int64_t pos = positionIds.getI(sharedIds ? s : b * S + s);
            if (pos < 0 || pos >= positions)
                throw ArgumentError("RotaryEmbedding: position " + std::to_string(pos) + " is outside the cache of "
                                    + std::to_string(positions) + " rows");
            for (int64_t n = 0; n < N; ++n) {
                const int64_t base = x.rank() == 4 ? ((b * N + n) * S + s) * H : (b * S + s) * N * H + n * H;
                for (int64_t l = 0; l < half; ++l) {
                    const int64_t i0 = interleaved ? 2 * l : l, i1 = interleaved ? 2 * l + 1 : half + l;
                    const double c = cs[pos * C + l], si = sn[pos * C + l];
                    const double x0 = in[base + i0], x1 = in[base + i1];
                    out[base + i0] = static_cast<float>(x0 * c - x1 * si);
                    out[base + i1] = static_cast<float>(x1 * c + x0 * si);
                }
            }
        }
    return Tensor::fromFloat(out, x.shape);
}

std::vector<Tensor> opGroupQueryAttention(const Tensor& queryIn, const Tensor& keyIn, const Tensor& value,
                                          const std::optional<Tensor>& bias, const std::optional<Tensor>& cosCache,
                                          const std::optional<Tensor>& sinCache, bool doRotary, bool interleaved,
                                          int64_t N, int64_t KN, const std::optional<Tensor>& pastKey,
                                          const std::optional<Tensor>& pastValue, std::optional<double> scaleIn,
                                          double softcap, int64_t localWindowSize)
{
    if (softcap != 0 || std::isnan(softcap) || localWindowSize > 0)
        throw UnsupportedError("GroupQueryAttention: softcap / local_window not supported");
    requireRank(queryIn, 3, "GroupQueryAttention query");
    requireRank(keyIn, 3, "GroupQueryAttention key");
    requireRank(value, 3, "GroupQueryAttention value");
    if (N == 0 || KN == 0)
        throw ArgumentError("GroupQueryAttention: integer division by zero (head count 0)");
    const int64_t B = queryIn.shape[0], S = queryIn.shape[1], hidden = queryIn.shape[2];
    const int64_t H = hidden / N, G = N / KN;
    if (N < 0 || KN < 0 || H * N != hidden || G * KN != N || !shapeEq(keyIn.shape, value.shape)
        || keyIn.shape[0] != B || keyIn.shape[1] != S || keyIn.shape[2] != KN * H)
        throw ArgumentError("GroupQueryAttention: widths of query " + shapeToString(queryIn.shape) + " and key "
                            + shapeToString(keyIn.shape) + " do not match " + std::to_string(N) + "/"
                            + std::to_string(KN) + " heads");
    const int64_t P = pastKey && pastKey->rank() == 4 ? pastKey->shape[2] : 0;
    if (P > 0) {
        if (!pastValue)
            throw ArgumentError("GroupQueryAttention: past key given without past value");
        const Shape want{B, KN, P, H};
        if (!shapeEq(pastKey->shape, want) || !shapeEq(pastValue->shape, want))
            throw ArgumentError("GroupQueryAttention: past key/value must be " + shapeToString(want));
    }
    const int64_t A = P + S;
    Tensor query = queryIn, key = keyIn;
    if (doRotary) {
        if (!cosCache || !sinCache)
            throw ArgumentError("GroupQueryAttention: do_rotary needs cos_cache and sin_cache");
        Int64Buffer pos(S);
        for (int64_t s = 0; s < S; ++s)
            pos[s] = P + s;
        const Tensor ids = Tensor::fromInt64(pos, {S});
        query = opRotaryEmbedding(query, ids, *cosCache, *sinCache, interleaved, N);
        key = opRotaryEmbedding(key, ids, *cosCache, *sinCache, interleaved, KN);
    }
    if (!query.isFloat() || !key.isFloat())
        throw ArgumentError("GroupQueryAttention: query and key must be float32");
    const double scale = scaleIn.value_or(1 / std::sqrt(double(H)));
    const FloatBuffer vd = value.asFloatList();
    const BiasView bv = biasView(bias, B, S, A, "GroupQueryAttention");
    FloatBuffer pk(checkedCount({B, KN, A, H}, "GroupQueryAttention")), pv(pk.size());
    const FloatBuffer pastK = P > 0 ? pastKey->asFloatList() : FloatBuffer();
    const FloatBuffer pastV = P > 0 ? pastValue->asFloatList() : FloatBuffer();
    const float* kd = key.floatData.data();
    for (int64_t b = 0; b < B; ++b)
        for (int64_t h = 0; h < KN; ++h) {
            for (int64_t p = 0; p < P; ++p)
                for (int64_t e = 0; e < H; ++e) {
                    pk[((b * KN + h) * A + p) * H + e] = pastK[((b * KN + h) * P + p) * H + e];
                    pv[((b * KN + h) * A + p) * H + e] = pastV[((b * KN + h) * P + p) * H + e];
                }
            for (int64_t s = 0; s < S; ++s)
                for (int64_t e = 0; e < H; ++e) {
                    pk[((b * KN + h) * A + P + s) * H + e] = kd[(b * S + s) * KN * H + h * H + e];
                    pv[((b * KN + h) * A + P + s) * H + e] = vd[(b * S + s) * KN * H + h * H + e];
                }
        }
    const float* qd = query.floatData.data();
    std::vector<float> qb(S * H), kt(H * A), sc(S * A), ho(S * H);
    FloatBuffer out(checkedCount({B, S, hidden}, "GroupQueryAttention"));
    for (int64_t b = 0; b < B; ++b)
        for (int64_t n = 0; n < N; ++n) {
            const int64_t kh = n / G;
            for (int64_t s = 0; s < S; ++s)
                for (int64_t e = 0; e < H; ++e)
                    qb[s * H + e] = qd[(b * S + s) * hidden + n * H + e];
            const float* keyBlock = pk.data() + (b * KN + kh) * A * H;
            for (int64_t a = 0; a < A; ++a)
                for (int64_t e = 0; e < H; ++e)
                    kt[e * A + a] = keyBlock[a * H + e];
            matmulKernel(qb.data(), 0, kt.data(), 0, sc.data(), 0, S, H, A);
            for (int64_t r = 0; r < S; ++r) {
                float* row = sc.data() + r * A;
                const int64_t visible = P + r + 1;
                for (int64_t a = 0; a < visible; ++a)
                    row[a] = static_cast<float>(row[a] * scale + (bv.present ? bv.at(b, n, r, a) : 0.0f));
                softmaxRow(row, visible);
                for (int64_t a = visible; a < A; ++a)
                    row[a] = 0.0f;
            }
            matmulKernel(sc.data(), 0, pv.data(), (b * KN + kh) * A * H, ho.data(), 0, S, A, H);
            for (int64_t s = 0; s < S; ++s)
                for (int64_t e = 0; e < H; ++e)
                    out[(b * S + s) * hidden + n * H + e] = ho[s * H + e];
        }
    return {Tensor::fromFloat(out, {B, S, hidden}), Tensor::fromFloat(pk, {B, KN, A, H}),
            Tensor::fromFloat(pv, {B, KN, A, H})};
}

}  // namespace onnxi
