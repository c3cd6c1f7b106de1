/*
 * Checks how string values are read from the text registry of a Wine prefix, system.reg for the
 * machine root and user.reg for the current user, and how Windows paths are mapped to files
 * through the prefix's drive links. The registry tests write exact file bytes into a scratch
 * prefix, then look values up through the fixture, which reports a refusal as an empty optional
 * and checks that the output text was cleared. Most cases sit in tables that pair a lookup with
 * its expected result. One test changes environment variables, through a guard that restores them.
 */
#include "workbench/WineRegistry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvane;
namespace fs = std::filesystem;

namespace {

using Root = RegistryRoot;
constexpr Root kMachine = RegistryRoot::LocalMachine;
constexpr Root kUser = RegistryRoot::CurrentUser;

// Binary mode keeps line ends and odd bytes as given, and an existing file is replaced. A failed
// assertion leaves only this helper, not the calling test.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A prefix in a temporary folder, read through ReadRegistryString.
class WineRegistryTest : public ::testing::Test {
  protected:
    // The name is relative to the prefix root, such as "system.reg". A second call with the same
    // name replaces the file, which lets a loop try several contents in one test.
    void Write(const std::string& name, const std::string& bytes) {
        WriteBytes(prefix_.path() + "/" + name, bytes);
    }

    // The value, or nothing when it is refused; a refusal must leave the text empty.
    std::optional<std::string> Read(Root root, const std::string& key, const std::string& name) const {
        return ReadFrom(prefix_.path(), root, key, name);
    }
    static std::optional<std::string> ReadFrom(const std::string& prefix, Root root, const std::string& key,
                                               const std::string& name) {
        // Starting from a non-empty text exposes a refusal that returns false without clearing its
        // output.
        std::string text = "stale";
        if (ReadRegistryString(text, root, key, name, prefix)) return text;
        EXPECT_EQ(text, "") << key << " / " << name;
        return std::nullopt;
    }

    // GoogleTest builds a new fixture object for each test, so no registry file carries over from
    // one test to another.
    test::ScratchFolder prefix_;
};

// An empty expected value means that the lookup must be refused.
struct Lookup {
    Root root;
    std::string key;
    std::string name;
    std::optional<std::string> expected;
};

// Single backslashes, as a caller passes a key; the registry file holds the same key with each
// backslash doubled.
const char* const kCod4 = R"(Software\Activision\Call of Duty 4)";

// A raw string, so the doubled backslashes and \x00e9 reach the file as escapes for the reader to
// undo. Several entries are near misses on purpose: one key name is the beginning of another, a
// subkey repeats "InstallPath", and a key name contains an escaped "]".
const char* const kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Activision\\Call of Duty 4] 1700000000
#time=1d9a0b0c0d0e0f0
"InstallPath"="C:\\Program Files\\Activision\\Call of Duty 4"
"Version"=dword:00000001
@="default value"
"Expand"=str(2):"%ProgramFiles%\\x"
"Multi"=str(7):"a\0b\0"
"Bin"=hex:01,02
"HexString"=hex(2):25,00,00,00
"Language"="machine"
"na\"me\\x"="quoted name"

[Software\\Activision\\Call of Duty 4\\Patch] 1700000000
"InstallPath"="patch folder"
"Only In Patch"="patch"

[Software\\Activision\\Call of Duty] 1700000000
"InstallPath"="C:\\Program Files\\Activision\\Call of Duty"

[Software\\Odd\]Name] 1700000000
"Value"="odd"

[Software\\Caf\x00e9] 1700000000
"Value"="cafe"
)";

// The default value is written here as an empty name, not as @ as in the machine file. Both forms
// must answer a lookup with an empty name.
const char* const kUserReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Activision\\Call of Duty 4] 1700000000
"Language"="english"
""="user default"
)";

