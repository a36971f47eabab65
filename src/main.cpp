// Process entry: command line, start-up in its fixed order, main loop and
// shutdown.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <libintl.h>
#include <unistd.h>

#include <Ecore_Getopt.h>
#include <Eeze.h>
#include <Eeze_Disk.h>
#include <Elementary.h>

#include "app/data_paths.h"
#include "core/log.h"
#include "screens/main_menu.h"
#include "app/orvane_data.h"
#include "app/privileges.h"
#include "app/setup.h"
#include "orvane_config.h"
#include "printer/print_data.h"
#include "printer/procedures.h"
#include "ui/ui_input.h"
#include "screens/material_wizards.h"

namespace {

// Matched by position with the values array in elm_main: an option added, removed or moved here
// needs the same change there. The all-null entry ends the list.
const Ecore_Getopt optdesc = {
    "orvane",
    "%prog [options]",
    ORVANE_VERSION,
    ORVANE_COPYRIGHT,
    ORVANE_LICENSE,
    "orvane program",
    EINA_FALSE,
    {
        ECORE_GETOPT_STORE_TRUE('v', "verbose", "Enable debug output"),
        ECORE_GETOPT_LICENSE('L', "license"),
        ECORE_GETOPT_COPYRIGHT('C', "copyright"),
        ECORE_GETOPT_VERSION('V', "version"),
        ECORE_GETOPT_HELP('h', "help"),
        {0, nullptr, nullptr, nullptr, ECORE_GETOPT_ACTION_STORE, {.dummy = nullptr}},
    },
};

void _cb_orvane_exit(void *, Evas_Object *, void *)
{
    // Only ends the main loop; elm_run then returns in elm_main, where the shutdown steps follow.
    elm_exit();
}

// The command line, read once by main() before the toolkit starts: -h, -V,
// -C and -L print their text and end the process there, so that nothing
// of the toolkit (its helper daemon, its bus modules) is started for them.
struct parsed_options {
    int result = 0;               // ecore_getopt_parse's; negative: refused
    Eina_Bool verbose = EINA_FALSE;
    Eina_Bool quit_option = EINA_FALSE;
};
parsed_options _options;

parsed_options options_parse(int argc, char **argv)
{
    parsed_options o;
    Ecore_Getopt_Value values[] = {
        ECORE_GETOPT_VALUE_BOOL(o.verbose),
        ECORE_GETOPT_VALUE_BOOL(o.quit_option),
        ECORE_GETOPT_VALUE_BOOL(o.quit_option),
        ECORE_GETOPT_VALUE_BOOL(o.quit_option),
        ECORE_GETOPT_VALUE_BOOL(o.quit_option),
        ECORE_GETOPT_VALUE_NONE,
    };
    o.result = ecore_getopt_parse(&optdesc, values, argc, argv);
    return o;
}

// The window, or null after one line that says where it could not open.
// When no display or framebuffer can be opened, the toolkit logs a dozen
// lines of its own on the way out of a half-made window; they are held
// back while the window is made.
Evas_Object *window_open()
{
    static const char *const domains[] = {"ecore_evas", "eo", "ecore", "evas_main"};
    int levels[std::size(domains)];
    for (size_t i = 0; i < std::size(domains); i++) {
        levels[i] = eina_log_domain_level_get(domains[i]);
        eina_log_domain_level_set(domains[i], EINA_LOG_LEVEL_CRITICAL);
    }
    Evas_Object *window = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    for (size_t i = 0; i < std::size(domains); i++) eina_log_domain_level_set(domains[i], levels[i]);
    if (window) return window;
    const char *engine = getenv("ELM_DISPLAY");
    const char *display = getenv("DISPLAY");
    const char *fb = getenv("FRAMEBUFFER");
    if (engine && !strcmp(engine, "fb"))
        CRI("Could not open the window on the framebuffer %s (ELM_DISPLAY=fb)", fb && *fb ? fb : "/dev/fb0");
    else if (engine && *engine)
        CRI("Could not open the window on the display ELM_DISPLAY=%s", engine);
    else if (display && *display)
        CRI("Could not open the window on the X display %s", display);
    else
        CRI("Could not open the window: no display (set DISPLAY, or ELM_DISPLAY=fb for a framebuffer)");
    return nullptr;
}

// What the toolkit would otherwise do at its start that this program has
// no use for, unless the user's environment asks for it: a backtrace under
// every error line (EINA_LOG_BACKTRACE), and the system modules that follow
// power, host name, locale and time zone services over the system bus
// (ECORE_NO_SYSTEM_MODULES; nothing here listens to their events, and
// without a bus or those services each start logs a page of errors).
void toolkit_environment()
{
    setenv("EINA_LOG_BACKTRACE", "-1", 0);
    setenv("ECORE_NO_SYSTEM_MODULES", "1", 0);
}

// What start-up brought up, so that the one shutdown path takes down
// exactly that, whichever phase start-up stopped in.
struct program {
    orvane::orvane_data state{};
    int status = 1;               // the exit status when a phase stops start-up
    bool eeze_up = false;
    bool services_up = false;     // orvane_setup ran: orvane_shutdown undoes it
    Evas_Object *window = nullptr;
};

// An option that was refused, or one that printed its text, ends the
// program before the toolkit starts (false, with the exit status).
bool options_phase(const parsed_options &options, int *status)
{
    using namespace orvane;
    if (options.result < 0) {
        CRI("Could not parse arguments.");
        *status = 1;
        return false;
    }
    if (options.quit_option) {
        *status = 0;
        return false;
    }
    return true;
}

// The theme overlay from the application's data folder.
void theme_overlay_add()
{
    const std::string theme = std::string(elm_app_data_dir_get()) + "/themes/default.edj";
    elm_theme_overlay_add(nullptr, theme.c_str());
    DBG("app data dir: %s", theme.c_str());
}

// The log level, privileges, the toolkit's parts, data folders, catalogues
// and the theme.
bool init_phase(program *p, const parsed_options &options)
{
    using namespace orvane;
    eina_log_domain_level_set("orvane", options.verbose ? EINA_LOG_LEVEL_DBG : EINA_LOG_LEVEL_INFO);

    // Only a process started as root has privileges to give away; do it
    // before any service is reached. A drop that was asked for and failed
    // would leave the program running as root: stop instead.
    if (getuid() == 0 && !_priviledges_drop()) return false;

    eeze_init();
    p->eeze_up = true;
    eeze_disk_function();
    elm_need_eldbus();
    input_init();

    elm_policy_set(ELM_POLICY_QUIT, ELM_POLICY_QUIT_LAST_WINDOW_CLOSED);

    // Run from a build tree, the theme and the catalogues are beside the
    // executable; ORVANE_DATA_DIR still names another data folder.
    const data_paths paths =
        data_paths_find(data_paths_exe_dir().c_str(), ORVANE_DATA_DIR, ORVANE_LOCALE_DIR);
    elm_app_compile_bin_dir_set(ORVANE_BIN_DIR);
    elm_app_compile_lib_dir_set(ORVANE_BIN_DIR);
    elm_app_compile_data_dir_set(paths.data_dir.c_str());
    elm_app_compile_locale_set(paths.locale_dir.c_str());

    setlocale(LC_ALL, "");
    bindtextdomain("orvane", paths.locale_dir.c_str());
    DBG("locale dir: %s", paths.locale_dir.c_str());
    bind_textdomain_codeset("orvane", "UTF-8");
    textdomain("orvane");

    // The toolkit takes ORVANE_DATA_DIR as it stands; a relative one would
    // name a theme that is looked for from wherever the toolkit looks.
    std::string data_dir_error;
    if (!data_paths_resolve_env("ORVANE_DATA_DIR", &data_dir_error)) {
        CRI("%s", data_dir_error.c_str());
        return false;
    }
    elm_app_info_set(nullptr, "orvane", nullptr);
    theme_overlay_add();

    elm_config_accel_preference_set("accel");
    elm_config_focus_highlight_enabled_set(EINA_FALSE);
    elm_config_focus_highlight_animate_set(EINA_FALSE);
    elm_config_softcursor_mode_set(ELM_SOFTCURSOR_MODE_OFF);

    ui_init();
    return true;
}

// The 128 x 64 window and its background.
bool window_phase(program *p)
{
    Evas_Object *window = window_open();
    if (!window) return false;
    p->window = window;
    evas_object_resize(window, 128, 64);
    elm_win_title_set(window, "orvane");
    evas_object_repeat_events_set(window, EINA_TRUE);
    elm_win_autodel_set(window, EINA_TRUE);
    evas_object_smart_callback_add(window, "delete,request", _cb_orvane_exit, nullptr);
    elm_win_focus_highlight_enabled_set(window, EINA_FALSE);
    elm_win_focus_highlight_animate_set(window, EINA_FALSE);

    Evas_Object *bg = elm_bg_add(window);
    if (!bg) return false;
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(bg, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(window, bg);
    evas_object_show(bg);
    return true;
}

// The services: connections, listeners and start-up questions. It goes on
// without a bus (the bus watch keeps trying).
void connect_phase(program *p)
{
    using namespace orvane;
    orvane_setup(&p->state);
    p->services_up = true;
    orvane_print_data_clear(&p->state.print);
}

// The first page and the knob's input, then the main loop until the
// window closes.
bool run_phase(program *p)
{
    using namespace orvane;
    Evas_Object *navi = orvane_main_menu(p->window, &p->state);
    if (!navi) return false;
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(p->window, navi);
    evas_object_show(navi);

    if (!input_catcher_add(p->window)) return false;

    evas_object_show(p->window);
    elm_run();
    return true;
}

// Takes down what start-up brought up, in reverse order. The window and
// the toolkit go with elm_shutdown() in main(), which started it.
void shutdown_phase(program *p)
{
    using namespace orvane;
    if (p->services_up) orvane_shutdown(&p->state);
    p->services_up = false;
    if (p->eeze_up) eeze_shutdown();
    p->eeze_up = false;
}

}  // namespace

extern "C" int elm_main(int, char **)
{
    using namespace orvane;
    // Debug lines go to a log collector on the printer: one line at a time.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    log_init();

    program p;
    p.state.printer.status = DISCONNECTED;
    if (init_phase(&p, _options) && window_phase(&p)) {
        connect_phase(&p);
        if (run_phase(&p)) p.status = 0;
    }
    shutdown_phase(&p);
    return p.status;
}

int main(int argc, char **argv)
{
    using namespace orvane;
    _elm_startup_time = ecore_time_unix_get();
    toolkit_environment();
    // The command line first, with only the log of the toolkit up: the
    // options that print and leave start nothing else.
    eina_init();
    log_init();
    _options = options_parse(argc, argv);
    int status = 0;
    if (options_phase(_options, &status)) {
        elm_init(argc, argv);
        status = elm_main(argc, argv);
        elm_shutdown();
    }
    log_shutdown();
    eina_shutdown();
    return status;
}
