#include "molecule/MoleculeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "common/Cp437.h"
#include "common/Edition.h"
#include "molecule/Molecule.h"
#include "platform/Files.h"

inline namespace ORVANE_EDITION {

namespace {

constexpr std::string_view kExtension = ".MOL";

// ---- Bytes

void PutInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void PutReal48(std::vector<std::uint8_t>& out, Real48 value) {
    const std::array<std::uint8_t, 6> bytes = value.Bytes();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A short string in a field of 1 + `capacity` bytes; the unused tail is zero.
void PutShortString(std::vector<std::uint8_t>& out, std::string_view text, std::size_t capacity) {
    text = text.substr(0, capacity);
    out.push_back(static_cast<std::uint8_t>(text.size()));
    for (char ch : text) out.push_back(static_cast<std::uint8_t>(ch));
    out.insert(out.end(), capacity - text.size(), 0);
}

// Reads the file front to back; every read says whether the bytes were there.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool Has(std::size_t count) const { return bytes_.size() - position_ >= count; }
    std::uint8_t Byte() { return bytes_[position_++]; }
    std::int16_t Int16() {
        const auto lo = static_cast<std::uint16_t>(bytes_[position_]);
        const auto hi = static_cast<std::uint16_t>(bytes_[position_ + 1]);
        position_ += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    Real48 Real() {
        std::array<std::uint8_t, 6> raw{};
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), raw.size(), raw.begin());
        position_ += raw.size();
        return Real48::FromBytes(raw);
    }
    // A short string of 1 + `capacity` bytes whose length byte is already known
    // to be at most `capacity`.
    std::string ShortString(std::size_t length, std::size_t capacity) {
        const auto* begin = reinterpret_cast<const char*>(bytes_.data() + position_);
        std::string text(begin, length);
        position_ += capacity;
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// ---- File names

// The name on disk: the code page 437 name in UTF-8, then ".MOL".
std::string DiskName(std::string_view cp437Name) { return cp437::ToUtf8(cp437Name) + std::string(kExtension); }

char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool HasMoleculeExtension(std::string_view fileName) {
    return fileName.size() >= kExtension.size() && EqualIgnoringAsciiCase(fileName.substr(fileName.size() - kExtension.size()), kExtension);
}

// A name read from a file made elsewhere must not lead the file out of the
// current directory, nor hide it from the listing as "." or "..".
// "?" and "*" are no part of a file name either: they match names, and "?"
// stands for each typed character the code page cannot hold, so two such
// names would write the same file.
bool UsableAsFileName(std::string_view name) {
    return name.find_first_of(std::string_view("/\\\0?*", 5)) == std::string_view::npos && name != "." && name != "..";
}

// ---- Writing

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a save writes: a symbolic link is followed to the file it names,
// so the link stays and the file it points to gets the molecule.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) return target;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;  // a loop of links: the open fails and says so
}

// What a newly created file gets: the umask's permissions.
mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the existing file itself: for a file with other hard links, which a
// replacement would split off, and in a directory where no temporary file can
// be made.
bool RewriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The save as careful editors make it. The whole file goes to a temporary
// file beside the one it replaces, which a single rename then puts in its
// place: a failure at any point leaves the old file as it was and nothing
// half-written behind. The replacement keeps the old file's permissions and,
// where allowed, its owner; file and directory reach the disk before the save
// counts as done. A file nobody may write is refused.
bool ReplaceFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path target = SaveTarget(name);
    const std::string path = target.string();
    const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return false;

    // Hidden and short, so the listing skips it and a long molecule name
    // cannot make it too long for the file system.
    std::string temporary = (target.has_parent_path() ? directory + "/" : std::string()) + ".orvane-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return exists && (errno == EACCES || errno == EROFS || errno == EPERM) && RewriteInPlace(path, bytes);
    bool ok = WriteAll(fd, bytes);
    if (ok && exists) {
        // Only root may give a file away; anybody may keep its group when
        // they belong to it. Failing both, the file is the saver's own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;  // after the chown, which clears set-id bits
    } else if (ok) {
        ok = ::fchmod(fd, DefaultMode()) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && exists && old.st_nlink > 1) {
        // The copy just written is there in case the rewrite fails half-way.
        if (RewriteInPlace(path, bytes)) {
            ::unlink(temporary.c_str());
            return true;
        }
    }
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(directory);
    return true;
}

// ---- Reading

// The typed name as it stands, or else the file of the same directory (the
// current one for a bare name) whose name matches it apart from ASCII case
// (the first in byte order when several do).
std::optional<FileHandle> OpenMoleculeFile(std::string_view typedName) {
    if (typedName.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string exact = DiskName(typedName);
    if (auto file = OpenRegularFile(exact)) return file;
    const std::size_t slash = exact.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : exact.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : directory;
    const std::string wanted = exact.substr(prefix.size());
    std::vector<std::string> matches;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string candidate = it->path().filename().string();
        if (candidate != wanted && EqualIgnoringAsciiCase(candidate, wanted)) matches.push_back(std::move(candidate));
    }
    std::sort(matches.begin(), matches.end());
    for (const std::string& candidate : matches)
        if (auto file = OpenRegularFile(prefix + candidate)) return file;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> MoleculeFileNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.empty() || file.front() == '.' || !HasMoleculeExtension(file)) continue;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;  // follows a link to a regular file
        names.push_back(cp437::FromUtf8(std::string_view(file).substr(0, file.size() - kExtension.size())));
    }
    return names;
}

