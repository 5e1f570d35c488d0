// An input event list the host builds for one process or flush call.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/clap/Events.h"

namespace quillimore::host {

// Events are kept as copied bytes in time order of insertion (callers add them sorted).
class ClapEventList {
 public:
  ClapEventList();

  void noteOn(std::uint32_t time, int key, double velocity, int channel = 0, int port = 0);
  void noteOff(std::uint32_t time, int key, double velocity = 0.0, int channel = 0, int port = 0);
  void noteChoke(std::uint32_t time, int key, int channel = 0, int port = 0);
  void midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
            int port = 0);
  void paramValue(std::uint32_t time, clap_id id, double value);
  // Any record, for events of other spaces or odd types.
  void raw(const clap_event_header* event);

  void clear();
  std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size()); }
  const clap_event_header* at(std::uint32_t index) const;
  const clap_input_events* list() const { return &list_; }

 private:
  void append(const void* event, std::uint32_t size);
  std::vector<std::uint64_t> storage_;  // 8-byte aligned backing for the copied records
  std::vector<std::size_t> offsets_;    // byte offset of each event in storage_
  std::size_t used_ = 0;
  clap_input_events list_{};
};

// The output list a plug-in pushes into; keeps every event it accepted.
class ClapOutputEventList {
 public:
  ClapOutputEventList();

  struct Record {
    std::uint16_t type = 0;
    std::uint32_t time = 0;
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
  };
  const std::vector<Record>& records() const { return records_; }
  void clear() { records_.clear(); }
  // A host whose queue is full refuses events; the plug-in must keep what it could not send.
  void setCapacity(std::size_t capacity) { capacity_ = capacity; }
  const clap_output_events* list() const { return &list_; }

 private:
  static bool tryPush(const clap_output_events* list, const clap_event_header* event);
  std::vector<Record> records_;
  std::size_t capacity_ = SIZE_MAX;
  clap_output_events list_{};
};

}  // namespace quillimore::host
