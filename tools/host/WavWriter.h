// WavWriter: writes interleaved float samples as a 32-bit float WAV file.
#pragma once

#include <string>
#include <vector>

namespace qhost {

// frames x channels interleaved. False when the file cannot be written.
bool writeWavFloat(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate);

}  // namespace qhost
