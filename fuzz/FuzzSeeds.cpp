// quillimore-fuzz-seeds OUTDIR: writes the starting corpus of every fuzz target, each file made by
// our own writers (or, for MIDI files, laid out byte by byte here), into OUTDIR/<target>/.
#include "mem/MemoryFile.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamSpec.h"
#include "plugin/PresetLibraryText.h"
#include "plugin/StateChunk.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quillimore;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Opens the file, discarding any earlier seed of that name. After the write, the stream's state is
// false on a failed open or a short write, and every caller passes that on.
bool writeSeed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Reads the whole file as raw bytes; a missing file gives an empty vector.
Bytes readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state fuzzer reads its first byte as the offset of the state in the rest.
Bytes atOffset(std::uint8_t offset, const Bytes& state) {
    // Example: offset 3 with an n-byte state gives {3, A5, A5, A5, state...}, n + 4 bytes. The
    // state fuzzer drops the first byte and starts reading at index 3 of the rest. Offsets above 7
    // would not line up, since the fuzzer takes that byte modulo 8.
    Bytes out{offset};
    out.insert(out.end(), offset, 0xA5);
    out.insert(out.end(), state.begin(), state.end());
    return out;
}

// Sound parameters come from the factory row and every later parameter from its default. The row
// must be a valid index into kFactoryPresets, since nothing here checks it.
StateRecord factoryRecord(int row) {
    StateRecord r;
    for (int i = 0; i < kParamCount; ++i) {
        r.params[static_cast<std::size_t>(i)] =
            i < kSoundParamCount ? factoryPresetValue(kFactoryPresets[static_cast<std::size_t>(row)], i) : paramDefault(i);
    }
    r.link.presetName = kFactoryPresets[static_cast<std::size_t>(row)].name;
    for (int c = 0; c < kCharacterCount; ++c) r.link.character[static_cast<std::size_t>(c)] = kFactoryPresets[static_cast<std::size_t>(row)].character[c];
    return r;
}

bool stateSeeds(const fs::path& dir) {
    // One record leaves the editor size, seal, link extras and A/B halves untouched; the other
    // sets them all, so the seeds cover both shapes of a state.
    StateRecord plain = factoryRecord(0);
    StateRecord full = factoryRecord(67);
    full.editorWidth = 960;
    full.editorHeight = 660;
    full.seal.sealed = true;
    full.seal.time = 1'765'000'000;
    // Patterned rather than all-zero values, so the encoded seal carries a range of different
    // numbers.
    for (int i = 0; i < kSealTraceLength; ++i) full.seal.trace[static_cast<std::size_t>(i)] = 0.5 * (i % 7);
    for (int i = 0; i < 144; ++i) {
        full.seal.cart.weight[i] = static_cast<float>(i % 5);
        full.seal.cart.hourStamp[i] = static_cast<std::uint32_t>(490'000 + i);
    }
    full.link.trackNameOverride = "Piano left hand";
    full.link.followProgramChange = false;
    full.ab.side = 1;
    // Each A/B half takes the parameters of yet another factory row, so the two halves and the
    // main record all differ.
    full.ab.halves[0] = AbHalf{true, factoryRecord(3).params, {0.3, 0.3, 0.06, 1.4}, false, 7.0, 120.0};
    full.ab.halves[1] = AbHalf{true, factoryRecord(84).params, {0.2, 1.7, 0, 1.6}, false, 7.0, 120.0};

    const Bytes a = encodeState(plain);
    const Bytes b = encodeState(full);
    // The first half of the full encoding, so the reader meets a state that stops partway through.
    Bytes shortened(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2));
    // A host's wrapper may append bytes of its own after the state.
    Bytes trailed = b;
    trailed.insert(trailed.end(), {1, 0, 0, 0});
    // The && chain stops at the first write that fails.
    return writeSeed(dir, "plain", atOffset(0, a)) && writeSeed(dir, "full", atOffset(0, b)) &&
           writeSeed(dir, "offset", atOffset(3, b)) && writeSeed(dir, "cut-short", atOffset(0, shortened)) &&
           writeSeed(dir, "trailed", atOffset(0, trailed));
}

