#include "launcher/own_image.h"

#include <sys/auxv.h>

bool is_own_image(ByteView path)
{
    // AT_EXECFN is the name the exec was given, kept by the kernel in the
    // auxiliary vector: no system call is needed to read it. The launcher
    // started as "ormadex" (installed so, or linked so) sees its target
    // path there, as the previous round of itself passed it.
    auto const* name = reinterpret_cast<char const*>(getauxval(AT_EXECFN));
    return name != nullptr && ByteView::from_c_string(name) == path;
}
