// Dropping root privileges to the group and user named in the environment.
#pragma once

namespace orvane {

// ORVANE_GROUP, then ORVANE_USER: supplementary groups, group id, user id.
// Returns false when a change that was asked for failed.
bool _priviledges_drop();

}  // namespace orvane