std::vector<std::uint8_t> EncodeMoleculeFile(const Molecule& molecule) {
    std::vector<std::uint8_t> out;
    out.reserve(kNameFieldSize + 5 + kAtomRecordSize * molecule.Atoms().size() + kBondRecordSize * molecule.Bonds().size());
    PutShortString(out, molecule.Name, kNameFieldSize - 1);
    PutInt16(out, molecule.AtomCount());
    for (const Atom& atom : molecule.Atoms()) {
        PutInt16(out, atom.Number);
        PutShortString(out, atom.TypeName, 5);
        PutReal48(out, atom.X);
        PutReal48(out, atom.Y);
    }
    PutInt16(out, molecule.BondCount());
    for (const Bond& bond : molecule.Bonds()) {
        PutInt16(out, bond.First);
        PutInt16(out, bond.Second);
    }
    out.push_back(molecule.Reserved);
    return out;
}

FileFault DecodeMoleculeFile(std::span<const std::uint8_t> bytes, Molecule& molecule) {
    ByteReader in(bytes);
    if (!in.Has(kNameFieldSize)) return FileFault::TooShort;
    const std::size_t nameLength = in.Byte();
    std::string name = in.ShortString(nameLength, kNameFieldSize - 1);

    if (!in.Has(2)) return FileFault::TooShort;
    const std::int16_t atomCount = in.Int16();
    if (atomCount < 0 || atomCount > kMaxAtoms) return FileFault::BadAtomCount;
    if (!in.Has(kAtomRecordSize * static_cast<std::size_t>(atomCount))) return FileFault::TooShort;
    std::vector<Atom> atoms(static_cast<std::size_t>(atomCount));
    for (Atom& atom : atoms) {
        atom.Number = in.Int16();
        const std::size_t typeLength = in.Byte();
        if (typeLength > 5) return FileFault::BadTypeName;
        atom.TypeName = in.ShortString(typeLength, 5);
        atom.X = in.Real();
        atom.Y = in.Real();
    }

    if (!in.Has(2)) return FileFault::TooShort;
    const std::int16_t bondCount = in.Int16();
    if (bondCount < 0) return FileFault::BadBondCount;
    if (!in.Has(kBondRecordSize * static_cast<std::size_t>(bondCount))) return FileFault::TooShort;
    std::vector<Bond> bonds(static_cast<std::size_t>(bondCount));
    for (Bond& bond : bonds) {
        bond.First = in.Int16();
        bond.Second = in.Int16();
        if (bond.First < 1 || bond.First > atomCount || bond.Second < 1 || bond.Second > atomCount) return FileFault::BadBondAtom;
    }

    if (!in.Has(1)) return FileFault::TooShort;
    const std::uint8_t reserved = in.Byte();

    molecule.Name = std::move(name);
    molecule.Reserved = reserved;
    molecule.SetContents(std::move(atoms), std::move(bonds));
    return FileFault::None;
}

SaveResult Molecule::Save() const {
    if (Name.empty()) return SaveResult::Unnamed;
    if (!UsableAsFileName(Name)) return SaveResult::UnusableName;
    return ReplaceFile(DiskName(Name), EncodeMoleculeFile(*this)) ? SaveResult::Saved : SaveResult::WriteFailed;
}

LoadResult Molecule::Load(std::string_view fileName) {
    if (AtomCount() != 0 || BondCount() != 0) return {LoadResult::Status::NotEmpty};
    // Whatever happens, the typed name is not the molecule's.
    Name.clear();
    Reserved = 0;
    std::optional<FileHandle> file = OpenMoleculeFile(fileName);
    if (!file) return {LoadResult::Status::CannotOpen};
    // Up to the largest size a molecule file can have; what follows is ignored.
    const std::optional<std::vector<std::uint8_t>> bytes = ReadUpTo(*file, kLargestMoleculeFile);
    if (!bytes) return {LoadResult::Status::CannotRead};
    const FileFault fault = DecodeMoleculeFile(*bytes, *this);
    if (fault != FileFault::None) return {LoadResult::Status::Refused, fault};
    return {LoadResult::Status::Loaded};
}

}  // inline namespace ORVANE_EDITION
