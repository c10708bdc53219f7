#include "sibling_path_model.h"

#include <vector>

namespace {

enum class Kind {
    Root,
    CurrentDirectory,
    ParentDirectory,
    Name,
};

struct Component {
    Kind kind;
    size_t end; // one past the component's last byte
};

std::vector<Component> components_of(std::string const& path)
{
    std::vector<Component> list;
    size_t at = 0;
    // Only the very first byte can make a root or a current directory.
    if (path.starts_with("/")) {
        list.push_back({ Kind::Root, 1 });
        at = 1;
    } else if (path == "." || path.starts_with("./")) {
        list.push_back({ Kind::CurrentDirectory, 1 });
        at = 1;
    }
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        size_t end = slash == std::string::npos ? path.size() : slash;
        std::string piece = path.substr(at, end - at);
        if (piece == "..")
            list.push_back({ Kind::ParentDirectory, end });
        else if (!piece.empty() && piece != ".")
            list.push_back({ Kind::Name, end });
        at = end + 1;
    }
    return list;
}

}

std::string model_sibling_path(std::string const& path, std::string const& name)
{
    if (name.starts_with("/"))
        return name;
    std::vector<Component> list = components_of(path);
    std::string result = path;
    if (!list.empty() && list.back().kind == Kind::Name) {
        // The parent is everything up to the end of the component before
        // the name, or nothing when the name stands alone.
        size_t parent_end = list.size() >= 2 ? list[list.size() - 2].end : 0;
        result = path.substr(0, parent_end);
    }
    if (!result.empty() && !result.ends_with("/"))
        result += '/';
    return result + name;
}
