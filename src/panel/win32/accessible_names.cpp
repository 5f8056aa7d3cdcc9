/*
 * Annotates windows with accessible names through one COM service object, held for the lifetime of
 * the instance. The constructor obtains it, each window named successfully is remembered, and the
 * destructor clears those names before giving the service back. Without the service, naming does
 * nothing.
 */
#include "panel/win32/accessible_names.h"

#include <initguid.h> // the service's class and property identifiers are defined here
#include <oleacc.h>

namespace korvan::panel::win32 {
namespace {

std::wstring widened(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

} // namespace

AccessibleNames::AccessibleNames()
{
    // S_FALSE, meaning COM was already started on this thread, counts as success too and needs its
    // own matching CoUninitialize.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services_))))
        services_ = nullptr;
}

AccessibleNames::~AccessibleNames()
{
    if (services_) {
        MSAAPROPID name = PROPID_ACC_NAME;
        for (HWND control : named_)
            services_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &name, 1);
        // The interface must be released before COM is shut down below.
        services_->Release();
    }
    if (comStarted_)
        CoUninitialize();
}

void AccessibleNames::name(HWND control, const std::string& name)
{
    if (!services_)
        return;
    if (SUCCEEDED(
            services_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, widened(name).c_str())))
        named_.push_back(control);
}

} // namespace korvan::panel::win32
