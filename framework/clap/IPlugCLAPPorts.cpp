// IPlugCLAP: the audio ports, their three configurations and the note port.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/clap/ClapGuard.h"
#include "framework/clap/IPlugCLAP.h"

namespace iplug {

namespace {

// The name is bounded to CLAP_NAME_SIZE and always null-terminated. A null source gives an empty
// name.
void copyName(char* dst, const char* src) {
  std::snprintf(dst, CLAP_NAME_SIZE, "%s", src != nullptr ? src : "");
}

// Never null: the format lets null mean "unspecified", but hosts print and compare these texts
// without looking, so an unspecified type is the empty string.
const char* portType(int channels) {
  // Only one and two channels have a CLAP type. Six channels, for example, give "".
  return channels == 2 ? CLAP_PORT_STEREO : channels == 1 ? CLAP_PORT_MONO : "";
}

}  // namespace

// A selection outside IOConfigs() gives zero ports in both directions. audioPortInfo then refuses
// every index, so it never reads outside the list.
std::uint32_t IPlugCLAP::audioPortCount(bool isInput) const {
  const int sel = selectedConfig();
  if (sel < 0 || sel >= static_cast<int>(IOConfigs().size())) return 0;
  return static_cast<std::uint32_t>(IOConfigs()[sel].nBuses(isInput ? kInput : kOutput));
}

bool IPlugCLAP::audioPortInfo(std::uint32_t index, bool isInput, clap_audio_port_info* info) const {
  // This bound also covers a bad selection: such a count is 0, so no index passes, and the vector
  // reads below stay in range.
  if (info == nullptr || index >= audioPortCount(isInput)) return false;
  const IOConfig& config = IOConfigs()[selectedConfig()];
  const std::vector<int>& buses = isInput ? config.inputBuses : config.outputBuses;
  const int channels = buses[index];
  WDL_String name;
  GetBusName(isInput ? kInput : kOutput, static_cast<int>(index), static_cast<int>(buses.size()),
             name);
  *info = clap_audio_port_info{};
  info->id = index;
  copyName(info->name, name.Get());
  // Every port takes either width, and all ports must share one width in a process call. This
  // matches renderBlock choosing one sample type per block.
  info->flags = CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS |
                CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
  // The first bus of each direction is the main port.
  if (index == 0) info->flags |= CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = static_cast<std::uint32_t>(channels);
  info->port_type = portType(channels);
  // No port is paired for in-place processing, so the host keeps input and output buffers
  // separate.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

// A configuration's id is its index, the same number selectPortsConfig accepts and
// selectedConfig() returns.
bool IPlugCLAP::portsConfigInfo(std::uint32_t index, clap_audio_ports_config* out) const {
  if (out == nullptr || index >= IOConfigs().size()) return false;
  const IOConfig& config = IOConfigs()[index];
  const int nOut = config.nBuses(kOutput);
  const int nIn = config.nBuses(kInput);
  // Named after the buses it offers, e.g. "Main + Bare".
  std::string label;
  // Output bus names are joined with " + ". Buses named "Main" and "Bare" give "Main + Bare", and
  // copyName cuts the label to CLAP_NAME_SIZE.
  for (int i = 0; i < nOut; ++i) {
    WDL_String bus;
    GetBusName(kOutput, i, nOut, bus);
    if (i > 0) label += " + ";
    label += bus.Get();
  }
  *out = clap_audio_ports_config{};
  out->id = index;
  copyName(out->name, label.c_str());
  out->input_port_count = static_cast<std::uint32_t>(nIn);
  out->output_port_count = static_cast<std::uint32_t>(nOut);
  out->has_main_input = nIn > 0;
  // The main port is bus 0 of each direction. A configuration with no buses in a direction reports
  // no main port, with 0 channels and an empty type.
  out->main_input_channel_count = nIn > 0 ? static_cast<std::uint32_t>(config.inputBuses[0]) : 0;
  out->main_input_port_type = nIn > 0 ? portType(config.inputBuses[0]) : "";
  out->has_main_output = nOut > 0;
  out->main_output_channel_count = nOut > 0 ? static_cast<std::uint32_t>(config.outputBuses[0]) : 0;
  out->main_output_port_type = nOut > 0 ? portType(config.outputBuses[0]) : "";
  return true;
}

bool IPlugCLAP::selectPortsConfig(clap_id id) {
  // Ports may only change while the host holds no buffers of ours.
  if (active_.load() || id >= IOConfigs().size()) return false;
  // The store is relaxed: the guard above keeps selection to times when no process call reads it.
  selectedConfig_.store(static_cast<int>(id));
  return true;
}

std::uint32_t IPlugCLAP::notePortCount(bool isInput) const {
  // At most one note port, input only, and only for a plug-in that takes MIDI.
  return isInput && DoesMIDIIn() ? 1u : 0u;
}

bool IPlugCLAP::notePortInfo(std::uint32_t index, bool isInput, clap_note_port_info* info) const {
  if (info == nullptr || index >= notePortCount(isInput)) return false;
  *info = clap_note_port_info{};
  info->id = 0;
  info->supported_dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
  // Both dialects are accepted. MIDI is preferred, so a host that can send either sends MIDI.
  info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
  copyName(info->name, "MIDI Input");
  return true;
}

const clap_plugin_audio_ports IPlugCLAP::kAudioPorts = {
    [](const clap_plugin* p, bool isInput) {
      return clapGuarded(0u, [&] { return from(p)->audioPortCount(isInput); });
    },
    [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_audio_port_info* info) {
      return clapGuarded(false, [&] { return from(p)->audioPortInfo(index, isInput, info); });
    },
};

const clap_plugin_audio_ports_config IPlugCLAP::kPortsConfig = {
    [](const clap_plugin* p) {
      // One entry per IOConfigs() element, in order, so entry i is configuration id i.
      return clapGuarded(0u, [&] { return static_cast<std::uint32_t>(from(p)->IOConfigs().size()); });
    },
    [](const clap_plugin* p, std::uint32_t index, clap_audio_ports_config* config) {
      return clapGuarded(false, [&] { return from(p)->portsConfigInfo(index, config); });
    },
    [](const clap_plugin* p, clap_id id) {
      return clapGuarded(false, [&] { return from(p)->selectPortsConfig(id); });
    },
};

const clap_plugin_note_ports IPlugCLAP::kNotePorts = {
    [](const clap_plugin* p, bool isInput) {
      return clapGuarded(0u, [&] { return from(p)->notePortCount(isInput); });
    },
    [](const clap_plugin* p, std::uint32_t index, bool isInput, clap_note_port_info* info) {
      return clapGuarded(false, [&] { return from(p)->notePortInfo(index, isInput, info); });
    },
};

}  // namespace iplug
