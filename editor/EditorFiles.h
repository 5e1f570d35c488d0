// EditorFiles: the editor's three small per-user files ("hints-lang.txt", "tour-done.txt",
// "first-run-done.txt") in the per-user data folder, beside "presets.txt" and the memory files.
// They are tiny, replaced whole (mode 0600, in folders this code makes 0700) and never locked;
// every editor reads them once, on its first frames, without blocking and only when they are
// regular files. Nothing is reported when a write fails. [editor-thread]
#pragma once

#include <string>

namespace qlui {

// <user data folder>/hints-lang.txt
std::string hintsLangFilePath();
// The folder of hintsLangFilePath() (cut after its last '/' or '\'), then "tour-done.txt".
std::string tourFilePath();
// The same folder, then "first-run-done.txt".
std::string firstRunFilePath();
// Creates every missing folder level above the file named by path, outermost first, each new
// one mode 0700 whatever the umask (platform::createMissingFolders); a folder that exists keeps
// its mode, and nothing is made among levels of the instrument's that another user owns.
void ensureConfigDir(const std::string& path);
// "done\n" into the tour file and the first-run file.
void saveTourDone();
void saveFirstRunDone();
// The language's two-letter code (kLangCodes) and a line feed into "hints-lang.txt";
// a language outside 0..5 writes nothing.
void saveHintLanguage(int language);
// Whether the file opens for reading (its content does not matter).
bool fileOpensForReading(const std::string& path);
// Up to maxBytes bytes from the start of the file; empty when it does not open or is not a
// regular file.
std::string readFileHead(const std::string& path, size_t maxBytes);

}  // namespace qlui
