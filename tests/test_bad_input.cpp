// Every reply and signal handler of the program against bodies the services
// might send: a good one, an error reply, a wrong signature, extra trailing
// arguments, a body cut short, an empty body, and values at the edges
// (empty, 64 KiB and markup strings, huge and deeply nested arrays). Each
// case checks the exact log line, and for a refused body that nothing of
// the program's state changed.
//
// Strings that are not valid UTF-8 cannot be part of these cases: libdbus
// refuses to append them on the sending side (it aborts the sender), and
// the bus daemon drops a message carrying one, so no handler here can
// receive one ("s", "o" and "g" are checked; only "ay" carries raw bytes,
// and no handler reads "ay").
//
// The huge arrays stay near 100 KB of body: a larger reply sent by the
// fakes' own Eldbus connection stalls in the sender's write queue (the
// program never sees it), which says nothing about the handlers.
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/message_page.h"

#include "fake_disks.h"
#include "network/network.h"
#include "printer/lifecycle.h"
#include "printer/printer_errors.h"
#include "printer/requests.h"
#include "robust_world.h"
#include "storage/mounts.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// The level is part of what a case expects: log.has() gets it together with the line, so the right
// words at another level fail the case. body_case falls back to L_ERR, and rows name a level only
// where the handler uses another one.
constexpr int L_CRI = EINA_LOG_LEVEL_CRITICAL, L_ERR = EINA_LOG_LEVEL_ERR, L_WRN = EINA_LOG_LEVEL_WARN,
              L_INF = EINA_LOG_LEVEL_INFO, L_DBG = EINA_LOG_LEVEL_DBG;
// Name and text of the error that the override in run_row() answers with. The handlers log them
// joined by a space, so refused() expects "org.example.Error.Refused refused for the test".
constexpr const char *REFUSED = "org.example.Error.Refused";
constexpr const char *REFUSED_TEXT = "refused for the test";

using body = std::function<void(Eldbus_Message *)>;

// Strings the bodies point to live as long as the test binary.
const char *keep(std::string text)
{
    // A deque leaves its elements in place when it grows at the end, so pointers handed out
    // earlier stay valid. In a vector a reallocation would move the strings, and the short ones
    // keep their characters inside the object.
    static std::deque<std::string> store;
    store.push_back(std::move(text));
    return store.back().c_str();
}

// 65536 bytes, far beyond the 4095 that a captured log line keeps, so expected lines built from it
// go through logged().
const std::string BIG(64 * 1024, 'x');

// The harness keeps the first 4095 bytes of a log line.
std::string logged(const std::string &line)
{
    // Cuts the expected line the way the captured one was cut. "Unknown procedure " plus BIG is 18
    // + 65536 = 65554 bytes and is compared as its first 4095; a shorter line comes back whole.
    // What follows BIG in a line, such as "' received (level 1)", is therefore not compared.
    return line.substr(0, 4095);
}
const char *const MARKUP = "<b>bold</b> & <br/>&amp;";

// Appends nothing, so the message goes out with the signature "".
body none()
{
    return [](Eldbus_Message *) {};
}
// The values are captured by copy, but for a string that copies just the pointer. The text has to
// be a literal or come from keep(), because the body runs long after the row was built. The
// arguments pass through C varargs, so their types must fit sig: nothing checks them here.
template <typename... A>
body basic(const char *sig, A... a)
{
    return [=](Eldbus_Message *m) { eldbus_message_arguments_append(m, sig, a...); };
}
// Both bodies are held by value, so the result outlives the ones it was made from. The order
// counts: the signature is that of first followed by that of second.
body then(body first, body second)
{
    return [=](Eldbus_Message *m) {
        first(m);
        second(m);
    };
}
// Gives the good signature plus "s", for example "yqs" becomes "yqss", which is why refused()
// expects mismatch(sig + "s").
body extra(body good)
{
    return then(good, basic("s", "extra"));
}
// An array of n structs, each appended by rec(struct iter, index).
body structs(const char *elem, int n, std::function<void(Eldbus_Message_Iter *, int)> rec)
{
    // With n = 0 the array still has its element signature but rec is not called, so callers may
    // pass a null rec for an empty list.
    return [=](Eldbus_Message *m) {
        Eldbus_Message_Iter *main = eldbus_message_iter_get(m);
        Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', elem);
        for (int i = 0; i < n; i++) {
            // The signature is null because a struct takes its layout from what is appended; it
            // has to add up to elem. Each struct is closed before the next one is opened, as
            // libdbus allows one open child per container.
            Eldbus_Message_Iter *r = eldbus_message_iter_container_new(array, 'r', nullptr);
            rec(r, i);
            eldbus_message_iter_container_close(array, r);
        }
        eldbus_message_iter_container_close(main, array);
    };
}
// depth arrays nested in each other around an empty array of elem
// (signature "a...a" + elem).
body nested_arrays(int depth, const std::string &elem)
{
    return [=](Eldbus_Message *m) {
        // open[0] is the message's own iterator, followed by one iterator for each array level.
        std::vector<Eldbus_Message_Iter *> open{eldbus_message_iter_get(m)};
        for (int d = depth; d >= 1; d--) {
            // The signature of what this level contains, not of the level itself. For depth 2 and
            // "(sb)" the containers get "a(sb)" and then "(sb)", which makes the message "aa(sb)".
            std::string inner = std::string(d - 1, 'a') + elem;
            open.push_back(eldbus_message_iter_container_new(open.back(), 'a', inner.c_str()));
        }
        // Closes from the innermost outwards, each level on its parent. Index 0 belongs to the
        // message and is not closed.
        for (size_t i = open.size() - 1; i > 0; i--) eldbus_message_iter_container_close(open[i - 1], open[i]);
    };
}
// An a{sv} dictionary; each entry appends its value into the variant.
struct dict_entry {
    std::string key;
    // Signature of the variant's content. value must append exactly this type, since the variant
    // was opened with it.
    std::string sig;
    std::function<void(Eldbus_Message_Iter *)> value;
};
// Entries go out in the order given and equal keys are kept: on the wire a dictionary is an array
// of pairs. The case with 2,000 "target" entries rests on that.
body dict(std::vector<dict_entry> entries)
{
    return [=](Eldbus_Message *m) {
        Eldbus_Message_Iter *main = eldbus_message_iter_get(m);
        Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', "{sv}");
        for (const dict_entry &e : entries) {
            // An entry is a key followed by one variant. The variant is closed on the entry before
            // the entry is closed on the array; the reverse order would break the message being
            // built.
            Eldbus_Message_Iter *entry = eldbus_message_iter_container_new(array, 'e', nullptr);
            eldbus_message_iter_basic_append(entry, 's', e.key.c_str());
            Eldbus_Message_Iter *var = eldbus_message_iter_container_new(entry, 'v', e.sig.c_str());
            e.value(var);
            eldbus_message_iter_container_close(entry, var);
            eldbus_message_iter_container_close(array, entry);
        }
        eldbus_message_iter_container_close(main, array);
    };
}
dict_entry dbl(std::string key, double v)
{
    return {std::move(key), "d", [v](Eldbus_Message_Iter *it) { eldbus_message_iter_basic_append(it, 'd', v); }};
}
// The key is copied but v is kept as a pointer, so long texts have to come from keep().
dict_entry text(std::string key, const char *v)
{
    return {std::move(key), "s", [v](Eldbus_Message_Iter *it) { eldbus_message_iter_basic_append(it, 's', v); }};
}
// Also serves as the wrong type for keys read as a double or a string, for example "target" or
// "jobname".
dict_entry integer(std::string key, int32_t v)
{
    return {std::move(key), "i", [v](Eldbus_Message_Iter *it) { eldbus_message_iter_basic_append(it, 'i', v); }};
}
// A variant holding depth variants around a double.
dict_entry nested_variant(std::string key, int depth)
{
    // The first variant is the one dict() opens with signature "v"; the loop adds depth - 1 more.
    // For depth 3 it opens one of "v" (2 < 3) and then one of "d", and the double goes into that
    // last one. depth must be at least 2, because with 1 the double would land in a variant
    // declared as "v".
    return {std::move(key), "v", [depth](Eldbus_Message_Iter *it) {
                std::vector<Eldbus_Message_Iter *> open{it};
                for (int d = 1; d < depth; d++)
                    open.push_back(eldbus_message_iter_container_new(open.back(), 'v', d + 1 < depth ? "v" : "d"));
                eldbus_message_iter_basic_append(open.back(), 'd', 1.5);
                for (size_t i = open.size() - 1; i > 0; i--) eldbus_message_iter_container_close(open[i - 1], open[i]);
            }};
}

