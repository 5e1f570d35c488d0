// EditorFiles: paths and whole-file writes of the editor's small files.
#include "editor/EditorFiles.h"

#include <cstring>

#include "panel/texts/Languages.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/UserFolder.h"

namespace qlui {
namespace {

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folderPart(const std::string& path) {
    const size_t p = lastSeparator(path);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Like every file in the data folder: the user's alone (0600), never written through a FIFO
// or a link that stands under its name.
void writeWhole(const std::string& path, const char* bytes, size_t n) {
    ensureConfigDir(path);
    quillimore::platform::replaceFile(path, bytes, n);
}

}  // namespace

std::string hintsLangFilePath() { return quillimore::platform::userDataFolder() + "/hints-lang.txt"; }

std::string tourFilePath() { return folderPart(hintsLangFilePath()) + "tour-done.txt"; }

std::string firstRunFilePath() { return folderPart(hintsLangFilePath()) + "first-run-done.txt"; }

void ensureConfigDir(const std::string& path) {
    // A new account may have no ~/.local/share yet: the memory's first save is not waited for.
    const size_t p = lastSeparator(path);
    if (p == std::string::npos || p == 0) return;
    quillimore::platform::createMissingFolders(path.substr(0, p));
}

void saveTourDone() { writeWhole(tourFilePath(), "done\n", 5); }

void saveFirstRunDone() { writeWhole(firstRunFilePath(), "done\n", 5); }

void saveHintLanguage(int language) {
    if (language < 0 || language >= kLanguageCount) return;
    std::string text = kLangCodes[language];
    text += '\n';
    writeWhole(hintsLangFilePath(), text.data(), text.size());
}

// Both without blocking: a FIFO under one of these names would otherwise hang the editor's
// first frames, and with them the host closing the editor.
bool fileOpensForReading(const std::string& path) { return quillimore::platform::canOpenForReading(path); }

std::string readFileHead(const std::string& path, size_t maxBytes) {
    std::string out;
    quillimore::platform::readRegularFile(path, out, maxBytes);
    return out;
}

}  // namespace qlui
