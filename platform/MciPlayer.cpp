#include "MciPlayer.h"
