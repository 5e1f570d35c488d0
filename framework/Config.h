// Config: the record a plug-in hands its framework base when it is constructed.
#pragma once

namespace iplug {

// Plain values; strings point at literals that outlive every instance.
struct Config {
  int nParams = 0;
  int nPresets = 1;
  // Space-separated I/O configurations "inputs-outputs"; buses inside one side are separated by
  // '.', e.g. "0-2 0-2.2" = no input, one or two stereo output buses.
  const char* channelIOStr = "0-2";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;  // major << 16 | minor << 8 | patch
  int uniqueID = 0;       // four-character code, first character in the top byte
  int mfrID = 0;
  int latency = 0;  // samples
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0;  // EPlugType
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMinHeight = 0;
  int plugMaxWidth = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

}  // namespace iplug
