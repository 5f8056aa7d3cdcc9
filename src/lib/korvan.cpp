// The C interface over the desk's core. Each handle keeps what it learnt
// (the port, the firmware word) and its own link, and nothing open: every
// call runs one of the core's cycles, which open, exchange and close. The
// selector is matched against discovery's candidates on every identification,
// so an adapter that moved to another port is found again. No exception
// crosses the interface; each is turned into an error kind here.
//
// Texts handed out are copies in the calling thread's own buffers, so no
// other thread's call can free them; the reason of a failure is kept per
// handle and per calling thread. Calls that read or switch the lines take
// the adapter's turn among processes (adapter_turn.h) around their cycle.
#include "korvan.h"

#include "lib/adapter_turn.h"

#include "core/adapter_choice.h"
#include "core/adapter_lines.h"
#include "core/identification.h"
#include "core/line_names.h"
#include "core/line_switch.h"
#include "core/failure.h"
#include "core/switch_cycle.h"
#include "discovery/adapter_selector.h"
#include "discovery/discovery.h"
#include "korvan_version.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct korvan_adapter_list {
    std::vector<korvan::discovery::Candidate> candidates;
};

struct korvan_handle {
    std::mutex mutex;
    std::string selectorText;
    bool selectorGiven = false;
    std::optional<std::string> fixedPort; // korvan_open_port: this port, no discovery
    korvan::link::AdapterLink link;
    std::optional<std::string> port; // set by a successful identification
    std::uint16_t firmware = 0;
    std::string identity; // the adapter's name among processes, with port
    std::chrono::milliseconds patience = korvan::link::BusyPortPatience;
    unsigned reservations = 0;
    std::string reservedIdentity;
    // The calling threads' last failures on this handle; a success erases.
    struct Failure {
        std::string text;
        int errorNumber = 0;
    };
    std::map<std::thread::id, Failure> failures;
};

namespace {

using namespace korvan;

static_assert(core::LineBits == KORVAN_ALL_LINES);

// The error kind of a failure to reach the adapter.
korvan_error errorOf(core::FailureGroup group)
{
    switch (group) {
    case core::FailureGroup::NotFound:
        return KORVAN_ERROR_NOT_FOUND;
    case core::FailureGroup::NotChosen:
        return KORVAN_ERROR_AMBIGUOUS;
    case core::FailureGroup::Port:
        return KORVAN_ERROR_PORT;
    case core::FailureGroup::Silent:
        break;
    }
    return KORVAN_ERROR_NO_ANSWER;
}

korvan_error fail(korvan_handle* handle, korvan_error error, std::string text, int errorNumber = 0)
{
    handle->failures[std::this_thread::get_id()] = { std::move(text), errorNumber };
    return error;
}

// The <errno.h> number closest to the system's reason, the same on every
// system, for languages whose errors carry one.
int errorNumberOf(link::PortError error)
{
    switch (error) {
    case link::PortError::NotFound:
        return ENOENT;
    case link::PortError::PermissionDenied:
        return EACCES;
    case link::PortError::InUse:
        return EBUSY;
    case link::PortError::Disconnected:
        return ENODEV;
    case link::PortError::TimedOut:
        return ETIMEDOUT;
    case link::PortError::Unsupported:
        return ENOTTY;
    default:
        return 0;
    }
}

// The port's identity among processes: the serial number or USB place that
// discovery lists for the port, else the port itself.
std::string identityOf(const std::string& port, const discovery::DeviceRegistry* registry)
{
    const auto system = registry ? nullptr : discovery::makeSystemDeviceRegistry();
    const std::string device = lib::devicePortName(port);
    for (const discovery::Candidate& candidate : discovery::findCandidates(registry ? *registry : *system)) {
        if (!candidate.port.empty() && lib::devicePortName(candidate.port) == device)
            return lib::adapterIdentity(candidate.serial, candidate.location, port);
    }
    return lib::adapterIdentity("", "", port);
}

// Copies a text into the calling thread's buffer for it, valid until that
// thread asks for the same kind of text again.
const char* threadText(std::string& buffer, const std::string& text)
{
    buffer = text;
    return buffer.c_str();
}

korvan_error notOurTurn(korvan_handle* handle, const std::string& port)
{
    return fail(handle, KORVAN_ERROR_PORT,
                "the adapter on " + port + " is reserved by another program; still after waiting "
                    + std::to_string(handle->patience.count()) + " ms",
                EBUSY);
}

korvan_error identify(korvan_handle* handle, std::uint8_t* mask)
{
    handle->port.reset();
    core::AdapterTarget target = core::AdapterTarget::search();
    if (handle->fixedPort) {
        target = core::AdapterTarget::onPort(*handle->fixedPort);
    } else if (handle->selectorGiven) {
        const auto selector = discovery::parseAdapterSelector(handle->selectorText);
        if (!selector)
            return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT,
                        "not an adapter selector: '" + handle->selectorText + "'");
        target = core::AdapterTarget::bySelector(*selector);
    }
    // Identification reads and writes no line, so it needs no turn: another
    // process's exchange in its turn at most makes it wait for the port.
    const core::Identification identified
        = core::identifyTarget(target, discovery::makeSystemDeviceRegistry, handle->link);
    if (const std::optional<core::FailureGroup> group = core::failureGroup(identified)) {
        const korvan_error error = errorOf(*group);
        return fail(handle, error, core::failureReason(identified),
                    error == KORVAN_ERROR_PORT ? errorNumberOf(identified.failure.error) : 0);
    }
    handle->identity = identityOf(identified.port, nullptr);
    handle->port = identified.port;
    handle->firmware = identified.firmware;
    if (mask)
        *mask = *identified.lineState;
    return KORVAN_OK;
}

