// Pages that show a record another module fills (a dial's values, a
// procedure's progress) ask to hear when it changed. Whoever filled the
// record says so once; every page watching it redraws.
#pragma once

namespace orvane {

struct record_watch;

// Calls cb(data) each time record is said to have changed, until the watch
// is deleted. A null record is never said to change.
record_watch *record_watch_add(const void *record, void (*cb)(void *data), void *data);
// Ends a watch (null: nothing); safe from inside a watch's own callback.
void record_watch_del(record_watch *watch);
// Calls every watch on record, in the order they were added.
void record_changed(const void *record);

}  // namespace orvane