bool memorySeeds(const fs::path& dir) {
    mem::MemoryFileBodyV1 body{};
    memfmt::MemoryCartV1 cart{};
    memfmt::MemoryNameV3 name{};
    memfmt::MemoryYours yours{};
    for (int i = 0; i < 40; ++i) body.trace[i] = 0.25 * (i % 9);
    body.forgetDays = 7.0;
    body.engravePct = 120.0;
    for (int i = 0; i < 144; ++i) {
        cart.weight[i] = static_cast<float>((i * 7) % 20);
        cart.hourStamp[i] = static_cast<std::uint32_t>(490'000 + i);
    }
    std::strncpy(name.name, "Winter kitchen", sizeof name.name - 1);
    name.stamp = 1'765'000'000;
    yours.yours[1] = 3600.0;
    // One memory with every section filled, including the name and the yours block. The next is
    // saved from all-default parts with no name or yours block.
    if (!mem::saveMemoryFile(dir.string(), "v5.bin", body, cart, 1'765'000'000, &name, &yours)) return false;
    if (!mem::saveMemoryFile(dir.string(), "empty.bin", mem::MemoryFileBodyV1{}, memfmt::MemoryCartV1{}, 0, nullptr,
                             nullptr))
        return false;
    // The same memory as the earlier versions stored it: shorter, with their version number.
    const Bytes v5 = readWhole(dir / "v5.bin");
    // The older versions below are cut from this file, so it must have the current version's full
    // size.
    if (v5.size() != memfmt::kFileSize) return false;
    for (std::uint32_t version = 1; version < memfmt::kFileVersion; ++version) {
        // Each older seed is the first fileSizeOfVersion(version) bytes of the current file. The
        // four bytes at offset 4 are then overwritten with that version number, in the machine's
        // byte order.
        Bytes older(v5.begin(), v5.begin() + static_cast<std::ptrdiff_t>(memfmt::fileSizeOfVersion(version)));
        std::memcpy(older.data() + 4, &version, sizeof version);
        if (!writeSeed(dir, "v" + std::to_string(version) + ".bin", older)) return false;
    }
    return true;
}

bool presetSeeds(const fs::path& dir) {
    std::vector<UserPreset> list;
    // Three factory rows, each with every sound value marked present.
    for (int row : {0, 28, 69}) {
        UserPreset p;
        p.name = std::string("Mine ") + kFactoryPresets[static_cast<std::size_t>(row)].name;
        for (int i = 0; i < kSoundParamCount; ++i) {
            p.values[static_cast<std::size_t>(i)] = factoryPresetValue(kFactoryPresets[static_cast<std::size_t>(row)], i);
            p.has[static_cast<std::size_t>(i)] = true;
        }
        for (int c = 0; c < kCharacterCount; ++c) p.character[static_cast<std::size_t>(c)] = kFactoryPresets[static_cast<std::size_t>(row)].character[c];
        list.push_back(p);
    }
    // The last name holds a tab, so the seed covers a name with that character inside it.
    list.back().name = "Tab\tin the name";
    const std::string text = formatLibraryText(list);
    // A line cut inside its numbers keeps the values it has.
    const std::string cut = text.substr(0, text.find('\n') / 3) + "\tShort\r\n";
    // three is the whole library, one is the first preset as a single line, and short-line puts
    // the cut line in front of the whole library.
    return writeSeed(dir, "three", textBytes(text)) && writeSeed(dir, "one", textBytes(formatLibraryLine(list[0]))) &&
           writeSeed(dir, "short-line", textBytes(cut + text));
}

void bigEndian(Bytes& out, std::uint32_t v, int bytes) {
    // Writes the most significant byte first: 480 over 2 bytes gives 0x01, 0xE0.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk is its four-character id, then its body length as 4 big-endian bytes, then the body.
void smfChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    bigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// The header body is six bytes: format, track count and division, 2 bytes each. One MTrk chunk
// follows per track, in the order given.
Bytes smfFile(int format, const std::vector<Bytes>& tracks, std::uint16_t division) {
    Bytes head;
    bigEndian(head, static_cast<std::uint32_t>(format), 2);
    bigEndian(head, static_cast<std::uint32_t>(tracks.size()), 2);
    bigEndian(head, division, 2);
    Bytes out;
    smfChunk(out, "MThd", head);
    for (const Bytes& t : tracks) smfChunk(out, "MTrk", t);
    return out;
}

bool midiSeeds(const fs::path& dir, const fs::path& phrase) {
    // Delta times as variable-length numbers, running status, a tempo change, a sysex and the
    // end of track: the shapes the reader has to walk.
    const Bytes melody = {0x00, 0x90, 60, 100, 0x60, 62, 90, 0x00, 0x80, 60, 0, 0x81, 0x00, 62, 0,
                          0x00, 0xC0, 5,  0x00, 0xB0, 64, 127, 0x40, 0xE0, 0, 64, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,
                         0x83, 0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00};
    // format0 holds one track with a division of 96. format1 holds three tracks, the melody twice
    // after the tempo track, with a division of 480.
    if (!writeSeed(dir, "format0", smfFile(0, {melody}, 96)) ||
        !writeSeed(dir, "format1", smfFile(1, {tempo, melody, melody}, 480)))
        return false;
    std::error_code ec;
    // A phrase path that does not exist is skipped and still counts as success; only a failed copy
    // makes this return false.
    if (fs::exists(phrase)) fs::copy_file(phrase, dir / "phrase.mid", fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace

// Exits with 2 on wrong arguments, 1 when a target fails, and 0 once every target's seeds are
// written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillimore-fuzz-seeds OUTDIR PHRASE.mid\n");
        return 2;
    }
    const fs::path out = argv[1];
    struct Target {
        const char* name;
        bool (*make)(const fs::path&);
    };
    // Static so that the lambda below can use it without a capture, and so still convert to the
    // plain function pointer that Target::make holds.
    static fs::path phrase;
    phrase = argv[2];
    const Target targets[] = {
        {"state_chunk", stateSeeds},
        {"memory_file", memorySeeds},
        {"presets_text", presetSeeds},
        {"midi_file", [](const fs::path& dir) { return midiSeeds(dir, phrase); }},
    };
    // Each target gets its own subdirectory, created if absent. The first directory or seed that
    // cannot be made ends the run.
    for (const Target& t : targets) {
        std::error_code ec;
        fs::create_directories(out / t.name, ec);
        if (ec || !t.make(out / t.name)) {
            std::fprintf(stderr, "quillimore-fuzz-seeds: cannot write the %s seeds into %s\n", t.name,
                         (out / t.name).c_str());
            return 1;
        }
    }
    return 0;
}
