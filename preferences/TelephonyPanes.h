#pragma once

// The extension, call-monitor and call-by-call panes and the settings they show.
#include "CallByCallPane.h"
#include "CallMonitorPane.h"
#include "ExtensionsPane.h"
#include "TelephonySettings.h"
