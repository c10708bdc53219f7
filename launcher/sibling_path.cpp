#include "launcher/sibling_path.h"

// The path is read as components between "/" bytes. A leading "/" is the
// root, a leading "." (alone or before "/") in a relative path is the
// current directory; elsewhere empty pieces and "." pieces are skipped.
// Only a final name component is cut off; a path that ends in the root,
// the current directory or ".." already names a directory and stays whole.

namespace {

enum class Kind : unsigned char {
    None,
    Root,
    CurrentDirectory,
    ParentDirectory,
    Name,
};

struct Component {
    Kind kind;
    size_t start; // where the component's bytes begin
};

bool is_dot_piece(ByteView path, size_t start, size_t end)
{
    return end - start == 1 && path.data[start] == '.';
}

// The last component that ends at or before `end`, skipping separators and
// inner "." pieces on the way back.
Component last_component(ByteView path, size_t end)
{
    for (;;) {
        while (end > 0 && path.data[end - 1] == '/') {
            if (end == 1)
                return { Kind::Root, 0 };
            --end;
        }
        if (end == 0)
            return { Kind::None, 0 };
        size_t start = end;
        while (start > 0 && path.data[start - 1] != '/')
            --start;
        if (is_dot_piece(path, start, end)) {
            if (start == 0)
                return { Kind::CurrentDirectory, 0 };
            end = start;
            continue;
        }
        if (end - start == 2 && path.data[start] == '.' && path.data[start + 1] == '.')
            return { Kind::ParentDirectory, start };
        return { Kind::Name, start };
    }
}

// How many leading bytes of the path remain once its final name component
// goes, together with the separators and "." pieces before that name.
size_t parent_length(ByteView path, size_t name_start)
{
    Component const before = last_component(path, name_start);
    switch (before.kind) {
    case Kind::None:
        return 0;
    case Kind::Root: // "/"
    case Kind::CurrentDirectory: // "."
        return 1;
    case Kind::ParentDirectory:
        return before.start + 2;
    case Kind::Name:
        break;
    }
    size_t end = before.start;
    while (end < name_start && path.data[end] != '/')
        ++end;
    return end;
}

}

NativePath sibling_path(ByteView path, ByteView name)
{
    NativePath result;
    if (name.size > 0 && name.data[0] == '/') {
        result.append(name);
        return result;
    }
    size_t keep = path.size;
    Component const last = last_component(path, path.size);
    if (last.kind == Kind::Name)
        keep = parent_length(path, last.start);
    result.append(ByteView { path.data, keep });
    if (keep > 0 && path.data[keep - 1] != '/')
        result.append('/');
    result.append(name);
    return result;
}
