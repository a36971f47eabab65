// Waiting on what a test waits for instead of on the clock: the naviframe's
// transitions and the private bus.
#pragma once

#include <algorithm>
#include <vector>

#include <Elementary.h>
#include <gtest/gtest.h>

#include "harness.h"

namespace orvane::test {

// Follows the transitions of one naviframe. A page is still once the
// naviframe has ended the transition that brought it on top (a push, or
// the pop that uncovered it): then its widgets sit where they are drawn and
// the focus has moved to it. The bottom page has no transition of its own.
// A popped page is deleted once its own transition has ended, which may
// come after the uncovered page's: until then nothing is still.
struct PageWatch {
    Evas_Object *navi = nullptr;
    Elm_Object_Item *shown = nullptr;   // the item of the last ended transition
    std::vector<Evas_Object *> contents;   // pages' contents seen and not yet deleted

    void watch(Evas_Object *n)
    {
        navi = n;
        shown = elm_naviframe_top_item_get(n);
        evas_object_smart_callback_add(n, "transition,finished", _cb_finished, this);
        evas_object_event_callback_add(n, EVAS_CALLBACK_DEL, _cb_navi_del, this);
        track();
    }
    void unwatch()
    {
        for (Evas_Object *c : contents) evas_object_event_callback_del_full(c, EVAS_CALLBACK_DEL, _cb_content_del, this);
        contents.clear();
        if (!navi) return;
        evas_object_smart_callback_del_full(navi, "transition,finished", _cb_finished, this);
        evas_object_event_callback_del_full(navi, EVAS_CALLBACK_DEL, _cb_navi_del, this);
        navi = nullptr;
    }
    bool still()
    {
        if (!navi) return true;
        track();
        Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
        if (top && top != shown && top != elm_naviframe_bottom_item_get(navi)) return false;
        // Every page content still alive belongs to a page on the stack.
        std::vector<Evas_Object *> on_stack = stack_contents();
        for (Evas_Object *c : contents)
            if (std::find(on_stack.begin(), on_stack.end(), c) == on_stack.end()) return false;
        return true;
    }

private:
    std::vector<Evas_Object *> stack_contents() const
    {
        std::vector<Evas_Object *> out;
        Eina_List *items = elm_naviframe_items_get(navi);
        void *it;
        EINA_LIST_FREE(items, it)
        {
            Evas_Object *c = elm_object_item_content_get(static_cast<Elm_Object_Item *>(it));
            if (c) out.push_back(c);
        }
        return out;
    }
    void track()
    {
        for (Evas_Object *c : stack_contents()) {
            if (std::find(contents.begin(), contents.end(), c) != contents.end()) continue;
            contents.push_back(c);
            evas_object_event_callback_add(c, EVAS_CALLBACK_DEL, _cb_content_del, this);
        }
    }
    static void _cb_finished(void *data, Evas_Object *, void *info)
    {
        static_cast<PageWatch *>(data)->shown = static_cast<Elm_Object_Item *>(info);
    }
    static void _cb_content_del(void *data, Evas *, Evas_Object *obj, void *)
    {
        std::erase(static_cast<PageWatch *>(data)->contents, obj);
    }
    static void _cb_navi_del(void *data, Evas *, Evas_Object *, void *)
    {
        auto *watch = static_cast<PageWatch *>(data);
        watch->unwatch_contents();
        watch->navi = nullptr;
    }
    void unwatch_contents()
    {
        for (Evas_Object *c : contents) evas_object_event_callback_del_full(c, EVAS_CALLBACK_DEL, _cb_content_del, this);
        contents.clear();
    }
};

// Lets everything under way end: what was sent on the bus is delivered and
// handled (twice: a reply or signal handled in the first round may send a
// request of its own), and the top page has ended its transition. A wait
// that runs out fails the test: what follows would check a world still
// moving.
inline bool settle(PageWatch &pages, double limit_s = 5.0)
{
    bool bus = bus_settle(limit_s);
    bool page = run_until([&] { return pages.still(); }, limit_s);
    bus = bus_settle(limit_s) && bus;
    if (!bus) ADD_FAILURE() << "the bus did not settle within " << limit_s << " s";
    if (!page) ADD_FAILURE() << "the top page did not come to rest within " << limit_s << " s";
    return bus && page;
}

}  // namespace orvane::test

namespace orvane::test {

// A check that a periodic refresh has stopped has no event to wait for: a
// timer that no longer fires sends nothing. Such a check waits out more
// than one period of the pages' 0.5 s refreshes (with room for a late
// tick), so that a refresh still running would have asked.
constexpr double refresh_stopped_window(double period) { return 1.5 * period; }
constexpr double REFRESH_STOPPED_WINDOW = refresh_stopped_window(0.5);
// A test that set a shorter period waits out the window of that period.
inline void wait_refresh_window(double period = 0.5) { run_for(refresh_stopped_window(period)); }

// A dial sends its value 0.5 s after the last knob step; a check that a
// step sent nothing waits that out, with the same room for a late tick.
constexpr double DIAL_SEND_WINDOW = 0.75;

}  // namespace orvane::test
