// Where start-up looks for its theme and catalogues: beside the executable
// when a build tree's layout is there, under the installation otherwise.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <Ecore_File.h>

#include "app/data_paths.h"

using namespace orvane;

namespace {

// A folder standing for the executable's: with or without the build tree's
// theme file.
struct ExeDir {
    std::string path;
    ExeDir()
    {
        char tmpl[] = "/tmp/orvane-exe-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
    }
    ~ExeDir()
    {
        if (!path.empty()) ecore_file_recursive_rm(path.c_str());
    }
    void put(const std::string &relative, bool as_folder = false)
    {
        std::string full = path + "/" + relative;
        if (as_folder) {
            ecore_file_mkpath(full.c_str());
            return;
        }
        char *dir = ecore_file_dir_get(full.c_str());
        ecore_file_mkpath(dir);
        free(dir);
        FILE *f = fopen(full.c_str(), "w");
        ASSERT_NE(f, nullptr) << full;
        fputs("edje", f);
        fclose(f);
    }
};

constexpr const char *DATA = "/usr/local/share/orvane";
constexpr const char *LOCALE = "/usr/local/share/locale";

}  // namespace

TEST(DataPaths, BesideTheExecutableOnlyWhenItsThemeIsThere)
{
    struct Case {
        const char *name;
        const char *theme;      // what exists beside the executable, or null
        bool theme_is_folder;
        bool beside;            // expected: the executable's share folders
    };
    const Case cases[] = {
        {"build tree", "share/orvane/themes/default.edj", false, true},
        {"nothing beside it", nullptr, false, false},
        {"catalogues but no theme", "share/locale/nl/LC_MESSAGES/orvane.mo", false, false},
        {"a folder where the theme would be", "share/orvane/themes/default.edj", true, false},
        {"another theme name", "share/orvane/themes/other.edj", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExeDir exe;
        ASSERT_FALSE(exe.path.empty());
        if (c.theme) exe.put(c.theme, c.theme_is_folder);
        data_paths p = data_paths_find(exe.path.c_str(), DATA, LOCALE);
        if (c.beside) {
            EXPECT_EQ(p.data_dir, exe.path + "/share/orvane");
            EXPECT_EQ(p.locale_dir, exe.path + "/share/locale");
        } else {
            EXPECT_EQ(p.data_dir, DATA);
            EXPECT_EQ(p.locale_dir, LOCALE);
        }
    }
}

TEST(DataPaths, NoExecutableFolderMeansTheInstallation)
{
    for (const char *exe : {static_cast<const char *>(nullptr), ""}) {
        data_paths p = data_paths_find(exe, DATA, LOCALE);
        EXPECT_EQ(p.data_dir, DATA);
        EXPECT_EQ(p.locale_dir, LOCALE);
    }
}

// The folder of the running executable: this test binary lives in the
// build tree's tests folder.
TEST(DataPaths, ExecutableFolderIsWhereThisBinaryLives)
{
    const char *build = getenv("ORVANE_BUILD_DIR");
    if (!build) GTEST_SKIP() << "ORVANE_BUILD_DIR is not set";
    char want[PATH_MAX];
    ASSERT_NE(realpath((std::string(build) + "/tests").c_str(), want), nullptr);
    EXPECT_EQ(data_paths_exe_dir(), want);
}

// The build tree itself, as the program finds it from its own folder.
TEST(DataPaths, TheBuildTreeLaysOutThemeAndCatalogues)
{
    const char *build = getenv("ORVANE_BUILD_DIR");
    if (!build) GTEST_SKIP() << "ORVANE_BUILD_DIR is not set";
    data_paths p = data_paths_find(build, DATA, LOCALE);
    EXPECT_EQ(p.data_dir, std::string(build) + "/share/orvane");
    EXPECT_TRUE(ecore_file_exists((p.locale_dir + "/nl/LC_MESSAGES/orvane.mo").c_str()));
}

// ORVANE_DATA_DIR as the toolkit gets it: a relative folder made absolute,
// one that does not exist refused, the rest left alone.
TEST(DataPaths, DataDirFromTheEnvironmentIsMadeAbsolute)
{
    ExeDir dir;
    dir.put("share/orvane", true);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    struct Case {
        const char *value;   // null: unset
        bool accepted;
        std::string after;   // the variable afterwards ("-": unset)
    };
    const Case cases[] = {
        {"share/orvane", true, dir.path + "/share/orvane"},
        {"./share/../share/orvane/", true, dir.path + "/share/orvane"},
        {"/somewhere/else", true, "/somewhere/else"},
        {"", true, ""},
        {nullptr, true, "-"},
        {"no/such/folder", false, "no/such/folder"},
    };
    for (const Case &c : cases) {
        if (c.value) setenv("ORVANE_TEST_DIR", c.value, 1);
        else unsetenv("ORVANE_TEST_DIR");
        std::string error;
        EXPECT_EQ(data_paths_resolve_env("ORVANE_TEST_DIR", &error), c.accepted) << (c.value ? c.value : "unset");
        const char *after = getenv("ORVANE_TEST_DIR");
        EXPECT_EQ(after ? after : "-", c.after) << (c.value ? c.value : "unset");
        if (!c.accepted) EXPECT_NE(error.find("ORVANE_TEST_DIR=no/such/folder: no such folder"), std::string::npos) << error;
        else EXPECT_EQ(error, "");
    }
    unsetenv("ORVANE_TEST_DIR");
    ASSERT_EQ(chdir(cwd), 0);
}
