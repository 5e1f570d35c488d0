# Default compiler flags per build type. CMake reads this file (CMAKE_USER_MAKE_RULES_OVERRIDE)
# before it fills its cache, so these are only the starting values: flags a user gives on the
# command line (-DCMAKE_CXX_FLAGS_RELEASE=...) or edits in the cache are kept as given.
# -O2 everywhere: the hot loops are explicitly vectorised (dsp/kernels); the engine's worst case
# measured the same at -O3 (within the noise of a shared machine), and the rest only grows.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g")
