// The sampled device state as JSON, for the commands that show it.
#pragma once

#include <nlohmann/json.hpp>

// g_device: need flags by name, the sampled values, the watched cards.
nlohmann::json DeviceToJson();
