#include "onnx_interpreter/kernels/stft_ops.h"

#include <cmath>
#include <vector>

namespace onnxi {

Tensor opSTFT(const Tensor& signal, int64_t frameStep, const std::optional<Tensor>& window,
              std::optional<int64_t> frameLength, bool onesided)
{
    if (signal.rank() != 2 && !(signal.rank() == 3 && signal.shape[2] == 1))
        throw UnsupportedError("STFT: only real signals [B, L] or [B, L, 1] supported, got "
                               + shapeToString(signal.shape));
    if (frameStep < 1)
        throw ArgumentError("STFT: frame_step " + std::to_string(frameStep) + " must be at least 1");
    if (!frameLength && !window)
        throw ArgumentError("STFT: neither frame_length nor a window gives the frame length");
    const int64_t B = signal.shape[0], L = signal.shape[1];
    const int64_t N = frameLength ? *frameLength : window->length();
    if (N < 1 || N > L)
        throw ArgumentError("STFT: frame length " + std::to_string(N) + " must lie in 1.." + std::to_string(L));
    if (window && window->length() < N)
        throw ArgumentError("STFT: window of " + std::to_string(window->length()) + " values for frames of "
                            + std::to_string(N));
    const int64_t F = (L - N) / frameStep + 1, K = onesided ? N / 2 + 1 : N;
    Tensor out = Tensor::zerosFloat({B, F, K, 2});
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<double> cosT(static_cast<size_t>(N)), sinT(static_cast<size_t>(N)), frame(static_cast<size_t>(N));
    for (int64_t i = 0; i < N; ++i) {
        cosT[i] = std::cos(static_cast<double>(i) * -kTwoPi / static_cast<double>(N));
        sinT[i] = std::sin(static_cast<double>(i) * -kTwoPi / static_cast<double>(N));
    }
    const FloatBuffer x = signal.asFloatList();
    std::optional<FloatBuffer> w;
    if (window)
        w = window->asFloatList();
    float* dst = out.floatData.data();
    for (int64_t b = 0; b < B; ++b)
        for (int64_t f = 0; f < F; ++f) {
            const float* src = x.data() + b * L + f * frameStep;
            for (int64_t l = 0; l < N; ++l)
                frame[l] = w ? static_cast<double>(src[l]) * (*w)[l] : src[l];
            for (int64_t k = 0; k < K; ++k) {
                double re = 0, im = 0;
                int64_t index = 0;
                for (int64_t l = 0; l < N; ++l) {
                    re += frame[l] * cosT[index];
                    im += frame[l] * sinT[index];
                    index += k;
                    if (index >= N)
                        index -= N;
                }
                *dst++ = static_cast<float>(re);
                *dst++ = static_cast<float>(im);
            }
        }
    return out;
}

}  // namespace onnxi