// One network record ("ossssybbbssas").
void network_record(Eldbus_Message_Iter *r, const char *path, const char *ssid)
{
    // Fills the record's twelve fields in three parts: nine here, two strings next, and the
    // security array by hand. Only path and ssid differ between cases, so those are what the
    // effects look at.
    eldbus_message_iter_arguments_append(r, "ossssybbb", path, "online", "", ssid, "wifi", 60, EINA_FALSE,
                                         EINA_FALSE, EINA_TRUE);
    eldbus_message_iter_arguments_append(r, "ss", "10.0.0.2", "");
    Eldbus_Message_Iter *sec = eldbus_message_iter_container_new(r, 'a', "s");
    eldbus_message_iter_basic_append(sec, 's', "psk");
    eldbus_message_iter_container_close(r, sec);
}
// One unit record ("ssssssouso").
void unit_record(Eldbus_Message_Iter *r, const char *name, const char *path)
{
    // The last object path is "/" because D-Bus has no empty object path, whereas the unused
    // string fields may be "".
    eldbus_message_iter_arguments_append(r, "ssssssouso", name, "USB stick", "loaded", "active", "mounted", "",
                                         path, 0u, "", "/");
}

// One message for a handler and what has to come of it. A case with no effect demands that
// snapshot() be the same before and after. A signal case needs at least one of log, effect and
// done, or run_row() has nothing to wait for.
struct body_case {
    // Shown in failure traces, and also read by refusal_shown(), which picks its cases by name.
    // Renaming "error reply", "not started" or "did not run" changes what is checked.
    std::string name;
    body fill;                       // null: an error reply
    std::string log;                 // the exact line expected, "" for none
    int level = L_ERR;
    std::function<bool()> effect;    // the change a good body makes; null: none at all
    std::function<bool()> done;      // when there is neither line nor effect to wait for
};

// One handler with the way to reach it: a reply row overrides member at the service and calls
// send, a signal row has the service emit member. Rows hold their cases by value, so they can be
// changed until they are run.
struct handler_row {
    std::string name;
    bool signal;
    // A function instead of a reference; run_row() calls it anew for each case.
    std::function<fake_service &()> service;
    std::string member;              // the member answered with, or the signal
    std::function<void()> send;      // reply rows: makes the call
    std::vector<body_case> cases;
};

// The refused bodies every handler gets: error reply (replies only), a
// wrong signature, extra trailing arguments, a cut body and an empty one.
std::vector<body_case> refused(bool reply, const std::string &sig, body good, const std::string &short_sig,
                               body cut, std::function<std::string(const std::string &)> mismatch)
{
    // good is used just as the base of the message with an extra argument; the good case itself is
    // added by the caller, who knows its effect. mismatch turns the signature a handler received
    // into the line it logs.
    std::vector<body_case> out;
    // The null fill makes run_row() answer with an error reply, a thing a signal cannot be.
    if (reply) out.push_back({"error reply", nullptr, std::string(REFUSED) + " " + REFUSED_TEXT});
    // A lone integer, a signature that none of the handlers given to this function accepts.
    out.push_back({"wrong signature", basic("i", 7), mismatch("i")});
    out.push_back({"extra trailing argument", extra(good), mismatch(sig + "s")});
    out.push_back({"cut short", cut, mismatch(short_sig)});
    // With an empty short_sig the cut body is already the empty one, so it is not sent twice. A
    // "yqs" reply gets five refused cases, an "a(sb)" reply four, and the signal with one string
    // three.
    if (!short_sig.empty()) out.push_back({"empty body", none(), mismatch("")});
    return out;
}

// For handlers that log the signature they received. with_sig("yqs")("yq") gives: Message content
// does not match expected "yqs" signature. (yq)
std::function<std::string(const std::string &)> with_sig(const std::string &expected)
{
    return [=](const std::string &got) {
        return "Message content does not match expected \"" + expected + "\" signature. (" + got + ")";
    };
}
// For handlers whose line does not name the received signature, so that a wrong, a longer and a
// shorter body are all expected to log the same text.
std::function<std::string(const std::string &)> fixed(const std::string &line)
{
    return [=](const std::string &) { return line; };
}

