// EditorFiles: paths and whole-file writes of the editor's small files.
#include "editor/EditorFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "framework/fopenUTF8.h"
#include "panel/texts/Languages.h"
#include "platform/UserFolder.h"

namespace qlui {
namespace {

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folderPart(const std::string& path) {
    const size_t p = lastSeparator(path);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

void writeWhole(const std::string& path, const char* bytes, size_t n) {
    ensureConfigDir(path);
    FILE* f = fopenUTF8(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
}

}  // namespace

std::string hintsLangFilePath() { return quillimore::platform::userDataFolder() + "/hints-lang.txt"; }

std::string tourFilePath() { return folderPart(hintsLangFilePath()) + "tour-done.txt"; }

std::string firstRunFilePath() { return folderPart(hintsLangFilePath()) + "first-run-done.txt"; }

void ensureConfigDir(const std::string& path) {
    const size_t p = lastSeparator(path);
    if (p == std::string::npos) return;
    const std::string parent = path.substr(0, p);
    const size_t q = lastSeparator(parent);
    if (q != std::string::npos && q > 0) ::mkdir(parent.substr(0, q).c_str(), 0755);  // the maker's
    if (!parent.empty()) ::mkdir(parent.c_str(), 0755);                               // the product's
}

void saveTourDone() { writeWhole(tourFilePath(), "done\n", 5); }

void saveFirstRunDone() { writeWhole(firstRunFilePath(), "done\n", 5); }

void saveHintLanguage(int language) {
    if (language < 0 || language >= kLanguageCount) return;
    std::string text = kLangCodes[language];
    text += '\n';
    writeWhole(hintsLangFilePath(), text.data(), text.size());
}

bool fileOpensForReading(const std::string& path) {
    FILE* f = fopenUTF8(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

std::string readFileHead(const std::string& path, size_t maxBytes) {
    FILE* f = fopenUTF8(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string out(maxBytes, '\0');
    out.resize(std::fread(out.data(), 1, maxBytes, f));
    std::fclose(f);
    return out;
}

}  // namespace qlui