TEST_F(WineRegistryTest, FindsStringValuesOfTheirOwnKeyAndFile) {
    Write("system.reg", kSystemReg);
    Write("user.reg", kUserReg);
    // Keys and names match without regard to case. A str(2) value comes back with %ProgramFiles%
    // unexpanded, while the hex(2) form is refused although it has the same type number. "@" is
    // only the file's notation for the default value, so asking for that name finds nothing. A key
    // passed in UTF-8 matches its \x00e9 spelling in the file.
    const std::vector<Lookup> lookups = {
        {kMachine, kCod4, "InstallPath", R"(C:\Program Files\Activision\Call of Duty 4)"},
        {kMachine, R"(SOFTWARE\ACTIVISION\CALL OF DUTY 4)", "installPATH",
         R"(C:\Program Files\Activision\Call of Duty 4)"},
        {kMachine, R"(Software\Activision\Call of Duty)", "InstallPath",
         R"(C:\Program Files\Activision\Call of Duty)"},
        {kMachine, R"(Software\Activision\Call of Duty 4\Patch)", "InstallPath", "patch folder"},
        {kMachine, kCod4, "", "default value"},
        {kMachine, kCod4, "Expand", "%ProgramFiles%\\x"},
        {kMachine, kCod4, "Language", "machine"},
        {kMachine, kCod4, "NA\"ME\\X", "quoted name"},
        {kMachine, R"(Software\Odd]Name)", "Value", "odd"},
        {kMachine, "Software\\Caf\xC3\xA9", "value", "cafe"},
        {kUser, kCod4, "Language", "english"},
        {kUser, kCod4, "", "user default"},
        // Present, but not strings.
        {kMachine, kCod4, "Version", std::nullopt},
        {kMachine, kCod4, "Bin", std::nullopt},
        {kMachine, kCod4, "HexString", std::nullopt},
        {kMachine, kCod4, "Multi", std::nullopt},
        // Missing: values of other keys and files do not count.
        {kMachine, kCod4, "Missing", std::nullopt},
        {kMachine, kCod4, "Only In Patch", std::nullopt},
        {kMachine, kCod4, "@", std::nullopt},
        {kMachine, R"(Software\Activision)", "InstallPath", std::nullopt},
        {kMachine, R"(Software\Activision\Call of Duty 5)", "InstallPath", std::nullopt},
        {kMachine, "", "InstallPath", std::nullopt},
        {kUser, kCod4, "InstallPath", std::nullopt},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.key + " / " + lookup.name);
        EXPECT_EQ(Read(lookup.root, lookup.key, lookup.name), lookup.expected);
    }
}

TEST_F(WineRegistryTest, UndoesEscapes) {
    struct Case {
        std::string inFile;
        std::string expected;
    };
    // The left text goes between the quotes in the file as it stands, and the right one is what
    // the reader must return, with decoded characters in UTF-8.
    const std::vector<Case> cases = {
        {R"(C:\\games\\)", "C:\\games\\"},
        {R"(say \"hi\")", "say \"hi\""},
        {R"(a\nb\rc\td)", "a\nb\rc\td"},
        {R"(\a\b\e\f\v)", "\a\b\x1b\f\v"},
        {R"(\x41\x4a\x4A)", "AJJ"},
        {R"(\xe9)", "\xC3\xA9"},
        {R"(caf\x00e9f)", std::string("caf\xC3\xA9") + "f"}, // one UTF-16 unit is four digits at most
        {R"(\xd83d\xde00)", "\xF0\x9F\x98\x80"},             // a surrogate pair is one character
        {R"(\101\60\0609)", "A009"},                         // octal, three digits at most
        {R"(\q\[\xg)", "q[xg"},                              // unknown escapes stand for themselves
        {R"(ab\0cd)", "ab"},                                 // a C string ends at its NUL
        {"Latin-1 \xE9 and UTF-8 \xC3\xA9", "Latin-1 \xE9 and UTF-8 \xC3\xA9"}, // bytes as they are
    };
    // The C++ literal's four backslashes become two in the file, which the reader undoes to one.
    // The 0 after the key is where Wine writes a time stamp.
    std::string file = "WINE REGISTRY Version 2\n\n[Software\\\\Escapes] 0\n";
    // Values are named by their index, v0, v1 and so on, so the reading loop finds the value of a
    // case without putting its escapes into a name.
    for (size_t i = 0; i < cases.size(); ++i)
        file += "\"v" + std::to_string(i) + "\"=\"" + cases[i].inFile + "\"\n";
    Write("system.reg", file);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].inFile);
        EXPECT_EQ(Read(kMachine, "Software\\Escapes", "v" + std::to_string(i)), cases[i].expected);
    }
}

