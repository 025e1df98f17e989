#pragma once

#include <QLoggingCategory>

// What FluidSynth and its loader say: quiet unless asked for with
// QT_LOGGING_RULES="brivando.fluidsynth.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcFluidSynth)
