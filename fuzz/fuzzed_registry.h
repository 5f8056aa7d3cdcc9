// A device registry made of fuzzed text: a device-name list as Windows would
// return it, read into records by the Windows reading (so the fuzzer reaches
// every shape of name), and for any COM port's key a "PortName" chosen among
// the fuzzed values by the key itself, so that both walks and every lookup
// agree on what a device's port is. Every value is put under a folder that
// does not exist: whatever the fuzzer writes, an open of it fails with "No
// such file or directory" and never reaches a device of the machine running
// the fuzzer. The folder's name holds "COM", so every value passes as a
// port name.
#pragma once

#include "discovery/device_registry.h"
#include "discovery/registry/windows_device_names.h"
#include "fuzz_input.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvan::fuzz {

inline constexpr std::string_view NowhereFolder = "/nonexistent-korvan-fuzz/COM/";

class FuzzedRegistry final : public discovery::DeviceRegistry {
public:
    FuzzedRegistry(std::string_view list, const std::vector<std::string_view>& portValues)
        : list_(list)
    {
        std::error_code ec;
        require(!std::filesystem::exists(std::string(NowhereFolder), ec), "the nowhere folder does not exist");
        for (std::string_view value : portValues)
            values_.push_back(std::string(NowhereFolder) + std::string(value));
    }

    std::vector<discovery::DeviceRecord> devices() const override
    {
        return discovery::windows::recordsOfList(list_,
                                                 [this](const std::string& keyPath) { return portValue(keyPath); });
    }

    const std::string& list() const { return list_; }

private:
    std::optional<std::string> portValue(const std::string& keyPath) const
    {
        if (values_.empty())
            return std::nullopt;
        const std::size_t pick = std::hash<std::string> {}(keyPath) % (values_.size() + 1);
        return pick < values_.size() ? std::optional(values_[pick]) : std::nullopt;
    }

    std::string list_;
    std::vector<std::string> values_;
};

} // namespace korvan::fuzz
