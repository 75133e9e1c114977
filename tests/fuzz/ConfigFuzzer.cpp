// The configuration loader: the first byte picks one of the five configurations, the rest is its JSON
// text. A refusal is a ConfigError; anything else escaping, or a sanitizer report, is a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "foundation/BombsConfig.h"
#include "foundation/ConfigLoader.h"
#include "foundation/DudesConfig.h"
#include "foundation/EnvironmentConfig.h"
#include "foundation/PaintingsConfig.h"
#include "foundation/UIConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Engine::LogCapture quiet;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0:
                (void)Configs::DudesConfig::Parse(text, "DudesConfig.json");
                break;
            case 1:
                (void)Configs::BombsConfig::Parse(text, "BombsConfig.json");
                break;
            case 2:
                (void)Configs::PaintingsConfig::Parse(text, "PaintingsConfig.json");
                break;
            case 3:
                (void)Configs::EnvironmentConfig::Parse(text, "EnvironmentConfig.json");
                break;
            default:
                (void)Configs::UIConfig::Parse(text, "UIConfig.json");
                break;
        }
    } catch (const Configs::ConfigError&) {
    }
    return 0;
}
