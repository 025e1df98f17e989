#include "FolderListing.h"
