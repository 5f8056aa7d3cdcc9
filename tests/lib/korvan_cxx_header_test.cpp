// korvan.h read as C++: the same declarations, with C linkage.
#include <korvan.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(&korvan_switch), korvan_error (*)(korvan_handle*, uint8_t, uint8_t, uint8_t*)>);

int main() { return korvan_version()[0] ? 0 : 1; }
