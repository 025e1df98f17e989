#include "MemIniFile.h"
