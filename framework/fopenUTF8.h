// fopenUTF8: opens a file by a UTF-8 path. On Linux paths are bytes, so this is fopen.
#pragma once

#include <cstdio>

FILE* fopenUTF8(const char* path, const char* mode);
