// EngineRender: a sequence played straight on the sound engine, without a plug-in module.
#pragma once

#include "tools/render-common/MidiSequence.h"
#include "tools/render/RenderJob.h"

namespace quillimore::render {

// Plays the note-ons and note-offs of `sequence`, each channel with its demo voicing and the
// demo trace; controllers, program changes, pressure and pitch bend need a module and are
// skipped here. Call on one thread; it stands in for the host's audio thread.
RenderResult renderThroughEngine(const MidiSequence& sequence, const RenderSpec& spec, AudioSink& sink);

} // namespace quillimore::render
