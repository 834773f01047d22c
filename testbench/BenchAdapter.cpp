/*
 * Turns the environment variable into a name and the name into a library index, with the reporting
 * overload built on the silent one.
 */
#include "BenchAdapter.h"

#include "kelvLib.h"

#include <cstdio>
#include <cstdlib>

namespace kelvtest {

std::optional<std::string> benchAdapterName() {
    const char *name = std::getenv("KELV_BENCH_ADAPTER");
    // A variable set to an empty string counts as unset.
    if (!name || !*name)
        return std::nullopt;
    return std::string(name);
}

int benchAdapterIndex() {
    const std::optional<std::string> name = benchAdapterName();
    // Testing name first means that off a bench the library is not asked and the empty optional is
    // not dereferenced.
    for (int i = 0; name && i < getAdapterNum(); ++i)
        if (*name == getAdapterName(i))
            return i;
    return -1;
}

int benchAdapterIndex(const char *program) {
    const int index = benchAdapterIndex();
    if (index >= 0)
        return index;
    if (const std::optional<std::string> name = benchAdapterName())
        std::fprintf(stderr, "%s: the library does not offer the bench adapter %s\n", program, name->c_str());
    else
        std::fprintf(stderr, "%s: no bench adapter; run it through scripts/bench.sh\n", program);
    return -1;
}

} // namespace kelvtest
