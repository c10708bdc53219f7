#include "support/describe_error.h"
#include "support/append_decimal.h"
#include "support/display_path.h"

#include <string.h>

namespace {

// musl has the XSI strerror_r, which fills the buffer; a host build for the
// unit tests may get glibc's GNU one, which returns the text instead.
[[maybe_unused]] char const* strerror_text(int, char const* buffer) { return buffer; }
[[maybe_unused]] char const* strerror_text(char const* text, char const*) { return text; }

}

void describe_error(ByteBuffer& text, IoError error)
{
    if (!error.is_os_error()) {
        text.append(ByteView::from_c_string(error.message()));
        return;
    }
    // A text that did not fit comes back cut and terminated; none of the
    // C library's is near this long.
    char buffer[128] = {};
    char const* message = strerror_text(strerror_r(error.code(), buffer, sizeof buffer), buffer);
    display_path(text, ByteView::from_c_string(message));
    text.append(" (os error ");
    append_decimal(text, error.code());
    text.append(")");
}
