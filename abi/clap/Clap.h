// Every CLAP record and extension this program uses, in one include.
#pragma once

#include "abi/clap/Entry.h"
#include "abi/clap/Events.h"
#include "abi/clap/Factory.h"
#include "abi/clap/Host.h"
#include "abi/clap/Plugin.h"
#include "abi/clap/Process.h"
#include "abi/clap/Stream.h"
#include "abi/clap/Version.h"
#include "abi/clap/ext/AudioPorts.h"
#include "abi/clap/ext/AudioPortsConfig.h"
#include "abi/clap/ext/Gui.h"
#include "abi/clap/ext/Log.h"
#include "abi/clap/ext/NotePorts.h"
#include "abi/clap/ext/Params.h"
#include "abi/clap/ext/State.h"
#include "abi/clap/ext/TimerSupport.h"
