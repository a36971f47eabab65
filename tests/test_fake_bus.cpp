// The readable body texts the fakes record: every call a test checks is
// compared against these texts, so they must say exactly what was sent.
#include <gtest/gtest.h>

#include "fake_bus.h"
#include "harness.h"

using namespace orvane::sim;
using namespace orvane::test;

namespace {

// A service that accepts any body on member "take" of signature sig; each
// case gets its own interface member so that eldbus's signature check
// passes.
struct echo_case {
    // Prefixed with "m" to form the D-Bus member, so it must be unique and hold just letters,
    // digits and underscores: "dict" is called as "mdict".
    const char *name;
    // Serves twice: as the member's declared input type and as the signature the recorded call
    // must report. Empty means the member takes no arguments.
    const char *sig;
    // Null leaves the body empty. Otherwise it must append exactly the types in sig.
    std::function<void(Eldbus_Message *)> fill;
    const char *expected;
};

// The method callback is a plain function with no user data pointer, so it finds its service here.
// Set before the interface is registered.
fake_service *g_svc;

// Shared by all the members: the recorded call's own member name tells the cases apart. The reply
// is empty, matching the null output arguments in the method table.
Eldbus_Message *take(const Eldbus_Service_Interface *, const Eldbus_Message *msg)
{
    fake_record(*g_svc, msg);
    return eldbus_message_method_return_new(msg);
}

// Builds {"name": "cube", "target": 4.5}. Containers close from the inside out, and an entry must
// be closed before the array opens its next one.
void append_dict(Eldbus_Message *msg)
{
    Eldbus_Message_Iter *it = eldbus_message_iter_get(msg), *array, *entry, *var;
    array = eldbus_message_iter_container_new(it, 'a', "{sv}");
    entry = eldbus_message_iter_container_new(array, 'e', nullptr);
    eldbus_message_iter_basic_append(entry, 's', "name");
    // A variant must be told the type it holds, whereas the dict entry above takes null because
    // its types follow from the array's "{sv}".
    var = eldbus_message_iter_container_new(entry, 'v', "s");
    eldbus_message_iter_basic_append(var, 's', "cube");
    eldbus_message_iter_container_close(entry, var);
    eldbus_message_iter_container_close(array, entry);
    entry = eldbus_message_iter_container_new(array, 'e', nullptr);
    eldbus_message_iter_basic_append(entry, 's', "target");
    var = eldbus_message_iter_container_new(entry, 'v', "d");
    eldbus_message_iter_basic_append(var, 'd', 4.5);
    eldbus_message_iter_container_close(entry, var);
    eldbus_message_iter_container_close(array, entry);
    eldbus_message_iter_container_close(it, array);
}

void append_structs(Eldbus_Message *msg)
{
    Eldbus_Message_Iter *it = eldbus_message_iter_get(msg);
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(it, 'a', "(sb)");
    for (auto [k, b] : {std::pair{"PRINT", true}, std::pair{"HOME_BED", false}}) {
        Eldbus_Message_Iter *rec = eldbus_message_iter_container_new(array, 'r', nullptr);
        // Passed as an Eina_Bool, the type eldbus expects for "b", not as a C++ bool.
        eldbus_message_iter_arguments_append(rec, "sb", k, static_cast<Eina_Bool>(b));
        eldbus_message_iter_container_close(array, rec);
    }
    eldbus_message_iter_container_close(it, array);
}

// A key that is not a string: the expected text shows it as i:3, typed and without quotes.
void append_int_dict(Eldbus_Message *msg)
{
    Eldbus_Message_Iter *it = eldbus_message_iter_get(msg);
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(it, 'a', "{is}");
    Eldbus_Message_Iter *entry = eldbus_message_iter_container_new(array, 'e', nullptr);
    eldbus_message_iter_arguments_append(entry, "is", 3, "x");
    eldbus_message_iter_container_close(array, entry);
    eldbus_message_iter_container_close(it, array);
}

const echo_case cases[] = {
    {"empty", "", nullptr, ""},
    {"basics", "bynqiuxtd",
     [](Eldbus_Message *m) {
         // Variadic arguments are not converted to the type in the signature, so x and t need
         // explicit 64-bit casts. The y, n and q values travel as plain ints.
         eldbus_message_arguments_append(m, "bynqiuxtd", EINA_TRUE, 255, -2, 12, -1, 7u,
                                         static_cast<int64_t>(-5), static_cast<uint64_t>(6), 4.5);
     },
     "b:true y:255 n:-2 q:12 i:-1 u:7 x:-5 t:6 d:4.5"},
    {"texts", "sog",
     [](Eldbus_Message *m) { eldbus_message_arguments_append(m, "sog", "a \"q\" \\", "/p/q", "as"); },
     "s:\"a \\\"q\\\" \\\\\" o:\"/p/q\" g:\"as\""},
    {"string_array", "as",
     [](Eldbus_Message *m) {
         Eldbus_Message_Iter *it = eldbus_message_iter_get(m), *a;
         // For an array this opens the container and hands its iterator back in a; the elements
         // follow, and the close is up to the caller.
         eldbus_message_iter_arguments_append(it, "as", &a);
         eldbus_message_iter_basic_append(a, 's', "mounted");
         eldbus_message_iter_basic_append(a, 's', "x");
         eldbus_message_iter_container_close(it, a);
     },
     "as:[s:\"mounted\" s:\"x\"]"},
    {"empty_array", "as",
     [](Eldbus_Message *m) {
         Eldbus_Message_Iter *it = eldbus_message_iter_get(m), *a;
         eldbus_message_iter_arguments_append(it, "as", &a);
         // Closed with no element added: the element type still travels in the signature, hence
         // "as:[]" and not an empty text.
         eldbus_message_iter_container_close(it, a);
     },
     "as:[]"},
    {"dict", "a{sv}", append_dict, "a{sv}:{\"name\":v:s:\"cube\",\"target\":v:d:4.5}"},
    {"int_key_dict", "a{is}", append_int_dict, "a{is}:{i:3:s:\"x\"}"},
    {"structs", "a(sb)", append_structs, "a(sb):[(s:\"PRINT\" b:true) (s:\"HOME_BED\" b:false)]"},
};

}  // namespace

