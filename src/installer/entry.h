// The program's entry; the checks of the release image it runs at start-up
// come with it.
#pragma once

#include "installer/headercheck.h"
#include "platform/entry.h"
