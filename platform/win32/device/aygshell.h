// Where the device sources include the SDK's shell header, the device-branch
// build finds its declarations in the one header of device-only declarations.
#pragma once
#include "platform/win32/device/sdk.h"
