#include "launcher/launch.h"
#include "launcher/hand_over.h"
#include "launcher/own_image.h"
#include "launcher/resolve_own_path.h"
#include "launcher/set_id_run.h"
#include "launcher/sibling_path.h"
#include "support/failure_line.h"
#include "support/print_diagnostic.h"

namespace {

constexpr int failure_status = 1;
constexpr ByteView target_name = "ormadex";

}

int launch(int argc, char** argv)
{
    auto own_path = resolve_own_path();
    if (own_path.is_error()) {
        // Every cause gets the same line: the launcher cannot say where it
        // is, and no detail of why would help the caller run ormadex.
        print_diagnostic("rmdx: cannot resolve its own path\n");
        return failure_status;
    }
    NativePath target = sibling_path(own_path.value().view(), target_name);
    ArgumentList const arguments = ArgumentList::received(argc, argv);

    // No test of the target beforehand: what the exec says is the report.
    // Two refusals come first, and no exec is attempted for them: a set-ID
    // run would hand its privileges to a file the caller can choose, and a
    // target that is this launcher would start it again without end.
    IoError const error = is_set_id_run() ? IoError::from_message("the launcher is set-user-ID or set-group-ID")
        : is_own_image(target.view())     ? IoError::from_message("it is this launcher itself")
                                          : hand_over(target, arguments);

    print_diagnostic(failure_line("run", target.view(), error).view());
    return failure_status;
}
