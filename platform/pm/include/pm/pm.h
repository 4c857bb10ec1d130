// The whole window-system API of BurnDeck.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmres.h"
#include "pm/pmwin.h"
#include "pm/pmctl.h"
#include "pm/pmhelp.h"
#include "pm/pmcnr.h"
#include "pm/pmstddlg.h"
