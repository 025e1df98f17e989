/*
 * Defines the category, whose warning threshold hides debug messages by default.
 */
#include "FluidSynthLog.h"

Q_LOGGING_CATEGORY(lcFluidSynth, "brivando.fluidsynth", QtWarningMsg)
