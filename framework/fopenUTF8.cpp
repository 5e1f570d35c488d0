// fopenUTF8: plain fopen; null arguments give null.
#include "framework/fopenUTF8.h"

FILE* fopenUTF8(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}