// The adapter may have been unplugged or moved to another port: what the
// handle learnt is forgotten, and the next call identifies afresh.
korvan_error lost(korvan_handle* handle, korvan_error error, std::string text)
{
    handle->port.reset();
    return fail(handle, error, std::move(text));
}

// A read or switch on the port identification found came to nothing.
korvan_error cycleFailed(korvan_handle* handle, const core::SwitchOutcome& outcome)
{
    if (outcome.failure != core::SwitchFailure::PortNotOpened)
        return lost(handle, KORVAN_ERROR_NO_ANSWER, core::cycleFailureReason(outcome, *handle->port));
    lost(handle, KORVAN_ERROR_PORT, core::cycleFailureReason(outcome, *handle->port));
    handle->failures[std::this_thread::get_id()].errorNumber = errorNumberOf(outcome.portFailure.error);
    return KORVAN_ERROR_PORT;
}

// Runs body on the handle under its lock, with every exception turned into
// an error kind.
template <typename Body>
korvan_error guarded(korvan_handle* handle, Body body)
{
    if (!handle)
        return KORVAN_ERROR_INVALID_ARGUMENT;
    const std::lock_guard lock(handle->mutex);
    try {
        handle->failures.erase(std::this_thread::get_id());
        return body();
    } catch (const std::bad_alloc&) {
        return fail(handle, KORVAN_ERROR_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        return fail(handle, KORVAN_ERROR_NO_ANSWER, error.what());
    }
}

// As guarded, identifying the adapter first when the handle has not yet,
// and running body in the adapter's turn.
template <typename Body>
korvan_error onHandle(korvan_handle* handle, Body body)
{
    return guarded(handle, [&] {
        if (!handle->port) {
            if (const korvan_error error = identify(handle, nullptr); error != KORVAN_OK)
                return error;
        }
        lib::CallTurn turn;
        if (!lib::takeCallTurn(handle->identity, handle->patience, turn))
            return notOurTurn(handle, *handle->port);
        return body();
    });
}

void releaseReservations(korvan_handle* handle)
{
    for (; handle->reservations > 0; --handle->reservations)
        lib::releaseAdapter(handle->reservedIdentity);
}

korvan_error mistaken(korvan_handle* handle, const core::LineSwitch& request)
{
    if (core::mistakeIn(request) == core::SwitchMistake::BothWays)
        return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT, "a line both set and cleared");
    return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT,
                "bits 0x40 and 0x80 carry no line; they are written back as the adapter reported them");
}

