// Quillimore: factory and user preset recall, the shared user-preset library, program changes.
#include <algorithm>

#include "platform/Report.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/PresetMatch.h"
#include "plugin/Quillimore.h"
#include "plugin/UserPresetFile.h"
#include "plugin/UserPresetList.h"

namespace quillimore {

namespace {

template <class ValueOf>
std::array<double, kParamCount> soundValues(ValueOf&& valueOf) {
    std::array<double, kParamCount> v{};
    for (int i = 0; i < kSoundParamCount; ++i) v[static_cast<size_t>(i)] = valueOf(i);
    return v;
}

}  // namespace

void Quillimore::applySound(const std::array<double, kParamCount>& values,
                            const std::array<double, kCharacterCount>& newCharacter) {
    // Each value through the parameter's own set (stepped, clamped); Forget and Engrave stay.
    for (int i = 0; i < kSoundParamCount; ++i) GetParam(i)->Set(values[static_cast<size_t>(i)]);
    // A whole-set change from neither host nor editor: the trace is rebuilt, the machine-wide
    // settings are not marked.
    generation.fetch_add(2);
    // Every sound that reaches the voices passes here or through setCharacter: the range
    // holds whatever list, file or half the values came from.
    for (int i = 0; i < kCharacterCount; ++i)
        character[i].store(clampCharacter(i, newCharacter[static_cast<size_t>(i)]), std::memory_order_relaxed);
}

int Quillimore::presetIndexByName(const std::string& name) const { return factoryPresetIndexByName(name); }

void Quillimore::recallPreset(int index, bool notifyHost) {
    if (index < 0 || index >= kFactoryPresetCount) return;
    const FactoryPreset& row = kFactoryPresets[static_cast<size_t>(index)];
    std::array<double, kCharacterCount> rowCharacter;
    std::copy(std::begin(row.character), std::end(row.character), rowCharacter.begin());
    applySound(soundValues([&](int i) { return factoryPresetValue(row, i); }), rowCharacter);
    {
        std::lock_guard<std::mutex> lock(mutex);
        presetName = row.name;
    }
    if (notifyHost) DirtyParametersFromUI();
}

void Quillimore::recallUserPreset(const std::string& name, bool notifyHost) {
    UserPreset preset;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int index = userPresetIndexByName(userPresets, name);
        if (index < 0) return;
        preset = userPresets[static_cast<size_t>(index)];
    }
    applySound(soundValues([&](int i) { return userPresetValue(preset, i); }), preset.character);
    {
        std::lock_guard<std::mutex> lock(mutex);
        presetName = name;
    }
    if (notifyHost) DirtyParametersFromUI();
}

void Quillimore::recallProgram(int program) {
    lastProgram.store(program);
    if (program < kFactoryPresetCount) {
        recallPreset(program, false);
        programRecallCount.fetch_add(1);
        return;
    }
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t user = static_cast<size_t>(program - kFactoryPresetCount);
        if (user < userPresets.size()) name = userPresets[user].name;
    }
    if (name.empty()) return;
    recallUserPreset(name, false);
    programRecallCount.fetch_add(1);
}

namespace {

// Reads the library into `list`; false when a file is there that could not be read, with
// `why` naming it and the reason.
bool readLibrary(const std::string& storeDir, std::vector<UserPreset>& list, std::string& why) {
    const std::string path = presetsFilePath(storeDir);
    std::string unreadable;
    if (loadUserPresetFile(path, list, unreadable) || unreadable.empty()) {
        platform::reportRecovered("presets:" + path);
        why.clear();
        return true;
    }
    why = path + " " + unreadable;
    return false;
}

// A change of the library that did not happen, and why, for the user to act on.
void reportRefusedChange(const std::string& why) {
    platform::report(platform::Severity::Error, "Quillimore: the user presets were not changed: " + why);
}

}  // namespace

bool Quillimore::loadUserPresetsLocked() {
    std::string why;
    if (readLibrary(machine.storeDir(), userPresets, why)) return true;
    // Said once however often the idle tick reloads; every refused change says it again.
    platform::reportOnce(platform::Severity::Error, "presets:" + presetsFilePath(machine.storeDir()),
                         "Quillimore: the user presets in " + why +
                             "; no preset is saved, renamed or deleted until it can be read");
    return false;
}

// The library, read again for a change under the file lock: false (said) when a file is there
// that could not be read, since writing the list would replace every preset in it.
bool Quillimore::reloadUserPresetsForChangeLocked() {
    std::string why;
    if (readLibrary(machine.storeDir(), userPresets, why)) return true;
    reportRefusedChange(why + ", and writing would lose every preset in it");
    return false;
}

bool Quillimore::writeUserPresetsLocked() {
    return writeUserPresetFile(presetsFilePath(machine.storeDir()), userPresets);
}