TEST(FakeBus, MessageToTextWritesEachBodyAsSent)
{
    fake_service svc;
    g_svc = &svc;
    svc.bus_name = "nl.quorvel.test";
    svc.path = "/nl/quorvel/test";
    svc.interface = "nl.quorvel.test";
    svc.conn = fake_connection_open();
    ASSERT_NE(svc.conn, nullptr);

    // One member per case: eldbus refuses a body that differs from the
    // member's declared arguments.
    std::vector<std::string> names;
    std::vector<Eldbus_Arg_Info> args[std::size(cases)];
    std::vector<Eldbus_Method> methods;
    // Filled completely before the next loop takes c_str() pointers: a later push_back could
    // reallocate and move short strings, leaving the method table with dangling names.
    for (size_t i = 0; i < std::size(cases); i++) names.push_back(std::string("m") + cases[i].name);
    for (size_t i = 0; i < std::size(cases); i++) {
        if (*cases[i].sig) args[i].push_back({cases[i].sig, "arg"});
        // Null entry that ends the argument list. It goes in before data() is taken, since growing
        // the vector could move its storage.
        args[i].push_back({nullptr, nullptr});
        methods.push_back({names[i].c_str(), *cases[i].sig ? args[i].data() : nullptr, nullptr, take, 0});
    }
    methods.push_back({nullptr, nullptr, nullptr, nullptr, 0});
    Eldbus_Service_Interface_Desc desc = {"nl.quorvel.test", methods.data(), nullptr, nullptr, nullptr, nullptr};
    svc.iface = eldbus_service_interface_register(svc.conn, svc.path.c_str(), &desc);
    ASSERT_NE(svc.iface, nullptr);
    fake_name_request(svc);
    // Calls are addressed to the bus name, so they wait until the service owns it.
    ASSERT_TRUE(run_until([&] { return svc.owns_name; }));

    Eldbus_Connection *client = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
    Eldbus_Object *obj = eldbus_object_get(client, svc.bus_name.c_str(), svc.path.c_str());
    Eldbus_Proxy *proxy = eldbus_proxy_get(obj, "nl.quorvel.test");
    for (size_t i = 0; i < std::size(cases); i++) {
        Eldbus_Message *msg = eldbus_proxy_method_call_new(proxy, names[i].c_str());
        if (cases[i].fill) cases[i].fill(msg);
        // No reply callback: the test watches what the service recorded instead.
        eldbus_proxy_send(proxy, msg, nullptr, nullptr, -1);
    }
    // Once the count matches, call i can be compared with case i, because the bus keeps the order
    // of messages sent from one connection.
    ASSERT_TRUE(run_until([&] { return svc.calls.size() == std::size(cases); }));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(svc.calls[i].member, names[i]);
        EXPECT_EQ(svc.calls[i].signature, cases[i].sig);
        EXPECT_EQ(svc.calls[i].args, cases[i].expected);
    }
    // Matches the whole member name: "mint_key_dict" does not add to the count.
    EXPECT_EQ(fake_calls_of(svc, "mdict").size(), 1u);

    eldbus_connection_unref(client);
    // Lets the main loop run briefly after the client's release, before the service is closed.
    run_for(0.05);
    fake_service_close(svc);
}
