// A plain LZHUF codec to check the optimised one against: the published algorithm step by step,
// with the arrays, loops and bit-at-a-time input and output as the algorithm states them and none
// of the shortcuts of share/units32/LZH.cpp. It shares no code with it, so a fault of the model that
// encoder and decoder share there shows as a difference here. Slow; for tests and fuzzing only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace referencelzh {

// The complete code of input, with its last partial byte; the text buffer starts at zero.
std::vector<uint8_t> Compress(const uint8_t* data, size_t size);
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& input) {
    return Compress(input.data(), input.size());
}

// Decodes until at least size bytes are out (a last match may run on); zero bits past the code.
std::vector<uint8_t> Expand(const uint8_t* code, size_t codeSize, int64_t size);
inline std::vector<uint8_t> Expand(const std::vector<uint8_t>& code, int64_t size) {
    return Expand(code.data(), code.size(), size);
}

} // namespace referencelzh
