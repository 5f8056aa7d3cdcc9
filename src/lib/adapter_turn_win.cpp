// The turn as a named mutex, "Global\korvan-<adapter>" (seen by every
// session), or in the session's own namespace where the global one may not
// be created. Windows hands an abandoned mutex to the next waiter, so a
// crashed holder leaves no stale turn. A mutex belongs to the thread that
// took it: a reservation is released on the thread that made it.
#include "lib/adapter_turn.h"

#include "text/wide_text.h"

#include <algorithm>
#include <windows.h>

namespace korvan::lib {

namespace {

class NamedMutex final : public SystemTurn {
public:
    explicit NamedMutex(HANDLE mutex)
        : mutex_(mutex)
    {
    }
    ~NamedMutex() override
    {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    HANDLE mutex_;
};

HANDLE openMutex(const std::string& name)
{
    for (const char* space : { "Global\\", "Local\\" }) {
        const std::wstring wide = text::wideText(space + name);
        if (HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str()))
            return mutex;
    }
    return nullptr;
}

} // namespace

std::string devicePortName(const std::string& port) { return port; }

std::unique_ptr<SystemTurn> takeSystemTurn(const std::string& identity, std::chrono::milliseconds patience)
{
    HANDLE mutex = openMutex("korvan-" + lockName(identity));
    if (!mutex)
        return std::make_unique<SystemTurn>(); // no lock to be had: no turn to wait for
    const auto wait = std::min<long long>(patience.count(), INFINITE - 1);
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return std::make_unique<NamedMutex>(mutex);
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? nullptr : std::make_unique<SystemTurn>();
}

} // namespace korvan::lib