TEST_F(WineRegistryTest, ValuesMustFitTheBufferOf260BytesWithTheirNul) {
    struct Case {
        std::string inFile;
        std::optional<std::string> expected;
    };
    // Each \x00e9 takes six characters in the file but two bytes in UTF-8. 129 of them give 258
    // bytes, 259 with the NUL, and fit; 130 give 260, 261 with the NUL, and do not. Counting
    // characters instead of bytes would accept both.
    std::string e9Times129, e9Times130 = R"(\x00e9)";
    for (int i = 0; i < 129; ++i)
        e9Times129 += R"(\x00e9)";
    // The string already holds one escape, so adding 129 makes 130.
    e9Times130 += e9Times129;
    std::string utf8E9Times129;
    for (int i = 0; i < 129; ++i)
        utf8E9Times129 += "\xC3\xA9";
    // The limit at work: 259 letters and the NUL fill 260 bytes exactly, and one more letter is
    // refused. In the last two cases 200 + 1 + 58 = 259 bytes still fit, although only the 200
    // before the inner NUL are returned, while 200 + 1 + 59 = 260 are too many.
    const std::vector<Case> cases = {
        {std::string(259, 'a'), std::string(259, 'a')},
        {std::string(260, 'a'), std::nullopt},
        // The limit is on the text, not on its escaped form in the file.
        {std::string(258, 'a') + R"(\\)", std::string(258, 'a') + "\\"},
        {std::string(259, 'a') + R"(\\)", std::nullopt},
        {e9Times129, utf8E9Times129}, // 258 bytes of UTF-8
        {e9Times130, std::nullopt},
        // What follows a NUL is part of the value all the same.
        {std::string(200, 'a') + R"(\0)" + std::string(58, 'b'), std::string(200, 'a')},
        {std::string(200, 'a') + R"(\0)" + std::string(59, 'b'), std::nullopt},
    };
    std::string file = "WINE REGISTRY Version 2\n[Software\\\\Sizes] 0\n";
    for (size_t i = 0; i < cases.size(); ++i)
        file += "\"v" + std::to_string(i) + "\"=\"" + cases[i].inFile + "\"\n";
    Write("system.reg", file);
    for (size_t i = 0; i < cases.size(); ++i) {
        // The index identifies the case; the texts are too long to print usefully.
        SCOPED_TRACE(i);
        EXPECT_EQ(Read(kMachine, "Software\\Sizes", "v" + std::to_string(i)), cases[i].expected);
    }
}

