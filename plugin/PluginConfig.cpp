// PluginConfig: framework configuration of the instrument.
#include "plugin/PluginConfig.h"

#include "framework/Constants.h"
#include "plugin/ParamId.h"

namespace quillimore {

iplug::Config makePluginConfig() {
    iplug::Config c;
    c.nParams = kParamCount;
    c.nPresets = 1;  // the framework's own slot; the instrument keeps its presets itself
    c.channelIOStr = "0-2 0-2.2 0-2.2.2";  // no input; Main, + Bare, + Wear
    c.pluginName = "Quillimore";
    c.productName = "Quillimore";
    c.mfrName = "VemoAudio";
    c.vendorVersion = 0x00010000;  // 1.0.0
    c.uniqueID = iplug::fourCharCode("Veqm");
    c.mfrID = iplug::fourCharCode("Vemo");
    c.latency = 0;
    c.plugDoesMidiIn = true;
    c.plugDoesMidiOut = false;
    c.plugDoesMPE = true;
    c.plugDoesChunks = true;
    c.plugType = iplug::kInstrument;
    c.plugHasUI = true;
    c.plugWidth = 960;
    c.plugHeight = 660;
    c.plugMinWidth = 320;
    c.plugMinHeight = 220;
    c.plugMaxWidth = 2880;
    c.plugMaxHeight = 1980;
    c.plugHostResize = true;
    c.bundleID = "";
    c.appGroupID = "";
    return c;
}

}  // namespace quillimore