korvan_error runCycle(korvan_handle* handle, const core::LineSwitch& request, std::uint8_t* after)
{
    const core::SwitchOutcome outcome = core::runSwitchCycle(handle->link, *handle->port, handle->firmware, request);
    switch (outcome.failure) {
    case core::SwitchFailure::None:
        if (after)
            *after = *outcome.after;
        return KORVAN_OK;
    case core::SwitchFailure::PortNotOpened:
    case core::SwitchFailure::NoStateBefore:
    case core::SwitchFailure::NoStateAfter:
        return cycleFailed(handle, outcome);
    case core::SwitchFailure::Mistaken:
        return mistaken(handle, request);
    case core::SwitchFailure::NotSwitchable:
        return fail(handle, KORVAN_ERROR_NOT_SWITCHABLE, "this firmware switches only pin15; nothing written");
    }
    return KORVAN_ERROR_NO_ANSWER;
}

// A mistaken request is refused before the adapter is identified or its port touched.
korvan_error switchLines(korvan_handle* handle, const core::LineSwitch& request, std::uint8_t* after)
{
    if (!handle)
        return KORVAN_ERROR_INVALID_ARGUMENT;
    if (core::mistakeIn(request) != core::SwitchMistake::None) {
        const std::lock_guard lock(handle->mutex);
        return mistaken(handle, request);
    }
    return onHandle(handle, [&] { return runCycle(handle, request, after); });
}

const char* textAt(const korvan_adapter_list* list, size_t index, std::string discovery::Candidate::*field)
{
    if (!list || index >= list->candidates.size())
        return "";
    return (list->candidates[index].*field).c_str();
}

} // namespace

extern "C" {

const char* korvan_version(void) { return KORVAN_VERSION; }

const char* korvan_error_name(korvan_error error)
{
    switch (error) {
    case KORVAN_OK:
        return "ok";
    case KORVAN_ERROR_INVALID_ARGUMENT:
        return "invalid-argument";
    case KORVAN_ERROR_NOT_FOUND:
        return "not-found";
    case KORVAN_ERROR_AMBIGUOUS:
        return "ambiguous";
    case KORVAN_ERROR_PORT:
        return "port";
    case KORVAN_ERROR_NO_ANSWER:
        return "no-answer";
    case KORVAN_ERROR_NOT_SWITCHABLE:
        return "not-switchable";
    case KORVAN_ERROR_OUT_OF_MEMORY:
        return "out-of-memory";
    }
    return "unknown";
}

korvan_error korvan_list_adapters(korvan_adapter_list** list)
{
    if (!list)
        return KORVAN_ERROR_INVALID_ARGUMENT;
    *list = nullptr;
    try {
        auto found = std::make_unique<korvan_adapter_list>();
        found->candidates = discovery::findCandidates(*discovery::makeSystemDeviceRegistry());
        *list = found.release();
        return KORVAN_OK;
    } catch (...) {
        return KORVAN_ERROR_OUT_OF_MEMORY;
    }
}

size_t korvan_list_count(const korvan_adapter_list* list) { return list ? list->candidates.size() : 0; }

const char* korvan_list_variant(const korvan_adapter_list* list, size_t index)
{
    if (!list || index >= list->candidates.size())
        return "";
    return list->candidates[index].variant == discovery::Variant::Bridge ? "bridge" : "hub";
}

const char* korvan_list_port(const korvan_adapter_list* list, size_t index)
{
    return textAt(list, index, &discovery::Candidate::port);
}

const char* korvan_list_serial(const korvan_adapter_list* list, size_t index)
{
    return textAt(list, index, &discovery::Candidate::serial);
}

const char* korvan_list_location(const korvan_adapter_list* list, size_t index)
{
    return textAt(list, index, &discovery::Candidate::location);
}

void korvan_list_free(korvan_adapter_list* list) { delete list; }

korvan_handle* korvan_open(const char* selector)
{
    try {
        auto handle = std::make_unique<korvan_handle>();
        if (selector) {
            handle->selectorGiven = true;
            handle->selectorText = selector;
        }
        return handle.release();
    } catch (...) {
        return nullptr;
    }
}

korvan_handle* korvan_open_port(const char* port)
{
    if (!port)
        return nullptr;
    try {
        auto handle = std::make_unique<korvan_handle>();
        handle->fixedPort = port;
        return handle.release();
    } catch (...) {
        return nullptr;
    }
}

void korvan_close(korvan_handle* handle)
{
    if (!handle)
        return;
    {
        const std::lock_guard lock(handle->mutex);
        releaseReservations(handle);
    }
    delete handle;
}

korvan_error korvan_set_patience(korvan_handle* handle, unsigned milliseconds)
{
    return guarded(handle, [&] {
        handle->patience = std::chrono::milliseconds(milliseconds);
        handle->link.setBusyPatience(handle->patience);
        return KORVAN_OK;
    });
}

korvan_error korvan_reserve(korvan_handle* handle)
{
    return guarded(handle, [&] {
        if (!handle->port) {
            if (const korvan_error error = identify(handle, nullptr); error != KORVAN_OK)
                return error;
        }
        if (handle->reservations > 0 && handle->reservedIdentity != handle->identity)
            return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT, "the handle reserves another adapter; release it first");
        if (!lib::reserveAdapter(handle->identity, handle->patience))
            return notOurTurn(handle, *handle->port);
        handle->reservedIdentity = handle->identity;
        ++handle->reservations;
        return KORVAN_OK;
    });
}