TEST_F(WineRegistryTest, LooksForMachineKeysWhereTheOtherBitnessKeepsThem) {
    // "Call of Duty 2" exists only below Wow6432Node and "CoD UO" only outside it, so each is
    // reachable from the other side only by redirection. The last key lies outside Software, as a
    // decoy for a lookup that inserts Wow6432Node at the wrong level.
    Write("system.reg", R"(WINE REGISTRY Version 2
#arch=win64

[Software\\Wow6432Node\\Activision\\Call of Duty 2] 0
"InstallPath"="wow cod2"

[Software\\Activision\\CoD UO] 0
"InstallPath"="plain uo"

[Software\\Activision\\Both] 0
"InstallPath"="plain both"
"Plain Only"="p"

[Software\\Wow6432Node\\Activision\\Both] 0
"InstallPath"="wow both"
"Wow Only"="w"

[Wow6432Node\\Activision\\Call of Duty 2] 0
"InstallPath"="not under Software"
)");
    // The user file has the key only below Wow6432Node, so a lookup of the plain key shows whether
    // redirection wrongly applies to this root.
    Write("user.reg", R"(WINE REGISTRY Version 2
[Software\\Wow6432Node\\Activision\\Call of Duty 2] 0
"InstallPath"="user wow"
)");
    // The second spelling is tried only when the key as given is absent. For "Both" the plain key
    // exists, so its lack of "Wow Only" is final even though the other key has that value.
    const std::vector<Lookup> lookups = {
        {kMachine, R"(Software\Activision\Call of Duty 2)", "InstallPath", "wow cod2"},
        {kMachine, R"(SOFTWARE\Activision\Call of Duty 2)", "InstallPath", "wow cod2"},
        {kMachine, R"(Software\Wow6432Node\Activision\CoD UO)", "InstallPath", "plain uo"},
        {kMachine, R"(software\WOW6432NODE\Activision\CoD UO)", "InstallPath", "plain uo"},
        // Where the key as given exists, it alone counts.
        {kMachine, R"(Software\Activision\Both)", "InstallPath", "plain both"},
        {kMachine, R"(Software\Wow6432Node\Activision\Both)", "InstallPath", "wow both"},
        {kMachine, R"(Software\Activision\Both)", "Wow Only", std::nullopt},
        {kMachine, R"(Software\Wow6432Node\Activision\Both)", "Plain Only", std::nullopt},
        {kMachine, R"(Activision\Call of Duty 2)", "InstallPath", std::nullopt},
        {kMachine, R"(Software\Activision\Call of Duty 5)", "InstallPath", std::nullopt},
        // The current user's keys are not redirected.
        {kUser, R"(Software\Activision\Call of Duty 2)", "InstallPath", std::nullopt},
        {kUser, R"(Software\Wow6432Node\Activision\Call of Duty 2)", "InstallPath", "user wow"},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.key + " / " + lookup.name);
        EXPECT_EQ(Read(lookup.root, lookup.key, lookup.name), lookup.expected);
    }
}

TEST_F(WineRegistryTest, ReadsLinesAsWineWritesThem) {
    // One mebibyte of digits on a single line. The values after such lines must still be found, so
    // a long line may not be split or end the reading.
    const std::string longHex(1 << 20, '0');
    // A backslash at the line end continues hex data, but not a string: "Path" ends in an escaped
    // backslash and then its quote, and "Unclosed" has no closing quote and is refused without
    // swallowing the next line. The header without "]" closes the current key, so "Broken" belongs
    // to none.
    const std::string file = "WINE REGISTRY Version 2\r\n"
                             "\"Orphan\"=\"before any key\"\r\n"
                             "[Software\\\\Game] 0\r\n"
                             "  \"Indented\"=\"indented\"\r\n"
                             // Binary data goes on over lines that end with a backslash.
                             "\"Bin\"=hex:01,02,\\\r\n"
                             "  \"InstallPath\"=\"inside hex data\",\\\r\n"
                             "  03,04\r\n"
                             "\"AfterBin\"=\"after bin\"\r\n"
                             "\"Path\"=\"C:\\\\games\\\\\"\r\n"
                             "\"AfterPath\"=\"after path\"\r\n"
                             "\"Unclosed\"=\"C:\\\\games\\\\\r\n"
                             "\"AfterUnclosed\"=\"after unclosed\"\r\n"
                             "\"LongHex\"=hex:" +
                             longHex + "\r\n" + "\"LongText\"=\"" + std::string(1 << 20, 'x') +
                             "\"\r\n"
                             "\"AfterLong\"=\"after long\"\r\n"
                             "[Software\\\\Broken\r\n"
                             "\"Broken\"=\"in no key\"\r\n"
                             "[Software\\\\Game\\\\Last] 0\r\n"
                             "\"InstallPath\"=\"last\""; // no line end
    Write("system.reg", file);
    // "InstallPath" of Software\Game occurs only inside the hex data, so finding it would mean
    // that a continuation line was read as a value. "LongText" is well formed but far beyond the
    // 260 byte limit.
    const std::vector<Lookup> lookups = {
        {kMachine, "Software\\Game", "Indented", "indented"},
        {kMachine, "Software\\Game", "Bin", std::nullopt},
        {kMachine, "Software\\Game", "InstallPath", std::nullopt},
        {kMachine, "Software\\Game", "AfterBin", "after bin"},
        {kMachine, "Software\\Game", "Path", "C:\\games\\"},
        {kMachine, "Software\\Game", "AfterPath", "after path"},
        {kMachine, "Software\\Game", "Unclosed", std::nullopt},
        {kMachine, "Software\\Game", "AfterUnclosed", "after unclosed"},
        {kMachine, "Software\\Game", "LongHex", std::nullopt},
        {kMachine, "Software\\Game", "LongText", std::nullopt},
        {kMachine, "Software\\Game", "AfterLong", "after long"},
        {kMachine, "Software\\Game", "Orphan", std::nullopt},
        {kMachine, "Software\\Game", "Broken", std::nullopt},
        {kMachine, "Software\\Game\\Last", "InstallPath", "last"},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.key + " / " + lookup.name);
        EXPECT_EQ(Read(lookup.root, lookup.key, lookup.name), lookup.expected);
    }
}

