// Installation paths.
#pragma once

#include <string>

// Maps a path under the "/opt/Ravelin" prefix to this installation: the prefix is replaced by the
// installation root, which is the build's install prefix unless RAVELIN_ROOT is set (tests,
// relocated installs). Other paths come back unchanged; NULL gives the empty text.
std::string rv_get_path(const char* path);

// The installation root itself.
std::string rv_install_root();
