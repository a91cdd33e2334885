#pragma once

// The manual page zrsched(1), made from the command table that --help
// shows, so that the two never disagree.

#include <ostream>

namespace zrcli {

void PrintManPage(std::ostream& out);

}  // namespace zrcli