TEST_F(WineRegistryTest, RefusesWhatIsNoRegistryFile) {
    const std::string body = "[Software\\\\Game] 0\n\"InstallPath\"=\"C:\\\\game\"\n";
    // None of these begins with Wine's header line. The last one passes its length of 6 because it
    // starts with a NUL, which would otherwise end the string at once.
    const std::vector<std::string> files = {
        "",
        body,
        "REGEDIT4\n" + body,
        std::string("\0\xff\xfe[\"\\", 6) + body,
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.substr(0, 10));
        Write("system.reg", bytes);
        EXPECT_EQ(Read(kMachine, "Software\\Game", "InstallPath"), std::nullopt);
    }
    // The counter-check: the same body is read once the header stands before it, so the refusals
    // above come from the header and not from the body.
    Write("system.reg", "WINE REGISTRY Version 2\n" + body);
    EXPECT_EQ(Read(kMachine, "Software\\Game", "InstallPath"), "C:\\game");

    // The prefix or the file missing, or no file at all.
    EXPECT_EQ(Read(kUser, "Software\\Game", "InstallPath"), std::nullopt);
    EXPECT_EQ(ReadFrom(prefix_.path() + "/missing", kMachine, "Software\\Game", "InstallPath"), std::nullopt);
    EXPECT_EQ(ReadFrom("", kMachine, "Software\\Game", "InstallPath"), std::nullopt);
    // A directory in place of the file exists and may even open, but yields no text; it must be
    // refused like a missing file.
    fs::create_directory(prefix_.path() + "/user.reg");
    EXPECT_EQ(Read(kUser, "Software\\Game", "InstallPath"), std::nullopt);
}

TEST_F(WineRegistryTest, ReadsNoMoreThanTheFirst64MiB) {
    // Sparse, so that the test writes little.
    const std::string path = prefix_.path() + "/system.reg";
    WriteBytes(path, "WINE REGISTRY Version 2\n[Software\\\\Early] 0\n\"InstallPath\"=\"early\"\n");
    // Extends the file to 70 MiB with zero bytes, which puts whatever is appended next beyond the
    // 64 MiB limit.
    fs::resize_file(path, std::uintmax_t(70) << 20);
    {
        // Append mode keeps the early key and the zeros; truncating here would move the late key
        // to the start of the file.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        // The leading line break ends the run of zeros. Without it the header would not start a
        // line, and the key would be missed for a reason other than the limit.
        out << "\n[Software\\\\Late] 0\n\"InstallPath\"=\"late\"\n";
    }
    EXPECT_EQ(Read(kMachine, "Software\\Early", "InstallPath"), "early");
    EXPECT_EQ(Read(kMachine, "Software\\Late", "InstallPath"), std::nullopt);
}

