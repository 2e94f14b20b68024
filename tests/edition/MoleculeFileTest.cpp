// Molecule files as a user meets them: saving, the listing, loading, every
// refusal, failed saves, and files passing between the two editions.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "FileTestSupport.h"
#include "common/Real.h"
#include "molecule/Molecule.h"
#include "molecule/MoleculeFile.h"
#include "molecule/MoleculeFileScreen.h"
#include "platform/Console.h"
#include "platform/Devices.h"

namespace {

using namespace filetest;

// Two atoms at coordinates both editions hold exactly and one bond typed as
// Départ 1, Arrivée 2: the same bytes whichever edition writes them.
const Bytes kAbFile = Concat({
    NameField("AB"),
    Hex("02 00"),
    Hex("01 00  05 43 20 20 20 20  80 00 00 00 00 00  82 00 00 00 00 80"),  // C    (0.5; -2)
    Hex("02 00  05 4E 31 20 20 20  81 00 00 00 00 00  80 00 00 00 00 40"),  // N1   (1; 0.75)
    Hex("01 00  02 00 01 00"),                                              // the bond (2, 1)
    Hex("00"),
});
const std::string kTypeAb = Typed({"", "6", "1", "ab", "3", "c", "0.5", "-2", "n1", "1", "0.75", "", "5", "1", "2", "0", "6", "0", "0"});

// Loads `name` from the main menu, shows it in the line editor, and leaves.
std::string LoadAndView(const std::string& name) { return Typed({"", "1", name, "6", "0", "0"}); }

// The line editor's screen of a session, the first one after `from`.
const Rows& EditorScreen(const SessionResult& r, std::size_t from = 0) {
    const Rows* screen = ScreenWith(r, "1 - Changer le NOM", from);
    static const Rows kNone;
    return screen != nullptr ? *screen : kNone;
}

// The run ended from the main menu with nothing after it (no memory report).
bool EndsAtTheMenu(const SessionResult& r) {
    return r.exitCode == 0 && !r.screens.empty() && r.screens.back().back() == "      Votre choix : 0";
}

std::string MenuName(const SessionResult& r) {
    const std::string row = r.FinalRow(1);
    return row.size() > 38 ? row.substr(38) : "";
}

Bytes AtomRecord(int number, std::uint8_t typeLength = 5, const std::string& chars = "C    ") {
    Bytes record = Int16(number);
    record.push_back(typeLength);
    for (std::size_t i = 0; i < 5; ++i) record.push_back(static_cast<std::uint8_t>(i < chars.size() ? chars[i] : ' '));
    const Bytes coordinates = Hex("81 00 00 00 00 00  80 00 00 00 00 00");
    record.insert(record.end(), coordinates.begin(), coordinates.end());
    return record;
}

Bytes Atoms(int count) {
    Bytes all;
    for (int i = 1; i <= count; ++i) {
        const Bytes one = AtomRecord(i);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

Bytes BondRecord(int first, int second) { return Concat({Int16(first), Int16(second)}); }

// ---- Saving

class SavingTest : public InTemporaryDirectory {};

TEST_F(SavingTest, TypedMoleculeWritesTheExactLayout) {
    SessionResult r = RunSession(kTypeAb);
    EXPECT_TRUE(EndsAtTheMenu(r));
    EXPECT_EQ(ReadBytes("AB.MOL"), kAbFile);
    EXPECT_EQ(Entries(), std::set<std::string>{"AB.MOL"});  // no temporary file left behind
}

TEST_F(SavingTest, Benzene) {
    RunSession(Typed({"", "4", "2", "0"}));
    const Bytes file = ReadBytes("BENZENE.MOL");
    ASSERT_EQ(file.size(), 405u);
    EXPECT_EQ(file[0], 7);
    EXPECT_EQ(Bytes(file.begin() + 1, file.begin() + 8), Bytes({'B', 'E', 'N', 'Z', 'E', 'N', 'E'}));
    EXPECT_EQ(file[256], 6);
    EXPECT_EQ(file[257], 0);
    const Bytes firstAtom(file.begin() + 258, file.begin() + 278);
    Molecule benzene;
    benzene.MakeBenzene();
    if (!kSoftEdition) {
        EXPECT_EQ(firstAtom, Hex("01 00 05 43 20 20 20 20 80 00 00 00 00 00 80 00 00 D7 B3 5D"));
    } else {
        // Computed in Real48 throughout: the coordinates keep all 39 bits.
        EXPECT_EQ(Bytes(firstAtom.begin(), firstAtom.begin() + 8), Hex("01 00 05 43 20 20 20 20"));
        const auto x = benzene.AtomAt(1).X.Bytes();
        const auto y = benzene.AtomAt(1).Y.Bytes();
        EXPECT_EQ(Bytes(firstAtom.begin() + 8, firstAtom.begin() + 14), Bytes(x.begin(), x.end()));
        EXPECT_EQ(Bytes(firstAtom.begin() + 14, firstAtom.end()), Bytes(y.begin(), y.end()));
    }
    // Bond count, the last bond stored as (6, 1), the Reserved byte.
    EXPECT_EQ(Bytes(file.begin() + 378, file.begin() + 380), Hex("06 00"));
    EXPECT_EQ(Bytes(file.end() - 5, file.end()), Hex("06 00 01 00 00"));
}

TEST_F(SavingTest, NamedMoleculeWithoutAtomsFromTheMainMenu) {
    // Item 2 is hidden without atoms, yet choice 2 saves.
    RunSession(Typed({"", "6", "1", "vide", "0", "2", "0"}));
    EXPECT_EQ(ReadBytes("VIDE.MOL"), Concat({NameField("VIDE"), Hex("00 00  00 00  00")}));
}

TEST_F(SavingTest, SavingAgainReplacesTheFile) {
    RunSession(Typed({"", "4", "2", "6", "2", "1", "2", "2", "0", "2", "0"}));
    // Atom 1 and then atom 2 gone: 4 atoms, 3 bonds left.
    const Bytes file = ReadBytes("BENZENE.MOL");
    EXPECT_EQ(file.size(), 261u + 4 * 20 + 3 * 4);
    EXPECT_EQ(file[256], 4);
    EXPECT_EQ(Entries(), std::set<std::string>{"BENZENE.MOL"});
}

TEST_F(SavingTest, AnUnnamedMoleculeIsRefused) {
    SessionResult r = RunSession(Typed({"", "2", "", "6", "3", "c", "1", "1", "", "6", "", "0", "0"}));
    const std::string message = "Cette molécule n'a pas de nom, elle ne peut être sauvegardée.";
    const std::size_t fromMenu = IndexOfScreenWith(r, message);
    ASSERT_LT(fromMenu, r.screens.size());
    EXPECT_EQ(r.screens[fromMenu].back(), message);
    const std::size_t fromEditor = IndexOfScreenWith(r, message, fromMenu + 2);
    ASSERT_LT(fromEditor, r.screens.size());
    EXPECT_EQ(r.screens[fromEditor].back(), message);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(r.exitCode, 0);
}

// A name that would put the file elsewhere than in the current directory, or
// make it "..MOL" or "...MOL", is refused whether typed or read from a file.
TEST_F(SavingTest, NamesThatAreNoFileNamesAreRefused) {
    const std::string message = "Ce nom ne peut pas servir de nom de fichier, la molécule n'est pas sauvegardée.";
    fs::create_directory("A");
    for (const std::string& typed : {std::string("a/b"), std::string("a\\b"), std::string("."), std::string(".."),
                                     std::string("a\0b", 3), std::string("/tmp/x"), std::string("../up")}) {
        SCOPED_TRACE(typed);
        SessionResult r = RunSession(Typed({"", "6", "1", typed, "3", "c", "1", "1", "", "6", "", "0", "2", "", "0"}));
        const std::size_t first = IndexOfScreenWith(r, message);
        ASSERT_LT(first, r.screens.size());
        EXPECT_EQ(r.screens[first].back(), message);
        // Choice 2 of the main menu refuses it too.
        EXPECT_LT(IndexOfScreenWith(r, message, first + 2), r.screens.size());
        EXPECT_EQ(Entries(), std::set<std::string>{"A"});
        EXPECT_TRUE(fs::is_empty("A"));
        EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 1);
    }
}

TEST_F(SavingTest, ANameReadFromAFileIsCheckedToo) {
    Bytes file = kAbFile;
    const Bytes evil = NameField("../EVIL");
    std::copy(evil.begin(), evil.end(), file.begin());
    WriteBytes("INNOCENT.MOL", file);
    SessionResult r = RunSession(Typed({"", "1", "INNOCENT", "2", "", "0"}));
    EXPECT_NE(ScreenWith(r, "Ce nom ne peut pas servir de nom de fichier"), nullptr);
    EXPECT_FALSE(fs::exists(Outside() / "EVIL.MOL"));
    EXPECT_EQ(Entries(), std::set<std::string>{"INNOCENT.MOL"});
}

TEST_F(SavingTest, TheFileNameIsTheNameInUtf8) {
    // Only a to z are upper-cased: é stays.
    SessionResult r = RunSession(Typed({"", "6", "1", "café", "6", "0", "1", "CAFé", "0"}));
    EXPECT_TRUE(fs::exists(fs::u8path("CAFé.MOL")));
    EXPECT_EQ(ReadBytes(fs::u8path("CAFé.MOL")), Concat({NameField("CAF\x82"), Hex("00 00 00 00 00")}));
    const Rows* listing = ScreenWith(r, "Nom du fichier");
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(RowOf(*listing, 1), "    CAFé");
    EXPECT_EQ(MenuName(r), "CAFé");
}

TEST_F(SavingTest, ALongNameNeedsNoLongerTemporaryName) {
    // 251 characters and ".MOL" are as long as a file name may be.
    RunSession(Typed({"", "6", "1", std::string(251, 'a'), "6", "0", "0"}));
    EXPECT_EQ(Entries(), std::set<std::string>{std::string(251, 'A') + ".MOL"});
}

// ---- Failed saves: the message, the earlier file intact, nothing left behind.

const std::string kWriteFailed = "Ecriture du fichier impossible, la molécule n'est pas sauvegardée.";

// Benzene saved, then loaded, an atom deleted and saved again (the editor's
// choice 6), then shown: the failing save must leave both the file and the
// molecule as they were before it.
const std::string kSaveAgain = Typed({"", "1", "BENZENE", "6", "2", "1", "6", "", "0", "6", "0", "0"});

void ExpectFailedSaveKeptEverything(const SessionResult& r, const Bytes& before) {
    const std::size_t failed = IndexOfScreenWith(r, kWriteFailed);
    ASSERT_LT(failed, r.screens.size());
    EXPECT_EQ(r.screens[failed].back(), kWriteFailed);
    EXPECT_EQ(ReadBytes("BENZENE.MOL"), before);
    // The molecule in memory has its five atoms still.
    const Rows& editor = EditorScreen(r, failed + 1);
    EXPECT_EQ(Columns(RowOf(editor, 6), 1, 4), " 5 C");
    EXPECT_EQ(RowOf(editor, 7), "");
    EXPECT_TRUE(EndsAtTheMenu(r));
}

// Root writes into a read-only directory; without these capabilities (in this
// thread, which runs the session) it is refused like anybody else.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool CanCreateFileIn(const fs::path& dir) {
    const fs::path probe = dir / "probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Where no temporary file can be made but the file itself may be written, the
// file is written in place.
TEST_F(SavingTest, ReadOnlyDirectoryWritesTheFileInPlace) {
    RunSession(Typed({"", "4", "2", "0"}));
    ASSERT_EQ(ReadBytes("BENZENE.MOL").size(), 405u);
    const ino_t inode = InodeOf("BENZENE.MOL");
    fs::permissions(Work(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec);
    SessionResult r;
    {
        WithoutPermissionOverride asAnybody;
        if (CanCreateFileIn(Work())) GTEST_SKIP() << "this process writes into read-only directories";
        r = RunSession(kSaveAgain);
    }
    fs::permissions(Work(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ScreenWith(r, kWriteFailed), nullptr);
    EXPECT_EQ(ReadBytes("BENZENE.MOL").size(), 405u - 20 - 8) << "five atoms, four bonds";
    EXPECT_EQ(InodeOf("BENZENE.MOL"), inode);
    EXPECT_EQ(Entries(), std::set<std::string>{"BENZENE.MOL"});
}

// The disk fills up in the middle of the file: a file-size limit lets the
// first bytes through and refuses the rest, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(SavingTest, DiskFullInTheMiddleOfTheFile) {
    RunSession(Typed({"", "4", "2", "0"}));
    const Bytes before = ReadBytes("BENZENE.MOL");
    SessionResult r;
    {
        FileSizeLimit limit(300);  // the new file has 377 bytes
        r = RunSession(kSaveAgain);
    }
    ExpectFailedSaveKeptEverything(r, before);
    EXPECT_EQ(Entries(), std::set<std::string>{"BENZENE.MOL"});
}

// A file nobody may write is not replaced, whoever saves.
TEST_F(SavingTest, AReadOnlyFileIsRefused) {
    RunSession(Typed({"", "4", "2", "0"}));
    const Bytes before = ReadBytes("BENZENE.MOL");
    fs::permissions("BENZENE.MOL", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const SessionResult r = RunSession(kSaveAgain);
    ExpectFailedSaveKeptEverything(r, before);
    EXPECT_EQ(fs::status("BENZENE.MOL").permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Entries(), std::set<std::string>{"BENZENE.MOL"});
}

// A link is followed: the file it names gets the molecule, beside which the
// temporary file was made, and the link stays a link.
TEST_F(SavingTest, ASymbolicLinkIsWrittenThrough) {
    RunSession(Typed({"", "4", "2", "0"}));
    fs::create_directory(Outside() / "store");
    fs::rename("BENZENE.MOL", Outside() / "store" / "KEPT.MOL");
    fs::create_symlink("../store/KEPT.MOL", "BENZENE.MOL");
    RunSession(kSaveAgain);
    EXPECT_TRUE(fs::is_symlink("BENZENE.MOL"));
    EXPECT_EQ(ReadBytes(Outside() / "store" / "KEPT.MOL").size(), 405u - 20 - 8);
    EXPECT_EQ(Entries(), std::set<std::string>{"BENZENE.MOL"});
    EXPECT_EQ(std::distance(fs::directory_iterator(Outside() / "store"), fs::directory_iterator()), 1);
    // A link to a file not there yet makes that file.
    fs::remove(Outside() / "store" / "KEPT.MOL");
    RunSession(Typed({"", "4", "2", "0"}));
    EXPECT_TRUE(fs::is_symlink("BENZENE.MOL"));
    EXPECT_EQ(ReadBytes(Outside() / "store" / "KEPT.MOL").size(), 405u);
}

// Hard links stay joined; the mode and the owner stay the file's.
TEST_F(SavingTest, HardLinksModeAndOwnerAreKept) {
    RunSession(Typed({"", "4", "2", "0"}));
    fs::create_hard_link("BENZENE.MOL", "OTHER.MOL");
    fs::permissions("BENZENE.MOL", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown("BENZENE.MOL", 65534, 65534), 0);
    }
    RunSession(kSaveAgain);
    EXPECT_EQ(fs::hard_link_count("BENZENE.MOL"), 2u);
    EXPECT_EQ(ReadBytes("OTHER.MOL").size(), 405u - 20 - 8);
    EXPECT_EQ(fs::status("BENZENE.MOL").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), (std::set<std::string>{"BENZENE.MOL", "OTHER.MOL"}));
    // Replaced (one link only), the file keeps mode and owner too.
    fs::remove("OTHER.MOL");
    const ino_t before = InodeOf("BENZENE.MOL");
    RunSession(Typed({"", "4", "2", "0"}));
    EXPECT_NE(InodeOf("BENZENE.MOL"), before) << "replaced by a rename";
    EXPECT_EQ(ReadBytes("BENZENE.MOL").size(), 405u);
    EXPECT_EQ(fs::status("BENZENE.MOL").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat status {};
    ASSERT_EQ(::stat("BENZENE.MOL", &status), 0);
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    } else {
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
}

// Typed characters that the code page cannot hold become "?": such a name,
// and one with the wildcards "?" or "*", would name the wrong file.
TEST_F(SavingTest, NamesWithWildcardsOrUnknownCharactersAreRefused) {
    const std::string message = "Ce nom ne peut pas servir de nom de fichier, la molécule n'est pas sauvegardée.";
    for (const char* typed : {"中文", "a?b", "x*", "€"}) {
        SCOPED_TRACE(typed);
        const SessionResult r = RunSession(Typed({"", "6", "1", typed, "6", "", "0", "0"}));
        EXPECT_NE(ScreenWith(r, message), nullptr);
        EXPECT_TRUE(Entries().empty());
    }
}

TEST_F(SavingTest, TheTargetIsADirectory) {
    RunSession(Typed({"", "4", "2", "0"}));
    const Bytes before = ReadBytes("BENZENE.MOL");
    fs::rename("BENZENE.MOL", "KEPT.MOL");
    fs::create_directory("BENZENE.MOL");
    SessionResult r = RunSession(Typed({"", "1", "KEPT", "2", "", "0"}));
    const std::size_t failed = IndexOfScreenWith(r, kWriteFailed);
    ASSERT_LT(failed, r.screens.size());
    EXPECT_EQ(r.screens[failed].back(), kWriteFailed);
    EXPECT_TRUE(fs::is_directory("BENZENE.MOL"));
    EXPECT_TRUE(fs::is_empty("BENZENE.MOL"));
    EXPECT_EQ(ReadBytes("KEPT.MOL"), before);
    EXPECT_EQ(Entries(), (std::set<std::string>{"BENZENE.MOL", "KEPT.MOL"}));
}

TEST_F(SavingTest, ANameTooLongForTheFileSystem) {
    SessionResult r = RunSession(Typed({"", "6", "1", std::string(252, 'a'), "6", "", "0", "0"}));
    const Rows* failed = ScreenWith(r, kWriteFailed);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->back(), kWriteFailed);
    EXPECT_TRUE(Entries().empty());
}

// ---- The listing of choice 1

class ListingTest : public InTemporaryDirectory {
protected:
    Rows ListingScreen() {
        SessionResult r = RunSession(Typed({"", "1", "", "", "0"}));
        const Rows* screen = ScreenWith(r, "Nom du fichier :");
        return screen != nullptr ? *screen : Rows{};
    }
};

TEST_F(ListingTest, NothingWhenNoFileMatches) {
    WriteBytes("NOTE.TXT", kAbFile);
    EXPECT_EQ(ListingScreen(), (Rows{"", "Nom du fichier :"}));
}

TEST_F(ListingTest, NamesRightAlignedInEightColumns) {
    WriteBytes("A.MOL", kAbFile);
    WriteBytes("LONGNAME.MOL", kAbFile);
    const Rows screen = ListingScreen();
    // The directory's own order.
    EXPECT_TRUE(RowOf(screen, 1) == "       A  LONGNAME" || RowOf(screen, 1) == "LONGNAME         A") << RowOf(screen, 1);
    EXPECT_EQ(RowOf(screen, 2), "Nom du fichier :");
}

TEST_F(ListingTest, LongerNamesAreNotCut) {
    WriteBytes("VERYLONGNAME.MOL", kAbFile);
    EXPECT_EQ(RowOf(ListingScreen(), 1), "VERYLONGNAME");
}

TEST_F(ListingTest, RegularVisibleFilesEndingInMolInAnyCase) {
    for (const char* name : {"A.MOL", "low.mol", "Mix.MoL", ".CACHE.MOL", "NOTE.TXT", "A.MOL.BAK", "AMOL", "MOL"}) WriteBytes(name, kAbFile);
    WriteBytes(fs::u8path("Café.MOL"), kAbFile);
    fs::create_directory("DOSSIER.MOL");
    fs::create_symlink("A.MOL", "LIEN.MOL");
    fs::create_symlink("DOSSIER.MOL", "LIENDOS.MOL");
    fs::create_symlink("ABSENT.MOL", "MORT.MOL");
    ASSERT_EQ(::mkfifo("TUBE.MOL", 0600), 0);
    const std::string row = RowOf(ListingScreen(), 1);
    std::multiset<std::string> names;
    std::istringstream words(row);
    for (std::string word; words >> word;) names.insert(word);
    EXPECT_EQ(names, (std::multiset<std::string>{"A", "low", "Mix", "Café", "LIEN"})) << row;
    EXPECT_EQ(cp437::FromUtf8(row).size(), 5u * 10 - 2);  // every field 8 wide, then two blanks
}

// ---- Loading

class LoadingTest : public InTemporaryDirectory {};

TEST_F(LoadingTest, AFileReadsAsTheMoleculeItHolds) {
    WriteBytes("AB.MOL", kAbFile);
    SessionResult r = RunSession(LoadAndView("AB"));
    const Rows& editor = EditorScreen(r);
    EXPECT_EQ(RowOf(editor, 1), std::string(18, ' ') + "AB");
    EXPECT_EQ(RowOf(editor, 2), " 1 C    (0.50;-2.00)  2═1");
    EXPECT_EQ(RowOf(editor, 3), " 2 N1   (1.00;0.75)");
    EXPECT_EQ(RowOf(editor, 4), "");
}

TEST_F(LoadingTest, TheNameInsideTheFileIsTheMoleculesName) {
    WriteBytes("COPIE.MOL", kAbFile);
    SessionResult r = RunSession(Typed({"", "1", "COPIE", "2", "0"}));
    EXPECT_EQ(MenuName(r), "AB");
    EXPECT_EQ(ReadBytes("AB.MOL"), kAbFile);
    EXPECT_EQ(ReadBytes("COPIE.MOL"), kAbFile);
}

TEST_F(LoadingTest, InsignificantBytesAreIgnoredAndTheReservedByteIsKept) {
    Bytes file = Concat({NameField("AB", 'X'), Hex("02 00"), AtomRecord(1), AtomRecord(2, 2, "N1QQQ"), Hex("01 00  02 00 01 00"), Hex("5A"),
                         Hex("DE AD BE EF")});
    WriteBytes("IN.MOL", file);
    SessionResult r = RunSession(Typed({"", "1", "IN", "6", "0", "2", "0"}));
    const Rows& editor = EditorScreen(r);
    EXPECT_EQ(RowOf(editor, 1), std::string(18, ' ') + "AB");
    EXPECT_EQ(RowOf(editor, 3), " 2 N1(1.00;0.50)");
    // Written back: zeros where nothing is significant, Reserved as it was,
    // nothing after it.
    EXPECT_EQ(ReadBytes("AB.MOL"), Concat({NameField("AB"), Hex("02 00"), AtomRecord(1),
                                           Hex("02 00  02 4E 31 00 00 00  81 00 00 00 00 00  80 00 00 00 00 00"),
                                           Hex("01 00  02 00 01 00"), Hex("5A")}));
}

TEST_F(LoadingTest, AMissingFile) {
    SessionResult r = RunSession(Typed({"", "4", "1", "NOPE", "", "6", "0", "0"}));
    const Rows* screen = ScreenWith(r, "Fichier inexistant.");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(*screen, (Rows{"", "Nom du fichier : NOPE", "Fichier inexistant."}));
    // Benzene is gone, its name too.
    const Rows& editor = EditorScreen(r, IndexOfScreenWith(r, "Fichier inexistant."));
    EXPECT_EQ(RowOf(editor, 1), "");
    EXPECT_EQ(RowOf(editor, 2), "");
    EXPECT_EQ(MenuName(r), "");
}

TEST_F(LoadingTest, CaseIsIgnoredOnlyWhenNoFileMatchesExactly) {
    auto named = [](const std::string& name) { return Concat({NameField(name), Hex("00 00 00 00 00")}); };
    WriteBytes("benz.MOL", named("LOWER"));
    WriteBytes("BENZ.MOL", named("UPPER"));
    WriteBytes("solo.Mol", named("SOLO"));
    fs::create_directory("DIR.MOL");
    WriteBytes("dir.mol", named("DIRFILE"));
    WriteBytes(fs::u8path("CAFé.MOL"), named("ACCENT"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"benz", "LOWER"}, {"BENZ", "UPPER"}, {"Benz", "UPPER"},  // the first in byte order
        {"SOLO", "SOLO"},  {"solo", "SOLO"},  {"DIR", "DIRFILE"},  // a directory is no file
        {"café", "ACCENT"}, {"CAFÉ", ""},                          // only a to z have a case here
    };
    for (const auto& [typed, name] : cases) {
        SCOPED_TRACE(typed);
        SessionResult r = RunSession(Typed({"", "1", typed, "", "0"}));
        EXPECT_EQ(MenuName(r), name);
        EXPECT_EQ(ScreenWith(r, "Fichier inexistant.") != nullptr, name.empty());
    }
}

TEST_F(LoadingTest, ATypedNulEndsNoFileName) {
    // Cut at the NUL, "A\0B.MOL" would open the file A.
    WriteBytes("A", kAbFile);
    SessionResult r = RunSession(Typed({"", "1", std::string("A\0B", 3), "", "0"}));
    EXPECT_NE(ScreenWith(r, "Fichier inexistant."), nullptr);
    EXPECT_EQ(MenuName(r), "");
}

TEST_F(LoadingTest, APipeOrADirectoryIsNoMoleculeFile) {
    ASSERT_EQ(::mkfifo("TUBE.MOL", 0600), 0);  // opening it must not wait for a writer
    fs::create_directory("DOSSIER.MOL");
    for (const char* name : {"TUBE", "DOSSIER"}) {
        SessionResult r = RunSession(Typed({"", "1", name, "", "0"}));
        EXPECT_NE(ScreenWith(r, "Fichier inexistant."), nullptr) << name;
    }
}

TEST_F(LoadingTest, AFileThatCannotBeRead) {
    // Reading this process's memory at offset 0 fails: nothing is mapped there.
    fs::create_symlink("/proc/self/mem", "MEM.MOL");
    const int probe = ::open("MEM.MOL", O_RDONLY);
    if (probe < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    ::close(probe);
    SessionResult r = RunSession(Typed({"", "1", "MEM", "", "0"}));
    const Rows* refused = ScreenWith(r, "Lecture du fichier impossible.");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->back(), "Lecture du fichier impossible.");
    EXPECT_EQ(MenuName(r), "");
}

struct Refusal {
    const char* what;
    Bytes file;
    const char* message;
};

const char* const kShort = "Fichier incorrect : il est trop court.";
const char* const kAtomCount = "Fichier incorrect : le nombre d'atomes n'est pas entre 0 et 100.";
const char* const kBondCount = "Fichier incorrect : le nombre de liaisons est négatif.";
const char* const kTypeName = "Fichier incorrect : un nom d'atome a plus de 5 lettres.";
const char* const kBondAtom = "Fichier incorrect : une liaison relie un atome inexistant.";

std::vector<Refusal> Refusals() {
    const Bytes name = NameField("BAD");
    const Bytes twoAtoms = Concat({name, Int16(2), Atoms(2)});
    Bytes complete = Concat({twoAtoms, Int16(1), BondRecord(1, 2), Hex("00")});
    complete.pop_back();
    return {
        {"an empty file", {}, kShort},
        {"part of the name field", Bytes(255, 3), kShort},
        {"no atom count", name, kShort},
        {"half an atom count", Concat({name, Hex("01")}), kShort},
        {"a negative atom count", Concat({name, Int16(-1), Int16(0), Hex("00")}), kAtomCount},
        {"the most negative atom count", Concat({name, Int16(-32768), Int16(0), Hex("00")}), kAtomCount},
        {"101 atoms", Concat({name, Int16(101), Atoms(101), Int16(0), Hex("00")}), kAtomCount},
        {"fewer atoms than counted", Concat({name, Int16(2), Atoms(1)}), kShort},
        {"a type name of 6", Concat({name, Int16(1), AtomRecord(1, 6, "ABCDE"), Int16(0), Hex("00")}), kTypeName},
        {"a type name of 255 in the second atom", Concat({name, Int16(2), Atoms(1), AtomRecord(2, 255), Int16(0), Hex("00")}), kTypeName},
        {"no bond count", twoAtoms, kShort},
        {"a negative bond count", Concat({twoAtoms, Int16(-1), Hex("00")}), kBondCount},
        {"fewer bonds than counted", Concat({twoAtoms, Int16(2), BondRecord(1, 2), Hex("00")}), kShort},
        {"a bond from atom 0", Concat({twoAtoms, Int16(1), BondRecord(0, 1), Hex("00")}), kBondAtom},
        {"a bond to an atom past the last", Concat({twoAtoms, Int16(2), BondRecord(1, 2), BondRecord(2, 3), Hex("00")}), kBondAtom},
        {"a bond to a negative atom", Concat({twoAtoms, Int16(1), BondRecord(1, -1), Hex("00")}), kBondAtom},
        {"a bond without atoms", Concat({name, Int16(0), Int16(1), BondRecord(1, 1), Hex("00")}), kBondAtom},
        {"no Reserved byte", complete, kShort},
    };
}

TEST_F(LoadingTest, EveryRefusalLeavesAnEmptyMolecule) {
    for (const Refusal& refusal : Refusals()) {
        SCOPED_TRACE(refusal.what);
        WriteBytes("F.MOL", refusal.file);
        SessionResult r = RunSession(Typed({"", "4", "1", "F", "", "6", "0", "0"}));
        const std::size_t refused = IndexOfScreenWith(r, refusal.message);
        ASSERT_LT(refused, r.screens.size());
        EXPECT_EQ(r.screens[refused], (Rows{"       F", "Nom du fichier : F", refusal.message}));
        const Rows& editor = EditorScreen(r, refused);
        for (int row = 1; row <= 13; ++row) EXPECT_EQ(RowOf(editor, row), "") << "row " << row;
        EXPECT_EQ(MenuName(r), "");
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST_F(LoadingTest, TheLimitsThemselvesAreAccepted) {
    const std::vector<std::pair<const char*, Bytes>> accepted = {
        {"100 atoms, bonds to the first and the last", Concat({NameField("OK"), Int16(100), Atoms(100), Int16(1), BondRecord(1, 100), Hex("00")})},
        {"type names of 0 and 5", Concat({NameField("OK"), Int16(2), AtomRecord(1, 0), AtomRecord(2, 5), Int16(0), Hex("00")})},
        {"a name of 255", Concat({NameField(std::string(255, 'O')), Int16(0), Int16(0), Hex("00")})},
        {"no name at all", Concat({NameField(""), Int16(0), Int16(0), Hex("00")})},
    };
    for (const auto& [what, file] : accepted) {
        SCOPED_TRACE(what);
        WriteBytes("F.MOL", file);
        SessionResult r = RunSession(Typed({"", "1", "F", "0"}));
        EXPECT_EQ(ScreenWith(r, "Fichier"), nullptr);
        EXPECT_EQ(r.exitCode, 0);
    }
    // The hundred atoms are there to save again.
    WriteBytes("F.MOL", accepted[0].second);
    RunSession(Typed({"", "1", "F", "2", "0"}));
    EXPECT_EQ(ReadBytes("OK.MOL"), accepted[0].second);
}

// ---- Load called on a molecule that is not empty (the menu never does it)

struct DirectConsole {
    explicit DirectConsole(std::string input = "\n\n") : device(std::move(input), output), console(device) {}
    std::ostringstream output;
    PipeDevice device;
    Console console;
};

TEST_F(LoadingTest, LoadOverAMoleculeEndsTheProgram) {
    WriteBytes("AB.MOL", kAbFile);
    for (int kind = 0; kind < 2; ++kind) {
        DirectConsole c;
        Molecule m;
        if (kind == 0) m.AddAtom("C", 1, Real(0), Real(0));
        else m.AddBond(1, 2);  // bonds alone count too
        EXPECT_EQ(m.Load("AB").status, LoadResult::Status::NotEmpty);
        try {
            LoadMolecule(m, "AB", c.console);
            ADD_FAILURE() << "Load went on";
        } catch (const HaltRequest& halt) {
            // A state the program never makes: a non-zero end, said on
            // standard error.
            EXPECT_EQ(halt.exitCode, kInternalFaultExitCode);
            EXPECT_NE(halt.problem.find("erreur interne"), std::string::npos);
        }
        EXPECT_EQ(c.console.GetScreen().Row(1), "Molécule déjà existante dans LOAD"_cp);
    }
}

TEST_F(LoadingTest, AFailedLoadLeavesNoName) {
    DirectConsole c;
    Molecule m;
    m.Name = "NAMED";
    m.Reserved = 9;
    LoadMolecule(m, "NOPE", c.console);
    EXPECT_EQ(m.Name, "");
    EXPECT_EQ(m.Reserved, 0);
    EXPECT_EQ(c.console.GetScreen().Row(1), "Fichier inexistant.");
}

// ---- Between the editions

// The other edition's program in the working directory; its record of screens.
SessionResult RunOtherEdition(const std::string& script) {
    WriteBytes("script.txt", Bytes(script.begin(), script.end()));
    const int status = std::system("'" ORVANE_OTHER_EXECUTABLE "' < script.txt > record.txt");
    SessionResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes record = ReadBytes("record.txt");
    r.record.assign(record.begin(), record.end());
    r.screens = SplitRecord(r.record);
    fs::remove("script.txt");
    fs::remove("record.txt");
    return r;
}

class BetweenEditionsTest : public InTemporaryDirectory {};

TEST_F(BetweenEditionsTest, TheSameTypingGivesTheSameBytes) {
    RunSession(kTypeAb);
    const Bytes here = ReadBytes("AB.MOL");
    fs::remove("AB.MOL");
    EXPECT_EQ(RunOtherEdition(kTypeAb).exitCode, 0);
    EXPECT_EQ(ReadBytes("AB.MOL"), here);
    EXPECT_EQ(here, kAbFile);
}

// Benzene keeps float coordinates in orvane and 39-bit ones in orvane-soft:
// each edition loads the other's, shows it alike and writes it back unchanged.
TEST_F(BetweenEditionsTest, EachLoadsAndWritesBackWhatTheOtherSaved) {
    const std::string saveBenzene = Typed({"", "4", "2", "0"});
    // Load, show in the line editor, save under another name.
    const std::string copy = Typed({"", "1", "BENZENE", "6", "1", "copie", "6", "0", "0"});
    auto body = [](const Bytes& file) { return Bytes(file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(256, file.size())), file.end()); };

    ASSERT_EQ(RunOtherEdition(saveBenzene).exitCode, 0);
    const Bytes theirs = ReadBytes("BENZENE.MOL");
    ASSERT_EQ(theirs.size(), 405u);
    const SessionResult here = RunSession(copy);
    EXPECT_EQ(body(ReadBytes("COPIE.MOL")), body(theirs));
    EXPECT_TRUE(EndsAtTheMenu(here));
    const SessionResult theirOwn = RunOtherEdition(copy);
    EXPECT_EQ(theirOwn.exitCode, 0);
    ASSERT_EQ(RowOf(EditorScreen(here), 1), std::string(18, ' ') + "BENZENE");
    for (int row = 2; row <= 7; ++row) EXPECT_EQ(RowOf(EditorScreen(here), row), RowOf(EditorScreen(theirOwn), row)) << "row " << row;

    RunSession(saveBenzene);
    const Bytes ours = ReadBytes("BENZENE.MOL");
    ASSERT_EQ(RunOtherEdition(copy).exitCode, 0);
    EXPECT_EQ(body(ReadBytes("COPIE.MOL")), body(ours));
}

}  // namespace
