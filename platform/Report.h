// Report: the one road by which a failure the user must hear of leaves the program (the memory
// could not be saved, a file was moved aside). It goes to standard error unless the module's
// host offers a log of its own, which then takes it.
#pragma once

#include <string>

namespace quillimore::platform {

enum class Severity { Warning, Error };

// A sink takes one message (one line, no line break). [any-thread]: a sink must be thread-safe.
using ReportSink = void (*)(Severity severity, const char* message);

// Sends message to the sink, or to standard error when none is set. Never on the audio thread
// (it may take a lock and write). [main-thread] or [editor-thread]
void report(Severity severity, const std::string& message);

// Sets the sink; null restores standard error. [any-thread]
void setReportSink(ReportSink sink);

// Reports a failure of the thing named key once, however often it is retried (the memory
// file is retried on every idle tick), until reportRecovered(key) says it worked again.
void reportOnce(Severity severity, const std::string& key, const std::string& message);
void reportRecovered(const std::string& key);

} // namespace quillimore::platform
