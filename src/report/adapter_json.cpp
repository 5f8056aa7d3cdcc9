/*
 * Turns an AdapterState into the JSON object that describes it, and JSON values into text. The
 * lines are walked once: firmware decides which are offered, mask which read as connected.
 */
#include "report/adapter_json.h"

#include "core/adapter_lines.h"
#include "core/number_word.h"

namespace korvan::report {

void to_json(nlohmann::ordered_json& json, const AdapterState& state)
{
    nlohmann::ordered_json offered = nlohmann::ordered_json::array();
    nlohmann::ordered_json lines = nlohmann::ordered_json::object();
    const std::uint8_t switchable = core::switchableBits(state.firmware);
    for (const core::AdapterLine& line : core::AdapterLines) {
        // A line the firmware does not switch is left out of offered but still gets its entry in
        // lines.
        if (line.bit & switchable)
            offered.push_back(line.name);
        // With mask 0x05, the lines of bits 0x01 and 0x04 read true and that of 0x02 false.
        lines[std::string(line.name)] = (state.mask & line.bit) != 0;
    }
    json = {
        { "port", state.port },
        { "firmware", core::hexWord(state.firmware, 4) },
        { "generation", core::modelCaption(state.firmware) },
        { "mask", core::hexWord(state.mask, 2) },
        { "offered", std::move(offered) },
        { "lines", std::move(lines) },
    };
}

// nlohmann's own replacement of what is not UTF-8; not ASCII-only, so the
// text of a valid name stays readable.
std::string jsonText(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace korvan::report
