#pragma once

#include <cstddef>
#include <vector>

namespace onnxi {

// At least `floats` floats of scratch for this thread, kept between calls (a fresh buffer would fault its pages in
// every time); each Tag (a type of the caller's own) has a buffer of its own.
template <class Tag>
float* threadBuffer(size_t floats)
{
    thread_local std::vector<float> buffer;
    if (buffer.size() < floats)
        buffer.resize(floats);
    return buffer.data();
}

}  // namespace onnxi