// Sets an environment variable (nullptr: unsets it) and puts the old one back at the end.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied because the pointer from getenv may not survive the setenv that
        // follows.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~EnvironmentVariable() { Set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly over a newer value.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    void Set(const char* value) {
        // Null and "" differ: null removes the variable, while "" leaves it set but empty. The
        // prefix test needs both.
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

TEST_F(WineRegistryTest, DefaultPrefixComesFromTheEnvironment) {
    struct Case {
        const char* winePrefix;
        const char* home;
        std::string expected;
    };
    // An empty WINEPREFIX counts as unset and falls back to .wine in the home folder. With no home
    // either, the result is empty instead of a path such as "/.wine".
    const std::vector<Case> cases = {
        {"/opt/prefix", "/home/user", "/opt/prefix"},
        {"", "/home/user", "/home/user/.wine"},
        {nullptr, "/home/user", "/home/user/.wine"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both guards end with the loop pass, so each case starts from the original environment.
        EnvironmentVariable prefix("WINEPREFIX", c.winePrefix);
        EnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(DefaultWinePrefix(), c.expected);
    }

    Write("user.reg", kUserReg);
    EnvironmentVariable prefix("WINEPREFIX", prefix_.path().c_str());
    std::string text;
    // No prefix is passed, so the value can only come from the scratch folder that WINEPREFIX now
    // names.
    EXPECT_TRUE(ReadRegistryString(text, kUser, kCod4, "Language"));
    EXPECT_EQ(text, "english");
}

TEST(WindowsPathToFilePath, FindsDrivesInDosdevices) {
    test::ScratchFolder prefix;
    const std::string p = prefix.path();
    fs::create_directories(p + "/drive_c");
    fs::create_directories(p + "/dosdevices");
    // A relative link target is resolved from the folder that holds the link, so "../drive_c"
    // leads from dosdevices to its sibling.
    fs::create_directory_symlink("../drive_c", p + "/dosdevices/c:");
    fs::create_directory_symlink("/", p + "/dosdevices/z:");
    fs::create_directory_symlink("../missing", p + "/dosdevices/e:");
    // The expected paths use the resolved folder, since the temporary folder may itself lie behind
    // a symbolic link.
    const std::string driveC = fs::canonical(p + "/drive_c").string();

    struct Case {
        std::string windowsPath;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"(C:\Program Files\Activision\Call of Duty 4)",
         driveC + "/Program Files/Activision/Call of Duty 4"},
        {"c:/games/cod", driveC + "/games/cod"},
        {R"(C:\games\)", driveC + "/games/"},
        {R"(C:\)", driveC + "/"},
        {"C:", driveC},
        {R"(Z:\usr\share)", "/usr/share"},
        {"z:", "/"},
        // A link to nothing is still the drive.
        {R"(E:\x)", p + "/dosdevices/e:/x"},
        // No drive there, or no drive path: unchanged.
        {R"(D:\games)", R"(D:\games)"},
        {"C:games", "C:games"},
        {R"(relative\path)", R"(relative\path)"},
        {R"(\\server\share\x)", R"(\\server\share\x)"},
        {R"(1:\x)", R"(1:\x)"},
        {"/home/user/x", "/home/user/x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowsPath);
        EXPECT_EQ(WindowsPathToFilePath(c.windowsPath, p), c.expected);
    }
    // Without a dosdevices folder or without any prefix there is no drive to resolve, so the
    // Windows path comes back unchanged.
    EXPECT_EQ(WindowsPathToFilePath(R"(C:\x)", p + "/missing"), R"(C:\x)");
    EXPECT_EQ(WindowsPathToFilePath(R"(C:\x)", ""), R"(C:\x)");
}

} // namespace
