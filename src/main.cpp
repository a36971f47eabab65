// Process entry: command line, start-up in its fixed order, main loop and
// shutdown.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

}  // namespace

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;

    // The command line as main() read it.
    const Eina_Bool quit_option = _options.quit_option;
    const Eina_Bool verbose = _options.verbose;
    // Debug lines go to a log collector on the printer: one line at a time.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    orvane_data state{};
    state.printer.status = DISCONNECTED;

    log_init();

    if (_options.result < 0) {
        CRI("Could not parse arguments.");
        return 1;
    }
    if (quit_option) return 0;

    eina_log_domain_level_set("orvane", verbose ? EINA_LOG_LEVEL_DBG : EINA_LOG_LEVEL_INFO);

    // Only a process started as root has privileges to give away; do it
    // before any service is reached. A drop that was asked for and failed
    // would leave the program running as root: stop instead.
    if (getuid() == 0 && !_priviledges_drop()) return 1;

    eeze_init();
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
        return 1;
    }
    elm_app_info_set(nullptr, "orvane", nullptr);

    {
        const char *data_dir = elm_app_data_dir_get();
        size_t len = strlen(data_dir) + 20;
        char *theme = static_cast<char *>(malloc(len));
        if (theme) {
            snprintf(theme, len, "%s/themes/default.edj", data_dir);
            elm_theme_overlay_add(nullptr, theme);
            DBG("app data dir: %s", theme);
            free(theme);
        }
    }

    elm_config_accel_preference_set("accel");
    elm_config_focus_highlight_enabled_set(EINA_FALSE);
    elm_config_focus_highlight_animate_set(EINA_FALSE);
    elm_config_softcursor_mode_set(ELM_SOFTCURSOR_MODE_OFF);

    ui_init();

    Evas_Object *window = window_open();
    if (!window) return 1;
    evas_object_resize(window, 128, 64);
    elm_win_title_set(window, "orvane");
    evas_object_repeat_events_set(window, EINA_TRUE);
    elm_win_autodel_set(window, EINA_TRUE);
    evas_object_smart_callback_add(window, "delete,request", _cb_orvane_exit, nullptr);
    elm_win_focus_highlight_enabled_set(window, EINA_FALSE);
    elm_win_focus_highlight_animate_set(window, EINA_FALSE);

    Evas_Object *bg = elm_bg_add(window);
    if (!bg) return 1;
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(bg, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(window, bg);
    evas_object_show(bg);

    orvane_setup(&state);
    orvane_print_data_clear(&state.print);

    Evas_Object *navi = orvane_main_menu(window, &state);
    if (!navi) return 1;
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(window, navi);
    evas_object_show(navi);

    if (!input_catcher_add(window)) return 1;

    evas_object_show(window);
    elm_run();

    orvane_shutdown(&state);

    elm_shutdown();
    eeze_shutdown();
    return 0;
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
    if (_options.result < 0 || _options.quit_option) {
        if (_options.result < 0) CRI("Could not parse arguments.");
        log_shutdown();
        eina_shutdown();
        return _options.result < 0 ? 1 : 0;
    }
    elm_init(argc, argv);
    int ret = elm_main(argc, argv);
    elm_shutdown();
    eina_shutdown();
    return ret;
}
