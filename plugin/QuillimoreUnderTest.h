// QuillimoreUnderTest: the instance class of the modules' test builds, and `ModulePlug`, the
// class a module's create function makes (Quillimore itself in the real modules).
#pragma once

#if defined(QUILLIMORE_TEST_HOOKS)
#include <cstdlib>
#include <stdexcept>
#include <string>
#endif

#include "plugin/Quillimore.h"

namespace quillimore {

#if defined(QUILLIMORE_TEST_HOOKS)
// Only in the test builds of the modules, which are never installed: the tests name a temporary
// store folder and a region of their own, so no test touches a real user's memory or files.
// Without both names no instance is made. The real modules never compile this class, so they
// read no test environment variable. [main-thread]
class QuillimoreUnderTest final : public Quillimore {
public:
    explicit QuillimoreUnderTest(const iplug::InstanceInfo& info)
        : Quillimore(info, required("QUILLIMORE_TEST_STORE"), required("QUILLIMORE_TEST_REGION")) {}

private:
    static std::string required(const char* name) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0) throw std::runtime_error("test build without test folders");
        return value;
    }
};
using ModulePlug = QuillimoreUnderTest;
#else
using ModulePlug = Quillimore;
#endif

}  // namespace quillimore
