// WavWriter: RIFF header and data in one pass.
#include "tools/host/WavWriter.h"

#include <cstdint>
#include <cstdio>

namespace qhost {

namespace {

// Writes v little-endian, low byte first: 0x12345678 goes out as 78 56 34 12.
void put32(std::FILE* f, uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

// Writes 16 bits in the same little-endian order.
void put16(std::FILE* f, uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

}  // namespace

bool writeWavFloat(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate) {
  if (channels <= 0 || sampleRate <= 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The RIFF size written below is this data size plus the 36 header bytes that follow the first
  // eight.
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 3);  // IEEE float
  put16(f, static_cast<uint16_t>(channels));
  put32(f, static_cast<uint32_t>(sampleRate));
  // Byte rate and block align assume four-byte samples: stereo at 48000 Hz gives 384000 bytes per
  // second and 8 bytes per frame.
  put32(f, static_cast<uint32_t>(sampleRate * channels * 4));
  put16(f, static_cast<uint16_t>(channels * 4));
  put16(f, 32);
  std::fwrite("data", 1, 4, f);
  put32(f, dataBytes);
  const size_t written = std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), f);
  const bool ok = written == interleaved.size();
  // Success needs every sample written and the close to succeed, because fclose flushes data that
  // may still be buffered.
  return std::fclose(f) == 0 && ok;
}

}  // namespace qhost
