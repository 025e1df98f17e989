#include "FluidSynthPlayer.h"
