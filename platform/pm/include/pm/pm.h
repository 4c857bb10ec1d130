// The whole window-system API of BurnDeck.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmres.h"
#include "pm/pmwin.h"
#include "pm/pmctl.h"