// Runs the rows on the world that start_up() has wired. A test builds its rows, and run_row()
// resets the state, lets the fake send each body and compares log, effect and snapshot. Replies to
// calls made through call() or call_b() pass relay(), which tells when the handler has returned.
struct BadInput : RobustWorld {
    // A start the printer refused (an error reply, or false) is told on a
    // page of its own over the bottom page; a malformed body changes
    // nothing.
    void refusal_shown(handler_row &row)
    {
        for (body_case &c : row.cases) {
            // Cases with other names keep their null effect, so for malformed bodies and a
            // successful start the snapshot must stay the same, pages included.
            if (c.name != "error reply" && c.name != "not started" && c.name != "did not run") continue;
            // Setting an effect also switches off the snapshot comparison for the case, which the
            // extra page would fail.
            c.effect = [this] {
                Evas_Object *label = message_page_view_get(top_content()).label;
                // Exactly one page may lie over the bottom one, and its text has to begin with
                // "Could not start"; rfind with position 0 looks at the start only. The label is
                // tested for null first, as the predicate also runs before the page is there.
                return states() == std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL} && label &&
                       text_of(label).rfind("Could not start", 0) == 0;
            };
        }
    }
    int tried = 0;
    // Replies handed on by relay(). run_row() watches it grow, the only sign of completion for a
    // reply that brings neither a log line nor an effect.
    int relayed = 0;
    // Requests that the rows themselves sent. snapshot() subtracts them, so what remains is what
    // the program asked for by itself.
    size_t own_calls = 0;
    // Number of calls the network service had received when the case began; asks_list looks only
    // at later ones.
    size_t network_calls_at_case_start = 0;
    // The handler under test and its data, used by relay(). There is room for one, so a call's
    // reply must have arrived before the next call is made.
    Eldbus_Message_Cb target = nullptr;
    void *target_data = nullptr;
    // Made by the systemd test on the program's connection and kept here so that TearDown()
    // releases it even when an ASSERT ends the test early.
    Eldbus_Proxy *manager = nullptr;

    static void relay(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
    {
        auto *self = static_cast<BadInput *>(data);
        self->target(self->target_data, msg, pending);
        // Counted after the handler has returned, so once the count has risen the handler's direct
        // changes are in place.
        self->relayed++;
    }
    // Calls member of proxy and hands the reply to the program's handler
    // with the data start-up gives it.
    void call(Eldbus_Proxy *proxy, const char *member, Eldbus_Message_Cb handler, void *data)
    {
        target = handler;
        target_data = data;
        // relay takes the handler's place as the callback and this travels as its data. The
        // timeout of -1 stands for the library's default.
        eldbus_proxy_call(proxy, member, relay, this, -1, "");
    }
    // The same with one boolean argument, for getNetworkServicesInfo.
    void call_b(Eldbus_Proxy *proxy, const char *member, Eldbus_Message_Cb handler, void *data)
    {
        target = handler;
        target_data = data;
        eldbus_proxy_call(proxy, member, relay, this, -1, "b", EINA_TRUE);
    }

    void TearDown() override
    {
        // The proxy has to go before the base class shuts the program's side of the bus down.
        if (manager) eldbus_proxy_unref(manager);
        manager = nullptr;
        fake_disks::uninstall();
        RobustWorld::TearDown();
    }

    // A known state before each case.
    void reset()
    {
        // Pops one page at a time and lets its transition end, until just the bottom page is left.
        // Without this an error page from one case would satisfy the next case's effect.
        while (states().size() > 1) {
            elm_naviframe_item_pop(navi);
            settle();
        }
        // The network list and the mounts are not reset: a list stays until the next one arrives,
        // and the systemd rows build on the media the earlier cases mounted.
        for (auto &p : procedures) {
            p.status = PROC_READY;
            p.step_active = nullptr;
            p.available = false;
            p.executable = false;
        }
        // Values the good bodies do not send (60 and 21.5, 3, 1999), so an effect cannot be true
        // before the reply was handled.
        dials[PROC_BED_HEATUP].value = 1;
        dials[PROC_BED_HEATUP].value_end = 2;
        print_data &print = progressbars[PROC_PRINT];
        // The record owns its job name. The pointer is cleared after the free so that neither the
        // snapshot nor the next reply meets a freed string.
        free(print.jobname);
        print.jobname = nullptr;
        print.value = 0;
        print.time = print.total_time = 0;
        // A successful print start is recognised by this turning false, so it must begin as true.
        state.print.block = true;
        // The opposite of what the good switch messages carry: they turn Ethernet and WiFi off and
        // Hotspot on.
        network_switch("Ethernet").state = EINA_TRUE;
        network_switch("WiFi").state = EINA_TRUE;
        network_switch("Hotspot").state = EINA_FALSE;
    }

    size_t service_calls() const
    {
        // Counts property reads at systemd too, because the mount code's requests for Result and
        // Where are reads and not method calls.
        return fp->svc.calls.size() + fn->svc.calls.size() + fs->svc.calls.size() + fs->property_reads.size();
    }

    // Everything a handler could change.
    std::string snapshot() const
    {
        // Builds one line of text, so that a failed comparison prints both states in full and
        // shows which part moved.
        std::ostringstream o;
        for (const auto &p : procedures)
            o << p.status << p.available << p.executable << (p.step_active ? p.step_active->key : "-") << ' ';
        o << "| dial " << dials[PROC_BED_HEATUP].value << ' ' << dials[PROC_BED_HEATUP].value_end;
        const print_data &print = progressbars[PROC_PRINT];
        o << " | print " << (print.jobname ? print.jobname : "(none)") << ' ' << print.value << ' ' << print.time
          << ' ' << print.total_time << " block " << state.print.block;
        o << " | pages";
        for (navi_page_state s : states()) o << ' ' << s;
        // The list is compared by address and by the number of lists alive, not by content: a
        // handler that replaced it with an equal one would still show up.
        o << " | networks " << static_cast<const void *>(network_current()) << ' ' << network_list_alive();
        o << " | switches " << network_switch("Ethernet").state << network_switch("WiFi").state
          << network_switch("Hotspot").state;
        o << " | mounts " << eina_list_count(state.mounts) << ' ' << mounts_in_flight();
        // Catches a handler that sends a request after a refused body. If 30 calls have arrived
        // and 7 were the test's, 23 is printed; after a case with one more call by the test it is
        // 31 - 8 = 23 again.
        o << " | calls " << service_calls() - own_calls;
        return o.str();
    }

    void run_row(const handler_row &row)
    {
        for (const body_case &c : row.cases) {
            SCOPED_TRACE(row.name + ": " + c.name);
            reset();
            // Whatever the popped pages set off has to be over before the snapshot is taken, or it
            // would be blamed on the case.
            settle();
            std::string before = snapshot();
            // Opened anew for each case and after the reset, so that a line logged earlier cannot
            // satisfy this case.
            LogCapture log;
            int relayed_before = relayed;
            network_calls_at_case_start = fn->svc.calls.size();
            fake_service &svc = row.service();
            if (row.signal) {
                // A null fill means an error reply, and calling an empty std::function would
                // throw.
                ASSERT_TRUE(c.fill) << "a signal is never an error reply";
                fake_emit(svc, row.member.c_str(), [&](Eldbus_Message *m) { c.fill(m); });
            } else {
                // Copied into the lambda, so the override does not depend on the row it came from.
                body fill = c.fill;
                // The override goes in before the request is sent, otherwise the fake's usual
                // answer could reach the handler.
                svc.overrides[row.member] = [fill](const Eldbus_Message *call) {
                    if (!fill) return eldbus_message_error_new(call, REFUSED, REFUSED_TEXT);
                    Eldbus_Message *reply = eldbus_message_method_return_new(call);
                    fill(reply);
                    return reply;
                };
                size_t calls_before = service_calls();
                row.send();
                // The call itself is the test's, not the handler's.
                ASSERT_TRUE(run_until([&] { return service_calls() > calls_before; }));
                // Taken as soon as the request has reached the service. Requests that the handler
                // makes later are not added here and so stay visible in the snapshot.
                own_calls += service_calls() - calls_before;
            }
            tried++;
            auto t0 = std::chrono::steady_clock::now();
            bool waited = false;
            // Line, effect and done are waited for one after the other, and each must come true. A
            // failed wait is an EXPECT, so the rest of the row still runs.
            if (!c.log.empty()) {
                EXPECT_TRUE(run_until([&] { return log.has(c.level, logged(c.log)); }, 20.0))
                    << c.log.substr(0, 200) << "\n" << log.dump().substr(0, 4000);
                waited = true;
            }
            if (c.effect) {
                EXPECT_TRUE(run_until(c.effect, 20.0)) << snapshot();
                waited = true;
            }
            if (c.done) {
                EXPECT_TRUE(run_until(c.done, 20.0));
                waited = true;
            }
            if (!row.signal) {
                // Rows that go through the program's own request functions do not pass relay(), so
                // for them the line or the effect waited for above has to do. For an "empty list"
                // reply the relay count is all there is.
                EXPECT_TRUE(run_until([&] { return relayed > relayed_before || waited; }, 20.0));
                waited = waited || relayed > relayed_before;
            }
            // Stops a case that would pass without having observed anything, for example a signal
            // with no line, effect or done.
            ASSERT_TRUE(waited) << "nothing to wait for";
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (took > 0.5) printf("%s: %s took %.2f s\n", row.name.c_str(), c.name.c_str(), took);
            // Gives late consequences, such as a page pushed or a request sent after the line was
            // logged, time to appear before the comparison.
            settle();
            if (!c.effect) {
                EXPECT_EQ(snapshot(), before) << log.dump().substr(0, 4000);
            }
            // Gives the member its usual answer back, so that a later row or the program itself
            // does not get this case's body.
            svc.overrides.erase(row.member);
        }
    }
};

}  // namespace

