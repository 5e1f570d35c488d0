// ClapHostLog: the program's reports (platform::report) go to the log of a CLAP host that
// offers one, instead of standard error where a host's user would never look.
#pragma once

struct clap_host;

namespace iplug {

// [main-thread] An instance joins with its host at init and leaves at destroy. While any joined
// host offers "clap.log", reports go to the log of the first of them; when none is left they go
// to standard error again. A host without the extension changes nothing.
void clapHostLogJoin(const clap_host* host);
void clapHostLogLeave(const clap_host* host);

}  // namespace iplug
