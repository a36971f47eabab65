#include "core/record_watch.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane {

struct record_watch {
    const void *record;
    void (*cb)(void *data);   // null once deleted during a call-out
    void *data;
};

namespace {

// The watches of the running program, in the order they were added. A
// watch deleted while record_changed calls out is only marked, and removed
// once the outermost call-out is done.
std::vector<std::unique_ptr<record_watch>> _watches;
int _calling;

void _sweep()
{
    std::erase_if(_watches, [](const std::unique_ptr<record_watch> &w) { return !w->cb; });
}

}  // namespace

record_watch *record_watch_add(const void *record, void (*cb)(void *data), void *data)
{
    if (!cb) return nullptr;
    _watches.push_back(std::make_unique<record_watch>(record_watch{record, cb, data}));
    return _watches.back().get();
}

void record_watch_del(record_watch *watch)
{
    if (!watch) return;
    watch->cb = nullptr;
    if (!_calling) _sweep();
}

void record_changed(const void *record)
{
    if (!record) return;
    _calling++;
    // Watches added by a callback hear the next change, not this one.
    size_t n = _watches.size();
    for (size_t i = 0; i < n; i++) {
        record_watch *w = _watches[i].get();
        if (w->cb && w->record == record) w->cb(w->data);
    }
    if (--_calling == 0) _sweep();
}

}  // namespace orvane