// printer service: replies to start-up's requests and the request
// functions, and the lifecycle and error signals.
TEST_F(BadInput, PrinterHandlers)
{
    // The handlers are tried on a program that is already running: the replies of start-up have
    // been waited for, so they cannot mix with the cases.
    start_up();
    auto printer = [this]() -> fake_service & { return fp->svc; };
    Eldbus_Proxy *proxy = state.dbus.proxy[PRINTER];
    std::vector<handler_row> rows;

    // getAvailableProcedures "a(sb)".
    {
        // Makes the writer for one record; it ignores the index, as these arrays hold a single
        // record.
        auto rec = [](const char *key, bool exec) {
            return [=](Eldbus_Message_Iter *r, int) { eldbus_message_iter_arguments_append(r, "sb", key, exec); };
        };
        body good = structs("(sb)", 1, rec("FAN_SPEED", true));
        handler_row row{"getAvailableProcedures", false, printer, "getAvailableProcedures",
                        [=, this] { call(proxy, "getAvailableProcedures", _on_get_available_procedures_ret, &state); },
                        refused(true, "a(sb)", good, "", none(),
                                fixed("Message content does not match expected \"a(sb)\" signature."))};
        // reset() cleared both flags, so finding them set can only come from this reply.
        row.cases.push_back({"good", good, "", L_ERR, [] {
                                 return procedures[PROC_FAN_SPEED].available && procedures[PROC_FAN_SPEED].executable;
                             }});
        // 31 nested arrays stay within the 32 that D-Bus allows in a signature, so the message can
        // be sent and it is the handler that must refuse it.
        row.cases.push_back({"deep array", nested_arrays(31, "(sb)"),
                             "Message content does not match expected \"a(sb)\" signature."});
        // The body is well formed and only the key is unknown. A warning is expected, and with no
        // effect given nothing else may change.
        row.cases.push_back({"unknown 64 KiB key", structs("(sb)", 1, rec(keep(BIG), true)),
                             "Procedure not found: '" + BIG + "'", L_WRN});
        row.cases.push_back({"markup key", structs("(sb)", 1, rec(MARKUP, true)),
                             std::string("Procedure not found: '") + MARKUP + "'", L_WRN});
        row.cases.push_back({"empty key", structs("(sb)", 1, rec("", true)), "Procedure not found: ''", L_WRN});
        row.cases.push_back({"empty list", structs("(sb)", 0, rec("", true))});
        // All but the last record name PRINT, so HEATUP_BED becomes executable only if the handler
        // reads to record 4999. A PRINT record takes 16 bytes, which makes about 80,000 in all.
        row.cases.push_back({"5,000 records", structs("(sb)", 5000, [](Eldbus_Message_Iter *r, int i) {
                                 eldbus_message_iter_arguments_append(r, "sb", i == 4999 ? "HEATUP_BED" : "PRINT",
                                                                      EINA_TRUE);
                             }),
                             "", L_ERR, [] { return procedures[PROC_BED_HEATUP].executable && procedures[PROC_PRINT].available; }});
        rows.push_back(row);
    }
    // getActiveProcedures "a(ss)".
    {
        auto rec = [](const char *key, const char *step) {
            return [=](Eldbus_Message_Iter *r, int) { eldbus_message_iter_arguments_append(r, "ss", key, step); };
        };
        body good = structs("(ss)", 1, rec("HEATUP_BED", "BED_HEATING"));
        // This call hands the start-up reply handler its data again; the signals that follow below
        // carry the same pairs of procedure and step one at a time.
        handler_row row{"getActiveProcedures", false, printer, "getActiveProcedures",
                        [=, this] { call(proxy, "getActiveProcedures", _on_get_active_procedures_ret, &state); },
                        refused(true, "a(ss)", good, "", none(),
                                fixed("Message content does not match expected \"a(ss)\" signature."))};
        row.cases.push_back({"good", good, "Key 'HEATUP_BED' step 'BED_HEATING'", L_ERR, [] {
                                 return procedures[PROC_BED_HEATUP].status == PROC_ACTIVE &&
                                        procedures[PROC_BED_HEATUP].step_active;
                             }});
        row.cases.push_back({"deep array", nested_arrays(31, "(ss)"),
                             "Message content does not match expected \"a(ss)\" signature."});
        // Nothing follows the space in the expected line, because the key put there is empty.
        row.cases.push_back({"empty strings", structs("(ss)", 1, rec("", "")), "Unknown procedure "});
        row.cases.push_back({"64 KiB key", structs("(ss)", 1, rec(keep(BIG), "PRINTING")), "Unknown procedure " + BIG});
        row.cases.push_back({"markup key", structs("(ss)", 1, rec(MARKUP, "PRINTING")),
                             std::string("Unknown procedure ") + MARKUP});
        // The procedure is running; only its step is not known here.
        row.cases.push_back({"64 KiB step", structs("(ss)", 1, rec("HEATUP_BED", keep(BIG))),
                             "Unknown step " + BIG + " in procedure HEATUP_BED", L_ERR,
                             [] { return procedures[PROC_BED_HEATUP].status == PROC_ACTIVE; }});
        // The step of PRINT comes from the first 1,999 records and that of FAN_SPEED from the
        // last, so both ends of the array must have been read.
        row.cases.push_back({"2,000 records", structs("(ss)", 2000, [](Eldbus_Message_Iter *r, int i) {
                                 eldbus_message_iter_arguments_append(r, "ss", i == 1999 ? "FAN_SPEED" : "PRINT",
                                                                      i == 1999 ? "FAN_SPEEDING" : "POST_PRINT");
                             }),
                             "Key 'FAN_SPEED' step 'FAN_SPEEDING'", L_ERR, [] {
                                 return procedures[PROC_FAN_SPEED].step_active && procedures[PROC_PRINT].step_active;
                             }});
        rows.push_back(row);
    }
    // getError "yqs", the start-up reply, and onError with the same body.
    for (bool signal : {false, true}) {
        // The reply and the signal share body, handler and cases. They differ in how the message
        // is sent and in the error reply, which the signal row leaves out.
        body good = basic("yqs", 2, 42, "Nozzle <hot> & dry");
        handler_row row{signal ? "onError" : "getError", signal, printer, signal ? "onError" : "getError",
                        [=, this] { call(proxy, "getError", _on_get_error_ret, &state); },
                        refused(!signal, "yqs", good, "yq", basic("yq", 2, 42), with_sig("yqs"))};
        // The state is looked at first, so that labels are searched only on an error page; other
        // pages may hold different labels or none.
        auto error_page = [this](const char *label) {
            return [this, label] {
                if (ui_stack_page_state_get(top()) != PAGE_ERROR) return false;
                std::vector<Evas_Object *> labels = find_widgets(top_content(), "Elm_Label");
                return !labels.empty() && text_of(labels[0]) == label;
            };
        };
        // The log has the text as sent, while the page shows it escaped: a label reads markup, so
        // a raw <hot> would be taken for a tag and vanish.
        row.cases.push_back({"good, markup escaped", good, "Printer Error 42 'Nozzle <hot> & dry' received (level 2)",
                             L_ERR, error_page("Printer error 42.<br>Nozzle &lt;hot&gt; &amp; dry")});
        // The line is logged but no page may come up. The null effect checks that, since the
        // snapshot lists the pages.
        row.cases.push_back({"level 255: nothing to show", basic("yqs", 255, 0, ""),
                             "Printer Error 0 '' received (level 255)"});
        row.cases.push_back({"empty text", basic("yqs", 1, 7, ""), "Printer Error 7 '' received (level 1)", L_ERR,
                             [this] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }});
        // 65535 is the largest number the "q" field can hold. The 249 characters are those of the
        // whole label, with the error number in front of the text.
        row.cases.push_back({"64 KiB text, cut on the page", basic("yqs", 1, 65535, keep(BIG)),
                             "Printer Error 65535 '" + BIG + "' received (level 1)", L_ERR, [this] {
                                 if (ui_stack_page_state_get(top()) != PAGE_ERROR) return false;
                                 std::vector<Evas_Object *> labels = find_widgets(top_content(), "Elm_Label");
                                 return !labels.empty() && text_of(labels[0]).size() == 249;
                             }});
        rows.push_back(row);
    }
    // onProcedureStart / onProcedureNextStep "ss", onProcedureFinished "s".
    {
        body good = basic("ss", "HEATUP_BED", "BED_HEATING");
        // Signal rows have no send function; run_row() emits the member at the fake.
        handler_row start{"onProcedureStart", true, printer, "onProcedureStart", nullptr,
                          refused(false, "ss", good, "s", basic("s", "HEATUP_BED"), with_sig("ss"))};
        start.cases.push_back({"good", good, "Key 'HEATUP_BED' step 'BED_HEATING'", L_ERR,
                               [] { return procedures[PROC_BED_HEATUP].status == PROC_ACTIVE; }});
        start.cases.push_back({"empty strings", basic("ss", "", ""), "Unknown procedure "});
        start.cases.push_back({"64 KiB key", basic("ss", keep(BIG), "X"), "Unknown procedure " + BIG});
        start.cases.push_back({"markup step", basic("ss", "HEATUP_BED", MARKUP),
                               std::string("Unknown step ") + MARKUP + " in procedure HEATUP_BED", L_ERR,
                               [] { return procedures[PROC_BED_HEATUP].status == PROC_ACTIVE; }});
        rows.push_back(start);

        handler_row next{"onProcedureNextStep", true, printer, "onProcedureNextStep", nullptr,
                         refused(false, "ss", good, "s", basic("s", "HEATUP_BED"), with_sig("ss"))};
        next.cases.push_back({"good", good, "next: Key 'HEATUP_BED' step 'BED_HEATING'", L_ERR,
                              [] { return procedures[PROC_BED_HEATUP].step_active != nullptr; }});
        // This signal's handler words the unknown key differently from onProcedureStart and logs
        // it as a warning.
        next.cases.push_back({"64 KiB key", basic("ss", keep(BIG), "X"), "Unknown procedure, " + BIG + ".", L_WRN});
        // The empty step leaves two spaces in a row in the line. Unlike at onProcedureStart, an
        // unknown step changes nothing here: the procedure stays ready, which the snapshot
        // confirms.
        next.cases.push_back({"empty step", basic("ss", "HEATUP_BED", ""), "Unknown step  in procedure HEATUP_BED"});
        rows.push_back(next);

        body fin = basic("s", "HEATUP_BED");
        // The signal has one string, so cutting it short leaves the empty body.
        handler_row finished{"onProcedureFinished", true, printer, "onProcedureFinished", nullptr,
                             refused(false, "s", fin, "", none(), with_sig("s"))};
        finished.cases.push_back({"good", fin, "finshed Key 'HEATUP_BED'", L_ERR,
                                  [] { return procedures[PROC_BED_HEATUP].status == PROC_FINISHED; }});
        finished.cases.push_back({"markup key", basic("s", MARKUP), std::string("Unknown procedure ") + MARKUP});
        finished.cases.push_back({"64 KiB key", basic("s", keep(BIG)), "Unknown procedure " + BIG});
        rows.push_back(finished);
    }
    // getProcedureMetaData "a{sv}", through the program's own request, for
    // a dial record and for the print's record.
    {
        // In the dial's record "target" arrives in value and "current" in value_end.
        body good = dict({dbl("target", 60), dbl("current", 21.5)});
        // The request is the program's own, so its reply does not pass relay() and each case needs
        // a line or an effect.
        handler_row dial{"getProcedureMetaData (dial)", false, printer, "getProcedureMetaData",
                         [] { procedure_metadata_key_get(PROC_BED_HEATUP); },
                         refused(true, "a{sv}", good, "", none(), with_sig("a{sv}"))};
        // The refused cases have nothing else to wait for than their line.
        dial.cases.push_back({"good", good, "", L_ERR, [] {
                                  return dials[PROC_BED_HEATUP].value == 60 && dials[PROC_BED_HEATUP].value_end == 21.5;
                              }});
        // The dictionary has the right signature; the mismatch lies inside the variant and is
        // found only when the value is read.
        dial.cases.push_back({"value of a wrong type", dict({integer("target", 5)}),
                              "Message signature does not match \"d\", got i"});
        dial.cases.push_back({"30 variants deep", dict({nested_variant("target", 30)}),
                              "Message signature does not match \"d\", got v"});
        // The expected signature is one a, thirty more and then {sv}, the 31 levels that were
        // sent.
        dial.cases.push_back({"deep array", nested_arrays(31, "{sv}"), with_sig("a{sv}")("a" + std::string(30, 'a') + "{sv}")});
        // Entries with unknown keys are passed over without ending the walk: value_end goes from
        // the 2 of reset() to 3, although the known key comes last.
        dial.cases.push_back({"unknown keys, then the value", dict({text("", ""), text(keep(BIG), MARKUP), dbl("current", 3)}),
                              "", L_ERR, [] { return dials[PROC_BED_HEATUP].value_end == 3; }});
        // The entries carry 0 to 1999 under one key, so the record ends at 1999 only if later
        // entries overwrite earlier ones and the walk reaches the end.
        dial.cases.push_back({"2,000 entries, the last one counts", [](Eldbus_Message *m) {
                                  std::vector<dict_entry> many;
                                  for (int i = 0; i < 2000; i++) many.push_back(dbl("target", i));
                                  dict(many)(m);
                              },
                              "", L_ERR, [] { return dials[PROC_BED_HEATUP].value == 1999; }});
        rows.push_back(dial);

        // good holds the dial's keys here, which does not matter: it serves just for the refused
        // message with an extra argument.
        handler_row print{"getProcedureMetaData (print)", false, printer, "getProcedureMetaData",
                          [] { procedure_metadata_key_get(PROC_PRINT); },
                          refused(true, "a{sv}", good, "", none(), with_sig("a{sv}"))};
        // Comparing with a std::string compares the content, so the name has to be kept in full,
        // all 65536 characters.
        print.cases.push_back({"64 KiB job name", dict({text("jobname", keep(BIG)), dbl("progress", 0.5)}), "", L_ERR, [] {
                                   const print_data &p = progressbars[PROC_PRINT];
                                   return p.jobname && p.jobname == BIG && p.value == 0.5;
                               }});
        print.cases.push_back({"markup job name kept as sent", dict({text("jobname", MARKUP)}), "", L_ERR,
                               [] { return progressbars[PROC_PRINT].jobname && progressbars[PROC_PRINT].jobname == std::string(MARKUP); }});
        // An empty name must be stored as an empty string and not as null. reset() left null, so
        // the two can be told apart.
        print.cases.push_back({"empty job name", dict({text("jobname", ""), integer("time", 5)}), "", L_ERR, [] {
                                   return progressbars[PROC_PRINT].jobname && !*progressbars[PROC_PRINT].jobname &&
                                          progressbars[PROC_PRINT].time == 5;
                               }});
        // "time" is read as an integer, so the same number sent as a double is refused.
        print.cases.push_back({"time as a double", dict({dbl("time", 5)}), "Message signature does not match \"i\", got d"});
        print.cases.push_back({"job name as an integer", dict({integer("jobname", 5)}),
                               "Message signature does not match \"s\", got i"});
        rows.push_back(print);
    }
    // startProcedure replies: the print's, a dial's and a plain start; the
    // messageProcedure reply of the cleaned bed.
    {
        body yes = basic("b", EINA_TRUE);
        // Copied once, since the expected lines of the dial row contain the dial's label.
        const std::string label = dials[PROC_BED_HEATUP].label;
        handler_row print{"startProcedure (print)", false, printer, "startProcedure",
                          [this] { procedure_print_start(&state.print); },
                          refused(true, "b", yes, "", none(), fixed("Signature mistmatch, \"b\"."))};
        print.cases.push_back({"started", yes, "Print has been successfully started", L_INF,
                               [this] { return !state.print.block; }});
        // The refused print leaves block as it was and opens no page in this row: refusal_shown()
        // is not applied to it, so the snapshot has to match even for the error reply.
        print.cases.push_back({"not started", basic("b", EINA_FALSE), "Unable to start print"});
        rows.push_back(print);

        handler_row dial{"startProcedure (dial)", false, printer, "startProcedure",
                         [] { procedure_target_set(PROC_BED_HEATUP); },
                         refused(true, "b", yes, "", none(), fixed("Signature mistmatch, \"b\"."))};
        dial.cases.push_back({"started", yes, "Procedure " + label + " has been successfully started", L_INF});
        dial.cases.push_back({"not started", basic("b", EINA_FALSE), "Unable to start procedure " + label});
        // Has to come after the last push_back, because it changes the cases already in the row.
        refusal_shown(dial);
        rows.push_back(dial);

        handler_row simple{"startProcedure (simple)", false, printer, "startProcedure",
                           [] { procedure_start_simple(PROC_BED_HOME); },
                           refused(true, "b", yes, "", none(), fixed("Signature mismatch, \"b\"."))};
        simple.cases.push_back({"ran", yes, "Ran HOME_BED successfully.", L_INF});
        simple.cases.push_back({"did not run", basic("b", EINA_FALSE), "HOME_BED failed to run.", L_WRN});
        // Covers "error reply" and "did not run" here; "ran" must leave the pages alone.
        refusal_shown(simple);
        rows.push_back(simple);

        // An error reply to this message opens no page, unlike the one to a start, so the row does
        // not go through refusal_shown().
        handler_row cleaned{"messageProcedure", false, printer, "messageProcedure",
                            [] { procedure_print_printer_cleaned(); },
                            refused(true, "b", yes, "", none(), fixed("Signature mismatch, \"b\"."))};
        cleaned.cases.push_back({"accepted", yes, "Procedure PRINT took message PRINTER_CLEANED", L_INF});
        rows.push_back(cleaned);
    }

    for (const handler_row &row : rows) run_row(row);
    printf("printer handlers: %d messages tried\n", tried);
    // Puts the number of messages into the test report as well.
    RecordProperty("messages", tried);
}