korvan_error korvan_release(korvan_handle* handle)
{
    return guarded(handle, [&] {
        if (handle->reservations == 0)
            return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT, "the handle holds no reservation");
        lib::releaseAdapter(handle->reservedIdentity);
        --handle->reservations;
        return KORVAN_OK;
    });
}

korvan_error korvan_identify(korvan_handle* handle, uint16_t* firmware, uint8_t* mask)
{
    return guarded(handle, [&] {
        std::uint8_t state = 0;
        const korvan_error error = identify(handle, &state);
        if (error == KORVAN_OK && firmware)
            *firmware = handle->firmware;
        if (error == KORVAN_OK && mask)
            *mask = state;
        return error;
    });
}

const char* korvan_port(korvan_handle* handle)
{
    thread_local std::string buffer;
    if (!handle)
        return "";
    const std::lock_guard lock(handle->mutex);
    return threadText(buffer, handle->port ? *handle->port : std::string());
}

uint16_t korvan_firmware(korvan_handle* handle)
{
    if (!handle)
        return 0;
    const std::lock_guard lock(handle->mutex);
    return handle->port ? handle->firmware : 0;
}

korvan_error korvan_read_state(korvan_handle* handle, uint8_t* mask)
{
    if (!mask)
        return guarded(handle, [&] { return fail(handle, KORVAN_ERROR_INVALID_ARGUMENT, "no place for the mask"); });
    return onHandle(handle, [&] {
        const core::SwitchOutcome read = core::runReadCycle(handle->link, *handle->port);
        if (read.failure != core::SwitchFailure::None)
            return cycleFailed(handle, read);
        *mask = *read.before;
        return KORVAN_OK;
    });
}

korvan_error korvan_switch(korvan_handle* handle, uint8_t set_bits, uint8_t clear_bits, uint8_t* after)
{
    return switchLines(handle, core::LineSwitch::lines(set_bits, clear_bits), after);
}

korvan_error korvan_set_mask(korvan_handle* handle, uint8_t mask, uint8_t* after)
{
    return switchLines(handle, core::LineSwitch::wholeMask(mask), after);
}

const char* korvan_error_text(korvan_handle* handle)
{
    thread_local std::string buffer;
    if (!handle)
        return "";
    const std::lock_guard lock(handle->mutex);
    const auto found = handle->failures.find(std::this_thread::get_id());
    return threadText(buffer, found == handle->failures.end() ? std::string() : found->second.text);
}

int korvan_error_number(korvan_handle* handle)
{
    if (!handle)
        return 0;
    const std::lock_guard lock(handle->mutex);
    const auto found = handle->failures.find(std::this_thread::get_id());
    return found == handle->failures.end() ? 0 : found->second.errorNumber;
}

const char* korvan_line_name(size_t index)
{
    return index < core::AdapterLines.size() ? core::AdapterLines[index].name.data() : nullptr;
}

uint8_t korvan_line_bit(const char* name)
{
    if (!name)
        return 0;
    return core::lineBitByName(name).value_or(0);
}

uint8_t korvan_lines_offered(uint16_t firmware)
{
    return static_cast<uint8_t>(core::switchableBits(firmware) & KORVAN_ALL_LINES);
}

} // extern "C"
