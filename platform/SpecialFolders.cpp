#include "SpecialFolders.h"