// network service: the list, the three getters and their signals, the
// change signal and the connect reply.
TEST_F(BadInput, NetworkHandlers)
{
    start_up();
    auto network = [this]() -> fake_service & { return fn->svc; };
    Eldbus_Proxy *proxy = state.dbus.proxy[NETWORK];
    network_init(proxy);
    std::vector<handler_row> rows;
    const std::string list_sig = "a(ossssybbbssas)";
    // Kept to prove at the end that the list really was replaced during the rows.
    const network_data *start_list = network_current();
    // Held, so that no later array can take the start array's address.
    std::shared_ptr<const network_list> start_ref = network_list_ref(start_list);
    ASSERT_NE(start_ref, nullptr);

    {
        auto one = [](const char *path, const char *ssid) {
            return structs("(ossssybbbssas)", 1, [=](Eldbus_Message_Iter *r, int) { network_record(r, path, ssid); });
        };
        body good = one("/net/a", "home");
        // Uses call_b() because this method takes a boolean.
        handler_row row{"getNetworkServicesInfo", false, network, "getNetworkServicesInfo",
                        [=, this] { call_b(proxy, "getNetworkServicesInfo", on_method_get_network_info_ret, &state); },
                        refused(true, list_sig, good, "", none(), with_sig(list_sig))};
        auto list_is = [this](std::string ssid, size_t n) {
            return [this, ssid, n] {
                // The array has no stored length: it ends at the entry whose obj_path is null. The
                // count is compared before entry 0 is read, so an empty array is not looked into.
                if (!network_current()) return false;
                size_t count = 0;
                while (network_current()[count].obj_path) count++;
                return count == n && ssid == network_current()[0].ssid;
            };
        };
        row.cases.push_back({"good", good, "", L_ERR, list_is("home", 1)});
        // Still an array of structs, but with other fields: the handler has to compare the whole
        // signature and not just its outer shape.
        row.cases.push_back({"records of another layout", structs("(osss)", 1, [](Eldbus_Message_Iter *r, int) {
                                 eldbus_message_iter_arguments_append(r, "osss", "/net/a", "", "", "");
                             }),
                             with_sig(list_sig)("a(osss)")});
        row.cases.push_back({"deep array", nested_arrays(31, "(ossssybbbssas)"),
                             with_sig(list_sig)(std::string(31, 'a') + "(ossssybbbssas)")});
        // An empty list keeps the one shown.
        row.cases.push_back({"empty list", structs("(ossssybbbssas)", 0, nullptr)});
        // The name is cut to the field's size less one, which leaves room for the terminating
        // zero; the path shows that the record is the new one.
        row.cases.push_back({"64 KiB SSID, cut to its field", one("/net/big", keep(BIG)), "", L_ERR, [this] {
                                 return network_current() && std::string(network_current()[0].obj_path) == "/net/big" &&
                                        strlen(network_current()[0].ssid) == sizeof(network_current()[0].ssid) - 1;
                             }});
        row.cases.push_back({"markup SSID kept as sent", one("/net/m", MARKUP), "", L_ERR, list_is(MARKUP, 1)});
        // "/" is the shortest path D-Bus allows, and an empty network name is accepted as it is.
        row.cases.push_back({"empty SSID", one("/", ""), "", L_ERR, list_is("", 1)});
        row.cases.push_back({"500 networks", structs("(ossssybbbssas)", 500, [](Eldbus_Message_Iter *r, int i) {
                                 network_record(r, keep("/net/n" + std::to_string(i)), "many");
                             }),
                             "", L_ERR, list_is("many", 500)});
        rows.push_back(row);
    }
    // The three getters and their change signals share one handler.
    struct { const char *label, *getter, *signal; } switches[] = {
        {"Ethernet", "isEthernetPowered", "EthernetPowerChanged"},
        {"WiFi", "isWifiPowered", "WifiPowerChanged"},
        {"Hotspot", "isHotspotEnabled", "HotspotEnabledChanged"},
    };
    // Gives six rows: for each of the three switches the getter's reply, then the signal.
    for (auto &s : switches) {
        // Points into the settings table itself, so the effect sees what the menu would show.
        list_item *item = &network_switch(s.label);
        for (bool signal : {false, true}) {
            const char *member = signal ? s.signal : s.getter;
            // Sends the value opposite to the one reset() sets, so that the switch has to move.
            body flip = [label = std::string(s.label)](Eldbus_Message *m) {
                eldbus_message_arguments_append(m, "b", label == "Hotspot" ? EINA_TRUE : EINA_FALSE);
            };
            handler_row row{member, signal, network, member,
                            [=, this] { call(proxy, member, on_method_is_network_powered_ret, item); },
                            refused(!signal, "b", flip, "", none(), fixed("Failed to get networking state."))};
            bool now_on = std::string(s.label) == "Hotspot";
            // The line begins with the member the message came from, for example "isWifiPowered is
            // now 0" or "HotspotEnabledChanged is now 1", although one handler serves both.
            row.cases.push_back({"good", flip, std::string(member) + " is now " + (now_on ? "1" : "0"), L_INF,
                                 [item, now_on] { return item->state == (now_on ? EINA_TRUE : EINA_FALSE); }});
            rows.push_back(row);
        }
    }
    // networkServiceInfoChanged: whatever it carries is not read; the
    // program asks for the list again.
    {
        // There are no refused bodies in this row, as no body is wrong for a signal whose content
        // is not read.
        handler_row row{"networkServiceInfoChanged", true, network, "networkServiceInfoChanged", nullptr, {}};
        // Judged by the list request it makes.
        auto asks_list = [this] {
            // Starts at the calls of this case; requests made in earlier cases would otherwise
            // make it true at once.
            for (size_t i = network_calls_at_case_start; i < fn->svc.calls.size(); i++)
                if (fn->svc.calls[i].member == "getNetworkServicesInfo") return true;
            return false;
        };
        row.cases.push_back({"good", none(), "", L_ERR, asks_list});
        row.cases.push_back({"with an argument", basic("s", "extra"), "", L_ERR, asks_list});
        row.cases.push_back({"with a 64 KiB argument", basic("s", keep(BIG)), "", L_ERR, asks_list});
        rows.push_back(row);
    }
    // connectWifiNetwork reply.
    {
        // Static because the row runs after this block has ended, and so that the lambda can use
        // it without capturing it.
        static network_data target{};
        target.obj_path = const_cast<char *>("/net/wifi_a");
        body yes = basic("b", EINA_TRUE);
        handler_row row{"connectWifiNetwork", false, network, "connectWifiNetwork",
                        [] { network_connect_wifi(&target); },
                        refused(true, "b", yes, "", none(), fixed("Signature mismatch, \"b\"."))};
        row.cases.push_back({"connected", yes, "Ran connectWifiNetwork successfully.", L_INF});
        row.cases.push_back({"not connected", basic("b", EINA_FALSE), "connectWifiNetwork failed to run.", L_WRN});
        rows.push_back(row);
    }

    for (const handler_row &row : rows) run_row(row);
    // The good replies must have put other lists in place of the one from start-up.
    EXPECT_NE(network_current(), start_list);
    printf("network handlers: %d messages tried\n", tried);
    RecordProperty("messages", tried);
}