void Quillimore::captureTrackPreset(UserPreset& out) const {
    for (int i = 0; i < kParamCount; ++i) {
        const bool sound = i < kSoundParamCount;
        out.values[static_cast<size_t>(i)] = sound ? GetParam(i)->Value() : 0.0;
        out.has[static_cast<size_t>(i)] = sound;
    }
    for (int i = 0; i < kCharacterCount; ++i) out.character[static_cast<size_t>(i)] = character[i].load();
}

void Quillimore::announcePresetsChanged() {
    // Every other instance reloads the file on its next tick; nothing to announce through while
    // the memory is closed.
    if (machine.isOpen() && machine.region() != nullptr) machine.raisePresetsRevision();
}

bool Quillimore::savePreset(const std::string& name) {
    // Empty, a factory name, or a line break: a name with a line break would come back from the
    // file as another name, so the editor would lose track of the preset it just saved.
    if (!isSavablePresetName(name)) return false;
    UserPreset record;
    captureTrackPreset(record);
    record.name = name;
    // Another instance's save between our reload and our rewrite would be lost: a save that
    // cannot have the file to itself does not happen, and says so.
    const UserPresetFileLock fileLock(machine.storeDir());
    if (!fileLock.held()) {
        reportRefusedChange(fileLock.whyNotHeld());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reloadUserPresetsForChangeLocked()) return false;
        storeUserPreset(userPresets, record);
        if (!writeUserPresetsLocked()) return false;
        presetName = name;
    }
    announcePresetsChanged();
    return true;
}

bool Quillimore::renamePresetByName(const std::string& oldName, const std::string& newName) {
    // A factory name or a line break is refused before the file is read; an empty name is
    // refused by the list rule after the reload.
    if (!newName.empty() && !isSavablePresetName(newName)) return false;
    const UserPresetFileLock fileLock(machine.storeDir());
    if (!fileLock.held()) {
        reportRefusedChange(fileLock.whyNotHeld());
        return false;
    }
    bool written;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reloadUserPresetsForChangeLocked()) return false;
        if (!renameUserPreset(userPresets, oldName, newName)) return false;
        written = writeUserPresetsLocked();
        if (presetName == oldName) presetName = newName;
    }
    if (!written) return false;
    announcePresetsChanged();
    return true;
}

bool Quillimore::deletePresetByName(const std::string& name) {
    const UserPresetFileLock fileLock(machine.storeDir());
    if (!fileLock.held()) {
        reportRefusedChange(fileLock.whyNotHeld());
        return false;
    }
    bool written;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reloadUserPresetsForChangeLocked()) return false;
        if (!deleteUserPreset(userPresets, name)) return false;
        written = writeUserPresetsLocked();
        if (presetName == name) presetName.clear();
    }
    if (!written) return false;
    announcePresetsChanged();
    return true;
}

std::vector<std::string> Quillimore::uiUserPresetNames() const {
    std::vector<std::string> names;
    uiUserPresetNamesInto(names);
    return names;
}

void Quillimore::uiUserPresetNamesInto(std::vector<std::string>& out) const {
    std::lock_guard<std::mutex> lock(mutex);
    out.resize(userPresets.size());
    // Element by element, so names kept from the previous frame reuse their storage.
    for (size_t i = 0; i < userPresets.size(); ++i) out[i].assign(userPresets[i].name);
}

std::string Quillimore::uiPresetName() const {
    std::lock_guard<std::mutex> lock(mutex);
    return presetName;
}

int Quillimore::uiPresetCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return kFactoryPresetCount + static_cast<int>(userPresets.size());
}

int Quillimore::uiPresetAbsIndex() const {
    std::lock_guard<std::mutex> lock(mutex);
    if (presetName.empty()) return -1;
    const int factory = presetIndexByName(presetName);
    if (factory >= 0) return factory;
    const int user = userPresetIndexByName(userPresets, presetName);
    return user >= 0 ? kFactoryPresetCount + user : -1;
}

bool Quillimore::presetEdited() const {
    const auto paramAt = [this](int i) { return GetParam(i); };
    // Compared under the mutex instead of on copies: the editor asks every frame, and a frame
    // copies no name or preset it does not show. Parameter values are read lock-free.
    std::lock_guard<std::mutex> lock(mutex);
    const int factory = presetName.empty() ? -1 : presetIndexByName(presetName);
    if (factory >= 0) return soundDiffers(paramAt, kFactoryPresets[static_cast<size_t>(factory)]);
    const int user = userPresetIndexByName(userPresets, presetName);
    if (user < 0) return false;
    return soundDiffers(paramAt, userPresets[static_cast<size_t>(user)]);
}

}  // namespace quillimore
