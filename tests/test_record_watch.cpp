// Watches on a record: who hears a change, in which order, and watches
// ended or added while the watches are being called.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/record_watch.h"

using namespace orvane;

namespace {

struct heard {
    std::string *log;
    const char *name;
    record_watch *self = nullptr;
    record_watch *other = nullptr;   // ended by this one's callback, when set
};

void note(void *data)
{
    auto *h = static_cast<heard *>(data);
    *h->log += h->name;
}

void note_and_end_other(void *data)
{
    auto *h = static_cast<heard *>(data);
    *h->log += h->name;
    record_watch_del(h->other);
    h->other = nullptr;
}

void note_and_end_self(void *data)
{
    auto *h = static_cast<heard *>(data);
    *h->log += h->name;
    record_watch_del(h->self);
    h->self = nullptr;
}

}  // namespace

TEST(RecordWatch, OnlyTheWatchesOfTheChangedRecordHearItInOrder)
{
    int a = 0, b = 0;
    std::string log;
    heard x{&log, "x"}, y{&log, "y"}, z{&log, "z"};
    record_watch *wx = record_watch_add(&a, note, &x);
    record_watch *wy = record_watch_add(&b, note, &y);
    record_watch *wz = record_watch_add(&a, note, &z);
    record_changed(&a);
    EXPECT_EQ(log, "xz");
    record_changed(&b);
    EXPECT_EQ(log, "xzy");
    // A null record is never said to change, and a watch on none hears
    // nothing.
    record_watch *none = record_watch_add(nullptr, note, &x);
    record_changed(nullptr);
    EXPECT_EQ(log, "xzy");
    record_watch_del(wx);
    record_changed(&a);
    EXPECT_EQ(log, "xzyz");
    EXPECT_EQ(record_watch_add(&a, nullptr, &x), nullptr);
    record_watch_del(nullptr);
    for (record_watch *w : {wy, wz, none}) record_watch_del(w);
    record_changed(&a);
    record_changed(&b);
    EXPECT_EQ(log, "xzyz");
}

// A page deleted by what another page does on the same change (or by its
// own callback) is not called again, and nothing it held is touched.
TEST(RecordWatch, WatchesEndedDuringACallAreNotCalled)
{
    int record = 0;
    std::string log;
    heard first{&log, "1"}, second{&log, "2"}, third{&log, "3"};
    first.self = record_watch_add(&record, note_and_end_self, &first);
    record_watch *w2 = record_watch_add(&record, note_and_end_other, &second);
    third.self = record_watch_add(&record, note, &third);
    second.other = third.self;
    record_changed(&record);
    EXPECT_EQ(log, "12");
    record_changed(&record);
    EXPECT_EQ(log, "122");
    record_watch_del(w2);
}

// A watch added while the watches are called hears the next change.
TEST(RecordWatch, WatchAddedDuringACallHearsTheNextChange)
{
    int record = 0;
    std::string log;
    struct adder {
        std::string *log;
        heard late;
        record_watch *added = nullptr;
        const int *record;
    } a{&log, {&log, "L"}, nullptr, &record};
    record_watch *w = record_watch_add(&record, [](void *data) {
        auto *ad = static_cast<adder *>(data);
        *ad->log += "A";
        if (!ad->added) ad->added = record_watch_add(ad->record, note, &ad->late);
    }, &a);
    record_changed(&record);
    EXPECT_EQ(log, "A");
    record_changed(&record);
    EXPECT_EQ(log, "AAL");
    record_watch_del(w);
    record_watch_del(a.added);
}