// systemd: the unit list, the two unit signals and the mount units'
// Result and Where properties.
TEST_F(BadInput, SystemdHandlers)
{
    // Installed before start-up, so that the program's disk lookups find them from the first. Only
    // these two mount points have a disk; for other paths the expected outcome is a refusal.
    fake_disks::install({{"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"},
                         {"/media/usb1", EEZE_DISK_TYPE_USB, "/dev/sdb1"}});
    start_up();
    auto systemd = [this]() -> fake_service & { return fs->svc; };
    Eldbus_Object *obj = eldbus_object_get(state.dbus.conn, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
    manager = eldbus_proxy_get(obj, "org.freedesktop.systemd1.Manager");
    const std::string list_sig = "a(ssssssouso)";
    std::vector<handler_row> rows;

    fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0", "success", false);
    fake_systemd_unit_add(fs, "media-usb1.mount", "/media/usb1", "success", false);
    // The bodies and cases keep the bare pointer, so the path has to outlive the string returned
    // here.
    const char *usb0 = keep(fake_systemd_unit_path("media-usb0.mount"));
    const char *usb1 = keep(fake_systemd_unit_path("media-usb1.mount"));
    // The count alone is not enough: a unit whose properties are still being read could yet be
    // added, so nothing may be in flight either.
    auto mounted = [this](unsigned n) {
        return [this, n] { return eina_list_count(state.mounts) == n && mounts_in_flight() == 0; };
    };
    // For units that must be dropped: the reads have ended, and the snapshot then shows that no
    // medium was added.
    auto settled = [this] { return mounts_in_flight() == 0; };

    {
        auto units = [](int n, std::function<void(Eldbus_Message_Iter *, int)> rec) {
            return structs("(ssssssouso)", n, rec);
        };
        body good = units(1, [=](Eldbus_Message_Iter *r, int) { unit_record(r, "media-usb0.mount", usb0); });
        handler_row row{"ListUnitsFiltered", false, systemd, "ListUnitsFiltered",
                        [this] {
                            // Set by hand because this method takes an array of strings, which
                            // call() cannot append.
                            target = _on_list_units_ret;
                            target_data = &state;
                            Eldbus_Message *msg = eldbus_proxy_method_call_new(manager, "ListUnitsFiltered");
                            Eldbus_Message_Iter *array = nullptr;
                            eldbus_message_iter_arguments_append(eldbus_message_iter_get(msg), "as", &array);
                            eldbus_message_iter_basic_append(array, 's', "mounted");
                            // The array has to be closed before the message is sent, or the
                            // message is incomplete.
                            eldbus_message_iter_container_close(eldbus_message_iter_get(msg), array);
                            eldbus_proxy_send(manager, msg, relay, this, -1);
                        },
                        refused(true, list_sig, good, "", none(), with_sig(list_sig))};
        // A medium taken in stays for the next case; UnitRemoved below
        // takes it away again.
        row.cases.push_back({"good", good, "Medium mounted at /media/usb0 of type 4", L_ERR, mounted(1)});
        row.cases.push_back({"deep array", nested_arrays(31, "(ssssssouso)"),
                             with_sig(list_sig)(std::string(31, 'a') + "(ssssssouso)")});
        row.cases.push_back({"records of another layout", structs("(so)", 1, [=](Eldbus_Message_Iter *r, int) {
                                 eldbus_message_iter_arguments_append(r, "so", "x.mount", usb0);
                             }),
                             with_sig(list_sig)("a(so)")});
        row.cases.push_back({"empty list", units(0, nullptr)});
        // Units with no object behind them are dropped after their read.
        row.cases.push_back({"500 units without objects", units(500, [](Eldbus_Message_Iter *r, int i) {
                                 unit_record(r, keep("gone" + std::to_string(i) + ".mount"),
                                             keep("/org/freedesktop/systemd1/unit/gone" + std::to_string(i)));
                             }),
                             "Medium detected (gone499.mount)", L_ERR, nullptr, settled});
        // The unit with the empty name comes first, so seeing the line of the markup name means
        // the handler went on after it.
        row.cases.push_back({"empty and markup names", units(2, [](Eldbus_Message_Iter *r, int i) {
                                 unit_record(r, i ? MARKUP : "", "/org/freedesktop/systemd1/unit/none");
                             }),
                             std::string("Medium detected (") + MARKUP + ")", L_ERR, nullptr, settled});
        rows.push_back(row);
    }
    {
        body good = basic("so", "media-usb1.mount", usb1);
        handler_row added{"UnitNew", true, systemd, "UnitNew", nullptr,
                          refused(false, "so", good, "s", basic("s", "media-usb1.mount"),
                                  fixed("Message content does not match expected \"so\" signature."))};
        // Two media, since the one from ListUnitsFiltered is still there. The rows therefore
        // depend on being run in this order.
        added.cases.push_back({"good", good, "Medium inserted (media-usb1.mount)", L_ERR, mounted(2)});
        // Units that are not mounts are none of the program's business.
        added.cases.push_back({"not a mount", basic("so", "cups.service", usb1), "", L_ERR, nullptr,
                               [] { return bus_settle(); }});
        // The suffix makes the name that of a mount unit, so it is taken up, but its path has no
        // object and nothing is added.
        added.cases.push_back({"64 KiB name", basic("so", keep(BIG + ".mount"), "/org/freedesktop/systemd1/unit/big"),
                               "Medium inserted (" + BIG + ".mount)", L_ERR, nullptr, settled});
        rows.push_back(added);

        // The refused bodies name a medium that is mounted at this point, so a handler that acted
        // on one would lower the count from 2 and fail the snapshot.
        handler_row removed{"UnitRemoved", true, systemd, "UnitRemoved", nullptr,
                            refused(false, "so", good, "s", basic("s", "media-usb1.mount"),
                                    fixed("Message content does not match expected \"so\" signature."))};
        removed.cases.push_back({"good", good, "Medium remove request (media-usb1.mount)", L_ERR, mounted(1)});
        // A unit that was not taken in is only noted at debug level, and both media stay.
        removed.cases.push_back({"unknown medium", basic("so", "media-none.mount", usb1),
                                 "Mount unit media-none.mount removed: not a medium", L_DBG});
        removed.cases.push_back({"markup name", basic("so", keep(std::string(MARKUP) + ".mount"), usb1),
                                 "Mount unit " + std::string(MARKUP) + ".mount removed: not a medium", L_DBG});
        // Takes the first medium away as well, which leaves /media/usb0 free for the property
        // cases below.
        removed.cases.push_back({"the other one", basic("so", "media-usb0.mount", usb0),
                                 "Medium remove request (media-usb0.mount)", L_ERR, mounted(0)});
        rows.push_back(removed);
    }
    for (const handler_row &row : rows) run_row(row);

    // The mount units' properties, read after UnitNew: each unit serves
    // one kind of bad "Result" or "Where" reply.
    struct prop_case {
        const char *name;
        // The table fills these by position: the type of Result comes before the type of Where,
        // and the two errors follow in the same order. An empty error means that the property is
        // answered.
        std::string where, result, result_type, where_type, result_error, where_error;
        // An empty line means that none is demanded; the case is then judged by the number of
        // mounts alone.
        std::string log;
        int level;
        bool taken;
    };
    const std::string big_where = "/media/" + BIG;
    // Each row departs from the good one in a single point. The error text here is "refused by the
    // test", which comes from the fake systemd and not from REFUSED_TEXT.
    prop_case props[] = {
        {"good", "/media/usb0", "success", "s", "s", "", "", "Medium mounted at /media/usb0 of type 4", L_ERR, true},
        {"Result refused", "/media/usb0", "success", "s", "s", REFUSED, "", std::string(REFUSED) + " refused by the test", L_ERR, false},
        {"Where refused", "/media/usb0", "success", "s", "s", "", REFUSED, std::string(REFUSED) + " refused by the test", L_ERR, false},
        {"Result of a wrong type", "/media/usb0", "success", "i", "s", "", "", with_sig("s")("i"), L_ERR, false},
        {"Where of a wrong type", "/media/usb0", "success", "s", "u", "", "", with_sig("s")("u"), L_ERR, false},
        {"Result failed", "/media/usb0", "failed", "s", "s", "", "", "", L_ERR, false},
        {"empty Result", "/media/usb0", "", "s", "s", "", "", "", L_ERR, false},
        {"empty Where", "", "success", "s", "s", "", "", "No disk behind ", L_ERR, false},
        {"system Where", "/proc/self", "success", "s", "s", "", "", "", L_ERR, false},
        {"64 KiB Where", big_where, "success", "s", "s", "", "", "No disk behind " + big_where, L_ERR, false},
        {"markup Where", std::string("/media/") + MARKUP, "success", "s", "s", "", "",
         std::string("No disk behind /media/") + MARKUP, L_ERR, false},
    };
    int n = 0;
    for (prop_case &c : props) {
        SCOPED_TRACE(c.name);
        // A new name for each case, from media-prop0.mount upwards, so that no two cases share a
        // unit or a log line.
        std::string name = "media-prop" + std::to_string(n++) + ".mount";
        fake_unit *u = fake_systemd_unit_add(fs, name, c.where, c.result, false);
        ASSERT_NE(u, nullptr);
        u->result_error = c.result_error;
        u->where_error = c.where_error;
        // The property types are taken when the object registers: register
        // it again with the case's types.
        u->result_type = c.result_type;
        u->where_type = c.where_type;
        eldbus_service_interface_unregister(u->iface);
        // The description keeps a pointer to the characters, so the type strings are stored in the
        // unit, which outlives the registration. Entry 0 is Result and entry 1 is Where.
        u->props[0].type = u->result_type.c_str();
        u->props[1].type = u->where_type.c_str();
        u->iface = eldbus_service_interface_register(fs->svc.conn, u->path.c_str(), u->desc.get());
        ASSERT_NE(u->iface, nullptr);
        // Attached again to the new registration, under the names used for the unit and its
        // systemd.
        eldbus_service_object_data_set(u->iface, "fake_unit", u);
        eldbus_service_object_data_set(u->iface, "fake_systemd", fs);
        unsigned before = eina_list_count(state.mounts);
        LogCapture log;
        fake_systemd_emit_unit_new(fs, name, fake_systemd_unit_path(name));
        tried++;
        // This wait must come first. Before the signal has been handled nothing is in flight, so
        // settled would be true too early and the count would be compared before the reads began.
        ASSERT_TRUE(run_until([&] { return log.contains("Medium inserted (" + name + ")"); }));
        ASSERT_TRUE(run_until(settled));
        if (!c.log.empty()) {
            EXPECT_TRUE(run_until([&] { return log.has(c.level, logged(c.log)); })) << log.dump().substr(0, 3000);
        }
        settle();
        EXPECT_EQ(eina_list_count(state.mounts), before + (c.taken ? 1 : 0));
        fake_systemd_emit_unit_removed(fs, name, fake_systemd_unit_path(name));
        if (c.taken) {
            // The mount has to be gone before the next case takes its own count as the starting
            // point.
            ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == before; }));
        }
        settle();
    }
    // Counted after the last unit was removed: no disk the program looked up may still be held.
    EXPECT_EQ(fake_disks::live(), 0);
    printf("systemd handlers: %d messages tried\n", tried);
    RecordProperty("messages", tried);
}
