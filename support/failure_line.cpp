#include "support/failure_line.h"
#include "support/describe_error.h"
#include "support/display_path.h"

ByteBuffer failure_line(ByteView action, ByteView path, IoError error)
{
    ByteBuffer line;
    line.append("rmdx: cannot ");
    line.append(action);
    line.append(" ");
    display_path(line, path);
    line.append(": ");
    describe_error(line, error);
    line.append("\n");
    return line;
}
